// The faces of a convex collision as a closed polyhedron (round shapes tessellated), in the collision's own
// frame before its offset: for polygon iteration and for buoyancy.
#pragma once

#include <cstdint>

#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <LinearMath/btAlignedObjectArray.h>

#include "Memory.h"

namespace newton {

enum class ShapeKind;
class NShape;

// Segments around a round shape's axis and rings from pole to pole of its round ends.
constexpr int kRoundSegments = 24;
constexpr int kRoundRings = 12;

class Polyhedron : public LayerObject {
public:
    // The polyhedron of a convex primitive or hull core; NULL when it has no volume. Throws std::bad_alloc.
    static Polyhedron* build(ShapeKind kind, const btCollisionShape* core);
    // The polyhedron of a convex collision (primitive or hull, not compound), kept with it; NULL when it has
    // none. Throws std::bad_alloc.
    static const Polyhedron* of(const NShape& shape);

    int faceCount() const { return static_cast<int>(m_faceSizes.size()); }
    // Face f's points, counter-clockwise seen from outside.
    int faceSize(int f) const { return static_cast<int>(m_faceSizes[static_cast<std::size_t>(f)]); }
    const btVector3& point(int f, int i) const {
        return m_points[static_cast<int>(m_indices[m_faceStarts[static_cast<std::size_t>(f)] + static_cast<std::size_t>(i)])];
    }
    // Its volume (the tessellation's, for round shapes).
    btScalar volume() const { return m_volume; }

private:
    Polyhedron() = default;
    bool fromPoints(const btVector3* points, int count);

    btAlignedObjectArray<btVector3> m_points;
    LayerVector<std::uint32_t> m_indices;
    LayerVector<std::uint32_t> m_faceStarts;
    LayerVector<std::uint32_t> m_faceSizes;
    btScalar m_volume = 0;
};

}  // namespace newton
