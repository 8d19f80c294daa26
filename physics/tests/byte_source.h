// Bytes handed to a deserialise callback, as the tool tests feed them to the library.
#ifndef PHYSICS_BYTE_SOURCE_H
#define PHYSICS_BYTE_SOURCE_H

#include <cstddef>
#include <vector>

namespace physicstest {

// Hands out its bytes in order to a deserialise callback; past the end it fills with zeros.
struct Source {
    std::vector<unsigned char> bytes;
    size_t position = 0;

    static void read(void* handle, void* buffer, int size)
    {
        Source* source = static_cast<Source*>(handle);
        unsigned char* out = static_cast<unsigned char*>(buffer);
        for (int i = 0; i < size; ++i)
            out[i] = source->position < source->bytes.size() ? source->bytes[source->position++] : 0;
    }
};

}  // namespace physicstest

#endif
