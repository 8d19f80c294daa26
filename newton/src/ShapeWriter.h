// Encodes a collision in the layer's serialisation format (see SerialFormat.h).
#pragma once

#include <cstdint>

#include "Memory.h"

namespace newton {

class NShape;

class ShapeWriter {
public:
    // The whole blob, header included. False when the collision cannot be written (a tree still being built is
    // written as it stands). Throws std::bad_alloc.
    static bool write(const NShape& shape, LayerVector<unsigned char>& out);

private:
    explicit ShapeWriter(LayerVector<unsigned char>& out) : m_out(out) {}
    bool payload(const NShape& shape);
    bool primitive(const NShape& shape);
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void f32(float v);

    LayerVector<unsigned char>& m_out;
};

}  // namespace newton
