#include "NTreeMesh.h"

#include <cmath>

#include "NShape.h"
#include "NWorld.h"

namespace newton {
namespace {

btVector3 point(const LayerVector<float>& v, std::uint32_t i) { return btVector3(v[3 * i], v[3 * i + 1], v[3 * i + 2]); }

// Twice the area vector of a polygon (Newell's method).
btVector3 areaVector(const LayerVector<float>& v, const NTreeMesh::Face& f) {
    btVector3 n(0, 0, 0);
    for (std::uint32_t i = 0; i < f.count; ++i) {
        const btVector3 a = point(v, f.first + i);
        const btVector3 b = point(v, f.first + (i + 1) % f.count);
        n += a.cross(b);
    }
    return n;
}

}  // namespace

NTreeMesh::NTreeMesh() { m_empty = new btEmptyShape(); }

NTreeMesh::~NTreeMesh() {
    delete m_bvh;
    delete m_mesh;
    delete m_empty;
}

void NTreeMesh::beginBuild() {
    m_vertices.clear();
    m_faces.clear();
}

bool NTreeMesh::addFace(int count, const float* points, int strideBytes, int attribute) {
    if (count < 3 || !points || strideBytes < static_cast<int>(3 * sizeof(float))) return false;
    const char* base = reinterpret_cast<const char*>(points);
    for (int i = 0; i < count; ++i) {
        const float* p = reinterpret_cast<const float*>(base + static_cast<std::size_t>(i) * strideBytes);
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return false;
    }
    if (m_vertices.size() / 3 + static_cast<std::size_t>(count) > UINT32_MAX / 3) throw std::bad_alloc();
    m_faces.reserve(m_faces.size() + 1);
    const std::uint32_t first = static_cast<std::uint32_t>(m_vertices.size() / 3);
    m_vertices.reserve(m_vertices.size() + 3 * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const float* p = reinterpret_cast<const float*>(base + static_cast<std::size_t>(i) * strideBytes);
        m_vertices.insert(m_vertices.end(), p, p + 3);
    }
    m_faces.push_back(Face{first, static_cast<std::uint32_t>(count), attribute});
    return true;
}

void NTreeMesh::dropDegenerateFaces() {
    std::size_t out = 0;
    for (const Face& f : m_faces) {
        if (areaVector(m_vertices, f).length() / 2 >= kMinFaceArea) m_faces[out++] = f;
    }
    m_faces.resize(out);
}

void NTreeMesh::mergeCoplanarFaces() {}

int NTreeMesh::triangleAttribute(int triangle) const {
    if (triangle < 0 || static_cast<std::size_t>(triangle) >= m_triangleAttributes.size()) return 0;
    return m_triangleAttributes[static_cast<std::size_t>(triangle)];
}

void NTreeMesh::endBuild(bool optimize) {
    dropDegenerateFaces();
    if (optimize) mergeCoplanarFaces();
    LayerVector<std::int32_t> attributes;
    btTriangleMesh* mesh = nullptr;
    btBvhTriangleMeshShape* bvh = nullptr;
    try {
        mesh = new btTriangleMesh(true, false);
        for (const Face& f : m_faces) {
            // A fan from the first point; the soup is not required to be convex per face, but fans of the
            // convex faces a level is made of cover them exactly.
            const btVector3 a = point(m_vertices, f.first);
            for (std::uint32_t i = 1; i + 1 < f.count; ++i) {
                const btVector3 b = point(m_vertices, f.first + i), c = point(m_vertices, f.first + i + 1);
                if ((b - a).cross(c - a).length() / 2 < kMinFaceArea) continue;
                mesh->addTriangle(a, b, c, false);
                attributes.push_back(f.attribute);
            }
        }
        if (!attributes.empty()) bvh = new btBvhTriangleMeshShape(mesh, true, true);
    } catch (...) {
        delete bvh;
        delete mesh;
        throw;
    }
    delete m_bvh;
    delete m_mesh;
    if (bvh) {
        m_mesh = mesh;
        m_bvh = bvh;
    } else {
        delete mesh;
        m_mesh = nullptr;
        m_bvh = nullptr;
    }
    m_triangleAttributes.swap(attributes);
}

}  // namespace newton

using newton::NShape;
using newton::NTreeMesh;
using newton::NWorld;
using newton::ShapeKind;

namespace {

NTreeMesh* treeOf(const NewtonCollision* c) { return c ? NShape::from(c)->tree() : nullptr; }

}  // namespace

extern "C" {

NewtonCollision* NewtonCreateTreeCollision(const NewtonWorld* world, int shapeID) {
    if (!world) return nullptr;
    NShape* shape = nullptr;
    try {
        shape = new NShape(NWorld::from(world), ShapeKind::Tree, shapeID);
        NTreeMesh* tree = new NTreeMesh();
        shape->setTree(tree);
        shape->setTreePiece(tree->shape());
    } catch (const std::bad_alloc&) {
        if (shape) shape->release();
        return nullptr;
    }
    return shape;
}

void NewtonTreeCollisionBeginBuild(const NewtonCollision* treeCollision) {
    NTreeMesh* tree = treeOf(treeCollision);
    // A tree that bodies already use keeps its faces: their Bullet shapes point into its mesh.
    if (tree && NShape::from(treeCollision)->refs() == 1) tree->beginBuild();
}

void NewtonTreeCollisionAddFace(const NewtonCollision* treeCollision, int vertexCount, const dFloat* vertexPtr,
                                int strideInBytes, int faceAttribute) {
    NTreeMesh* tree = treeOf(treeCollision);
    if (!tree || NShape::from(treeCollision)->refs() != 1) return;
    try {
        tree->addFace(vertexCount, vertexPtr, strideInBytes, faceAttribute);
    } catch (const std::bad_alloc&) {
    }
}

void NewtonTreeCollisionEndBuild(const NewtonCollision* treeCollision, int optimize) {
    NTreeMesh* tree = treeOf(treeCollision);
    if (!tree || NShape::from(treeCollision)->refs() != 1) return;
    try {
        tree->endBuild(optimize != 0);
    } catch (const std::bad_alloc&) {
    }
    NShape::from(treeCollision)->setTreePiece(tree->shape());  // capacity for the one piece is there
}

}  // extern "C"
