// Decodes the layer's serialisation format (see SerialFormat.h) from untrusted bytes: a bounded parser that
// checks every length, count, index and float before it builds anything.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Newton.h"

namespace newton {

class ShapeReader {
public:
    // Pulls one blob through read (the header, then the payload in one call) and builds its collision in world;
    // NULL when the bytes are not a valid collision or memory runs out.
    static NewtonCollision* read(const NewtonWorld* world, NewtonDeserialize read, void* handle);
    // The same over bytes already in memory (size bytes at data).
    static NewtonCollision* parse(const NewtonWorld* world, const unsigned char* header,
                                  const unsigned char* payload, std::size_t payloadSize);

private:
    ShapeReader(const unsigned char* data, std::size_t size) : m_at(data), m_end(data + size) {}
    std::size_t left() const { return static_cast<std::size_t>(m_end - m_at); }
    bool u16(std::uint16_t& v);
    bool u32(std::uint32_t& v);
    bool f32(float& v);  // false also for a value that is not finite or out of range
    bool matrix(float* m);
    NewtonCollision* shape(const NewtonWorld* world, std::uint16_t kind);
    NewtonCollision* convex(const NewtonWorld* world, std::uint16_t kind);
    NewtonCollision* compound(const NewtonWorld* world);
    NewtonCollision* tree(const NewtonWorld* world);

    const unsigned char* m_at;
    const unsigned char* m_end;
};

}  // namespace newton
