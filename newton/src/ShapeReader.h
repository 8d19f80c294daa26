// Decodes Newton 2.34's serialisation format (see BlobLayout.h) from untrusted bytes, asking the stream for the
// pieces the library asks for. A bounded reader: it checks every kind, count, index, float and link before it
// builds anything, reads at most kMaxBlobBytes, and expects the end marker where the body ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Memory.h"
#include "Newton.h"

namespace newton {

class ShapeReader {
public:
    // Pulls one blob through read and builds its collision in world; NULL (with nothing left allocated) when
    // the bytes are not a valid collision or memory runs out.
    static NewtonCollision* read(const NewtonWorld* world, NewtonDeserialize read, void* handle);

private:
    struct Header {
        std::uint32_t kind;
        std::int32_t userId;
        float matrix[16];
    };

    ShapeReader(const NewtonWorld* world, NewtonDeserialize read, void* handle)
        : m_world(world), m_read(read), m_handle(handle) {}
    // The next size bytes of the stream into out; false past the cap.
    bool bytes(void* out, std::size_t size);
    bool words(std::uint32_t* out, std::size_t count);
    bool floats(float* out, std::size_t count);
    bool endMarker();
    // A whole blob; convexOnly for a compound's children.
    NewtonCollision* shape(bool convexOnly);
    bool header(Header& h);
    NewtonCollision* primitive(const Header& h);
    NewtonCollision* hull(const Header& h);
    NewtonCollision* compound(const Header& h);
    NewtonCollision* tree(const Header& h);

    const NewtonWorld* m_world;
    NewtonDeserialize m_read;
    void* m_handle;
    std::size_t m_consumed = 0;
};

}  // namespace newton
