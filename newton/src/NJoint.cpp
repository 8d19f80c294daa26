#include "NContactJoint.h"

extern "C" {

NewtonJoint* NewtonConstraintCreateBall(const NewtonWorld*, const dFloat*, const NewtonBody*, const NewtonBody*) {
    return nullptr;
}
void NewtonBallSetConeLimits(const NewtonJoint*, const dFloat*, dFloat, dFloat) {}
void NewtonJointSetCollisionState(const NewtonJoint*, int) {}
int NewtonJointGetCollisionState(const NewtonJoint*) { return 0; }
void NewtonJointSetStiffness(const NewtonJoint*, dFloat) {}
dFloat NewtonJointGetStiffness(const NewtonJoint*) { return 0; }
void NewtonDestroyJoint(const NewtonWorld*, const NewtonJoint*) {}

}  // extern "C"
