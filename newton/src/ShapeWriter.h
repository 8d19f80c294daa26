// Encodes a collision in Newton 2.34's serialisation format (see BlobLayout.h), split into the pieces the
// library hands its serialise callback.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Memory.h"

namespace newton {

class NShape;

class ShapeWriter {
public:
    // The whole blob, and the size of each piece in order. False when the collision cannot be written (a tree
    // still being built is written as it stands). Throws std::bad_alloc.
    static bool write(const NShape& shape, LayerVector<unsigned char>& out, LayerVector<std::uint32_t>& pieces);

private:
    ShapeWriter(LayerVector<unsigned char>& out, LayerVector<std::uint32_t>& pieces) : m_out(out), m_pieces(pieces) {}
    bool shape(const NShape& shape);
    void header(std::uint32_t kind, int userId, const float* matrix);
    void signature(std::size_t start);
    bool primitive(const NShape& shape);
    bool hull(const NShape& shape);
    bool compound(const NShape& shape);
    bool tree(const NShape& shape);
    void u32(std::uint32_t v);
    void f32(float v);
    void put(std::size_t at, std::uint32_t v);
    // Closes the piece that began after the last one.
    void piece();

    LayerVector<unsigned char>& m_out;
    LayerVector<std::uint32_t>& m_pieces;
    std::size_t m_pieceStart = 0;
};

}  // namespace newton
