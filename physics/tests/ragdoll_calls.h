// A log of the ragdoll operations' calls into the Newton layer: the ragdoll test executable is
// linked with --wrap for the layer functions listed in CMakeLists.txt, so each call is logged with
// its arguments before it goes on to the layer. A test can make the shape makers or
// NewtonCreateBody fail.
#ifndef PHYSICS_RAGDOLL_CALLS_H
#define PHYSICS_RAGDOLL_CALLS_H

#include <string>
#include <vector>

#include "Newton.h"

namespace ragdollcalls {

struct Call {
    std::string name;
    const void* target = nullptr;       // the world, body, joint or collision the call is about
    std::vector<float> floats;          // float arguments in order, vectors and matrices flattened
    std::vector<const void*> pointers;  // further handles in order, then the result if any
};

struct Log {
    static Log& get();
    // Forgets the calls and the failures.
    void reset();

    std::vector<Call> calls;
    bool failShapes = false;      // the shape makers return NULL without reaching the layer
    int failCreateBodyAt = -1;    // >= 0: that NewtonCreateBody call (counted from 0) returns NULL
    int createBodyCalls = 0;

    std::vector<Call> of(const std::string& name) const;
    std::vector<std::string> names() const;
};

}  // namespace ragdollcalls

#endif
