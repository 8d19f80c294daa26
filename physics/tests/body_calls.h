// A log of the body operations' calls into the Newton layer: the body test executable is linked
// with --wrap for the layer functions listed in CMakeLists.txt, so each call (from the module or
// from the test) is logged here with its arguments before it goes on to the layer. A test can
// make NewtonCreateBody fail.
#ifndef PHYSICS_BODY_CALLS_H
#define PHYSICS_BODY_CALLS_H

#include <string>
#include <vector>

#include "Newton.h"

namespace bodycalls {

struct Call {
    std::string name;
    const void* target = nullptr;       // the body, world or collision the call is about
    std::vector<float> floats;          // float arguments in order, vectors flattened
    std::vector<const void*> pointers;  // further handles and callbacks in order
};

struct Log {
    static Log& get();
    // Forgets the calls and the failure.
    void reset();

    std::vector<Call> calls;
    bool failCreateBody = false;  // NewtonCreateBody returns NULL without reaching the layer

    // The calls of one name, in order.
    std::vector<Call> of(const std::string& name) const;
    // The names of every call, in order.
    std::vector<std::string> names() const;
};

}  // namespace bodycalls

#endif
