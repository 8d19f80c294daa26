// The faces of a convex collision as a closed polyhedron (round shapes tessellated), in the collision's own
// frame before its offset: for polygon iteration and for buoyancy.
#pragma once

#include <cstddef>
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

// Bullet's hull computer works on a grid and hands back its corners slightly moved: puts each back on the nearest
// of the points the hull was computed from.
void snapToPoints(btAlignedObjectArray<btVector3>& corners, const btVector3* points, int count);

class Polyhedron : public LayerObject {
public:
    // The polyhedron of a convex primitive or hull core; NULL when it has no volume. Throws std::bad_alloc.
    static Polyhedron* build(ShapeKind kind, const btCollisionShape* core);
    // The polyhedron of a convex collision (primitive or hull, not compound), kept with it; NULL when it has
    // none. Throws std::bad_alloc.
    static const Polyhedron* of(const NShape& shape);
    // The polyhedron of given faces, kept in their order: faceSizes[f] indices into points for each face f,
    // counter-clockwise seen from outside. NULL when it has no volume. Throws std::bad_alloc.
    static Polyhedron* fromFaces(const btVector3* points, int pointCount, const std::uint32_t* indices,
                                 const std::uint32_t* faceSizes, std::size_t faceCount);
    // Its points, some of which faces may not use.
    int pointCount() const { return m_points.size(); }
    const btVector3& pointAt(int i) const { return m_points[i]; }
    // Index in pointAt of face f's point i.
    std::uint32_t index(int f, int i) const {
        return m_indices[m_faceStarts[static_cast<std::size_t>(f)] + static_cast<std::size_t>(i)];
    }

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
