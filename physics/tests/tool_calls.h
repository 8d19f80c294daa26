// A log of the collision-building operations' calls into the Newton layer: the tool test
// executable is linked with --wrap for the layer functions listed in CMakeLists.txt, so each call
// (from the module, the test or the layer itself) is logged here with its arguments before it
// goes on to the layer. A test can make a logged function fail: a creator then returns NULL and
// NewtonCollisionSerialize writes nothing, without reaching the layer.
#ifndef PHYSICS_TOOL_CALLS_H
#define PHYSICS_TOOL_CALLS_H

#include <array>
#include <set>
#include <string>
#include <vector>

#include "Newton.h"

namespace toolcalls {

struct Call {
    std::string name;
    const void* target = nullptr;       // the world, or the collision the call is about
    std::vector<int> ints;              // integer arguments in order
    std::vector<float> floats;          // float arguments in order
    std::vector<const void*> pointers;  // further pointers in order (vertices, callbacks, children)
    bool hasMatrix = false;
    std::array<float, 16> matrix{};  // the offset matrix, when one was passed
    const void* result = nullptr;    // what a creator returned
};

struct Log {
    static Log& get();
    // Forgets the calls and the failures.
    void reset();

    std::vector<Call> calls;
    std::set<std::string> fail;

    // The calls of one name, in order.
    std::vector<Call> of(const std::string& name) const;
    // The names of every call, in order.
    std::vector<std::string> names() const;
};

}  // namespace toolcalls

#endif
