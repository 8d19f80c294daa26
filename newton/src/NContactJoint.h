// The joint behind NewtonJoint. Every joint of the layer derives from it and names its two bodies; the contacts
// process callback receives a contact joint that only names the two touching bodies.
#pragma once

#include "Newton.h"

struct NewtonJoint {
    NewtonBody* body0 = nullptr;
    NewtonBody* body1 = nullptr;
};

namespace newton {

// The two bodies of a pair with contacts, for the duration of one contacts process callback.
struct NContactJoint : NewtonJoint {
    NContactJoint(NewtonBody* b0, NewtonBody* b1) {
        body0 = b0;
        body1 = b1;
    }
};

}  // namespace newton
