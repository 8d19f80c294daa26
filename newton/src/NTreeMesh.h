// The faces of a tree collision (static polygon soup) and the Bullet mesh built from them.
#pragma once

#include <cstdint>

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include "Memory.h"

namespace newton {

// Faces whose area is below this (m^2) are dropped when the tree is finished.
constexpr float kMinFaceArea = 1e-8f;
// Optimising merges neighbouring faces of one attribute whose normals differ by less than this (1 - cos), whose
// planes lie closer than this (m), and whose union stays convex with at most this many points.
constexpr float kMergeNormalTolerance = 1e-5f;
constexpr float kMergePlaneTolerance = 1e-4f;
constexpr std::size_t kMaxMergedPoints = 64;
constexpr float kMergeTurnTolerance = 1e-5f;
constexpr int kMaxMergePasses = 16;

class NTreeMesh : public LayerObject {
public:
    struct Face {
        std::uint32_t first;  // index of its first vertex in vertices()
        std::uint32_t count;
        std::int32_t attribute;
        float normal[3];      // unit normal; the face is seen from this side only
    };

    // The nearest face a segment enters from the front.
    struct RayHit {
        btScalar fraction;  // of the segment
        btVector3 normal;   // the face's normal
        std::int32_t attribute;
        int triangle;       // a triangle of the Bullet mesh the face is made of
    };

    NTreeMesh();
    ~NTreeMesh();
    NTreeMesh(const NTreeMesh&) = delete;
    NTreeMesh& operator=(const NTreeMesh&) = delete;

    // Forgets the faces; the Bullet shape stays until the next endBuild.
    void beginBuild();
    // Adds a polygon of count points (x, y, z floats) strideBytes apart. False, adding nothing, when the
    // polygon has fewer than 3 points, a stride below 12 bytes or a point beyond the shape limits. normal, when
    // given, is the face's front (else it follows the winding). Throws std::bad_alloc.
    bool addFace(int count, const float* points, int strideBytes, int attribute, const float* normal = nullptr);
    // Drops degenerate faces, optionally merges coplanar neighbours of one attribute, and builds the Bullet
    // mesh. Throws std::bad_alloc (the tree then keeps its previous mesh).
    void endBuild(bool optimize);

    // xyz of every face's points, face after face.
    const LayerVector<float>& vertices() const { return m_vertices; }
    const LayerVector<Face>& faces() const { return m_faces; }
    // The tree's Bullet shape: a BVH over its triangles, or an empty placeholder for a tree without faces.
    btCollisionShape* shape() const { return m_bvh ? static_cast<btCollisionShape*>(m_bvh) : m_empty; }
    // The face attribute of a triangle of the Bullet mesh.
    int triangleAttribute(int triangle) const;
    // The nearest face the segment from -> to (in the tree's frame) enters from its front side before fraction
    // limit: the segment must run against the face's normal, and it is measured against the plane through the
    // face's last point. False when it meets none.
    bool rayCast(const btVector3& from, const btVector3& to, btScalar limit, RayHit& hit) const;

private:
    void dropDegenerateFaces();
    void mergeCoplanarFaces();

    LayerVector<float> m_vertices;
    LayerVector<Face> m_faces;
    LayerVector<std::uint32_t> m_triangleFaces;  // the face each triangle of the Bullet mesh comes from
    btTriangleMesh* m_mesh = nullptr;
    btBvhTriangleMeshShape* m_bvh = nullptr;
    btTriangleInfoMap* m_edges = nullptr;  // which triangle edges are internal, for smooth sliding
    btEmptyShape* m_empty = nullptr;
};

}  // namespace newton
