/*
 * Gives C callers a joint's two bodies, or NULL without a joint.
 */
#include "NContactJoint.h"

extern "C" {

NewtonBody* NewtonJointGetBody0(const NewtonJoint* joint) { return joint ? joint->body0 : nullptr; }

NewtonBody* NewtonJointGetBody1(const NewtonJoint* joint) { return joint ? joint->body1 : nullptr; }

}  // extern "C"
