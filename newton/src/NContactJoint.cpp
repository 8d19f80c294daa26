#include "Newton.h"

extern "C" {

NewtonBody* NewtonJointGetBody0(const NewtonJoint*) { return nullptr; }
NewtonBody* NewtonJointGetBody1(const NewtonJoint*) { return nullptr; }

}  // extern "C"
