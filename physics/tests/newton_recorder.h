// A recorder between the module and the Newton layer: the test executable is linked with
// --wrap for the layer functions listed in CMakeLists.txt, so every call the module makes to
// one of them is logged here with its arguments (floats exact) before it goes on to the layer.
// A test can make a wrapped function fail, and can put a simple stand-in behind the reading of
// serialised shapes.
#ifndef PHYSICS_NEWTON_RECORDER_H
#define PHYSICS_NEWTON_RECORDER_H

#include <array>
#include <set>
#include <string>
#include <vector>

#include "Newton.h"

namespace newtonrec {

struct Call {
    std::string name;
    std::vector<int> ints;      // integer arguments in order (ids, states, shape ids)
    std::vector<float> floats;  // float arguments in order, vectors flattened
    std::vector<const void*> pointers;  // handles and callbacks in order
    bool hasMatrix = false;
    std::array<float, 16> matrix{};  // the offset or body matrix, when one was passed
};

struct Recorder {
    static Recorder& get();
    // Forgets the calls and every failure and stand-in.
    void reset();

    std::vector<Call> calls;
    // Wrapped functions that return NULL (or 0) without reaching the layer.
    std::set<std::string> fail;
    // Behind NewtonCreateCollisionFromSerialization: read a 4-byte length and that many bytes
    // through the module's callback, keep the bytes in `payloads` and give a 1 m box, instead of
    // the layer's own reading.
    bool fakeSerialization = false;
    std::vector<std::string> payloads;
    // Behind NewtonJointGetBody0 and NewtonJointGetBody1 (which are not logged): when set, the
    // two bodies that every contact joint gives, instead of the layer's.
    bool substituteJointBodies = false;
    const NewtonBody* jointBody0 = nullptr;
    const NewtonBody* jointBody1 = nullptr;

    // The calls of one name, in order.
    std::vector<Call> of(const std::string& name) const;
    // The names of the calls, in order, of the names that start with one of the prefixes.
    std::vector<std::string> names(std::initializer_list<const char*> prefixes) const;
};

// The bytes that the stand-in reading accepts: a 4-byte length, then the payload.
std::vector<unsigned char> fakeBlob(const std::string& payload);

}  // namespace newtonrec

#endif
