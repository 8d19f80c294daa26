#include "NTreeMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include "NShape.h"
#include "NWorld.h"
#include "ShapeLimits.h"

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

// The unit normal of a polygon as its winding gives it: the sum of its fan's cross products, in double
// precision; zero for a polygon without area.
void windingNormal(const float* p, std::size_t strideFloats, std::uint32_t count, float* out) {
    double n[3] = {0, 0, 0};
    for (std::uint32_t j = 1; j + 1 < count; ++j) {
        const float* a = p + j * strideFloats;
        const float* b = p + (j + 1) * strideFloats;
        const double u[3] = {double(a[0]) - p[0], double(a[1]) - p[1], double(a[2]) - p[2]};
        const double v[3] = {double(b[0]) - p[0], double(b[1]) - p[1], double(b[2]) - p[2]};
        n[0] += u[1] * v[2] - u[2] * v[1];
        n[1] += u[2] * v[0] - u[0] * v[2];
        n[2] += u[0] * v[1] - u[1] * v[0];
    }
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int k = 0; k < 3; ++k) out[k] = len > 0 ? static_cast<float>(n[k] / len) : 0.0f;
}

template <class T>
void grow(LayerVector<T>& v, std::size_t more) {
    if (v.capacity() - v.size() < more) v.reserve(std::max(2 * v.capacity(), v.size() + more));
}

}  // namespace

NTreeMesh::NTreeMesh() { m_empty = new btEmptyShape(); }

NTreeMesh::~NTreeMesh() {
    delete m_edges;
    delete m_bvh;
    delete m_mesh;
    delete m_empty;
}

void NTreeMesh::beginBuild() {
    m_vertices.clear();
    m_faces.clear();
}

bool NTreeMesh::addFace(int count, const float* points, int strideBytes, int attribute, const float* normal) {
    if (count < 3 || !points || strideBytes < static_cast<int>(3 * sizeof(float))) return false;
    const char* base = reinterpret_cast<const char*>(points);
    for (int i = 0; i < count; ++i) {
        const float* p = reinterpret_cast<const float*>(base + static_cast<std::size_t>(i) * strideBytes);
        if (!withinLimits(p[0]) || !withinLimits(p[1]) || !withinLimits(p[2])) return false;
    }
    if (m_vertices.size() / 3 + static_cast<std::size_t>(count) > UINT32_MAX / 3) throw std::bad_alloc();
    // Room first (growing geometrically), so a failure leaves both lists as they were.
    grow(m_faces, 1);
    grow(m_vertices, 3 * static_cast<std::size_t>(count));
    const std::uint32_t first = static_cast<std::uint32_t>(m_vertices.size() / 3);
    for (int i = 0; i < count; ++i) {
        const float* p = reinterpret_cast<const float*>(base + static_cast<std::size_t>(i) * strideBytes);
        m_vertices.insert(m_vertices.end(), p, p + 3);
    }
    Face face{first, static_cast<std::uint32_t>(count), attribute, {0, 0, 0}};
    if (normal) {
        for (int k = 0; k < 3; ++k) face.normal[k] = normal[k];
    } else {
        windingNormal(&m_vertices[3 * static_cast<std::size_t>(first)], 3, face.count, face.normal);
    }
    m_faces.push_back(face);
    return true;
}

void NTreeMesh::dropDegenerateFaces() {
    std::size_t out = 0;
    for (const Face& f : m_faces) {
        if (areaVector(m_vertices, f).length() / 2 >= kMinFaceArea) m_faces[out++] = f;
    }
    m_faces.resize(out);
}

namespace {

// A face being merged: its welded vertex ids (counter-clockwise), its plane and attribute.
struct Loop {
    LayerVector<std::uint32_t> ids;
    btVector3 normal;
    btScalar d;
    std::int32_t attribute;
    bool alive;
};

struct PointKey {
    std::uint32_t x, y, z;
    bool operator==(const PointKey& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct PointHash {
    std::size_t operator()(const PointKey& k) const { return (k.x * 73856093u) ^ (k.y * 19349663u) ^ (k.z * 83492791u); }
};

std::uint32_t bitsOf(float v) {
    if (v == 0) v = 0;  // -0 and +0 are one point
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

std::uint64_t edgeKey(std::uint32_t from, std::uint32_t to) { return static_cast<std::uint64_t>(from) << 32 | to; }

// Whether the loop turns the same way at every point (straight runs allowed).
bool convexLoop(const LayerVector<std::uint32_t>& ids, const LayerVector<btVector3>& points, const btVector3& n) {
    const std::size_t count = ids.size();
    for (std::size_t i = 0; i < count; ++i) {
        const btVector3& a = points[ids[i]];
        const btVector3& b = points[ids[(i + 1) % count]];
        const btVector3& c = points[ids[(i + 2) % count]];
        const btVector3 u = b - a, v = c - b;
        if (u.cross(v).dot(n) < -kMergeTurnTolerance * u.length() * v.length()) return false;
    }
    return true;
}

// Takes out the points where a (convex) loop runs straight on: the merged face keeps only its corners.
void dropStraightPoints(LayerVector<std::uint32_t>& ids, const LayerVector<btVector3>& points) {
    std::size_t i = 0;
    while (ids.size() > 3 && i < ids.size()) {
        const std::size_t count = ids.size();
        const btVector3& a = points[ids[(i + count - 1) % count]];
        const btVector3& b = points[ids[i]];
        const btVector3& c = points[ids[(i + 1) % count]];
        const btVector3 u = b - a, v = c - b;
        if (u.cross(v).length() <= kMergeTurnTolerance * u.length() * v.length()) {
            ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

}  // namespace

void NTreeMesh::mergeCoplanarFaces() {
    using PointMap = std::unordered_map<PointKey, std::uint32_t, PointHash, std::equal_to<PointKey>,
                                        LayerAllocator<std::pair<const PointKey, std::uint32_t>>>;
    using EdgeMap = std::unordered_map<std::uint64_t, std::uint32_t, std::hash<std::uint64_t>,
                                       std::equal_to<std::uint64_t>,
                                       LayerAllocator<std::pair<const std::uint64_t, std::uint32_t>>>;
    // Weld equal points so neighbouring faces share vertex ids.
    PointMap weld;
    LayerVector<btVector3> points;
    LayerVector<Loop> loops;
    loops.reserve(m_faces.size());
    for (const Face& f : m_faces) {
        Loop loop;
        loop.attribute = f.attribute;
        loop.alive = true;
        for (std::uint32_t i = 0; i < f.count; ++i) {
            const btVector3 p = point(m_vertices, f.first + i);
            const PointKey key{bitsOf(p.x()), bitsOf(p.y()), bitsOf(p.z())};
            auto found = weld.find(key);
            std::uint32_t id;
            if (found == weld.end()) {
                id = static_cast<std::uint32_t>(points.size());
                points.push_back(p);
                weld.emplace(key, id);
            } else {
                id = found->second;
            }
            if (loop.ids.empty() || (loop.ids.back() != id && loop.ids.front() != id)) loop.ids.push_back(id);
        }
        const btVector3 area = areaVector(m_vertices, f);
        loop.normal = area.normalized();
        loop.d = -loop.normal.dot(point(m_vertices, f.first));
        // A face whose points do not turn one way stays as it was given.
        if (loop.ids.size() < 3 || !convexLoop(loop.ids, points, loop.normal)) loop.alive = false;
        loops.push_back(std::move(loop));
    }
    LayerVector<bool> keepAsGiven(loops.size());
    for (std::size_t i = 0; i < loops.size(); ++i) keepAsGiven[i] = !loops[i].alive;
    for (Loop& l : loops) l.alive = true;

    for (int pass = 0; pass < kMaxMergePasses; ++pass) {
        EdgeMap edges;
        for (std::uint32_t f = 0; f < loops.size(); ++f) {
            if (!loops[f].alive || keepAsGiven[f]) continue;
            const LayerVector<std::uint32_t>& ids = loops[f].ids;
            for (std::size_t i = 0; i < ids.size(); ++i) edges[edgeKey(ids[i], ids[(i + 1) % ids.size()])] = f;
        }
        LayerVector<bool> touched(loops.size(), false);
        bool merged = false;
        for (std::uint32_t f = 0; f < loops.size(); ++f) {
            if (!loops[f].alive || keepAsGiven[f] || touched[f]) continue;
            Loop& a = loops[f];
            for (std::size_t i = 0; i < a.ids.size(); ++i) {
                const std::uint32_t from = a.ids[i], to = a.ids[(i + 1) % a.ids.size()];
                auto other = edges.find(edgeKey(to, from));
                if (other == edges.end()) continue;
                const std::uint32_t g = other->second;
                Loop& b = loops[g];
                if (g == f || touched[g] || !b.alive || b.attribute != a.attribute) continue;
                if (a.normal.dot(b.normal) < 1 - kMergeNormalTolerance || std::fabs(a.d - b.d) > kMergePlaneTolerance)
                    continue;
                if (a.ids.size() + b.ids.size() - 2 > kMaxMergedPoints) continue;
                // a runs ... from, to ...; b runs ... to, from ...: the union is a from 'to' round to 'from',
                // then b's points strictly between 'from' and 'to'.
                LayerVector<std::uint32_t> joined;
                joined.reserve(a.ids.size() + b.ids.size() - 2);
                for (std::size_t k = 0; k < a.ids.size(); ++k) joined.push_back(a.ids[(i + 1 + k) % a.ids.size()]);
                std::size_t j = 0;
                while (b.ids[j] != from) ++j;
                for (std::size_t k = 1; k + 1 < b.ids.size(); ++k) joined.push_back(b.ids[(j + k) % b.ids.size()]);
                if (!convexLoop(joined, points, a.normal)) continue;
                dropStraightPoints(joined, points);
                a.ids.swap(joined);
                b.alive = false;
                touched[f] = touched[g] = true;
                merged = true;
                break;
            }
        }
        if (!merged) break;
    }

    // Write the faces back: the merged loops from the welded points, the others as they were.
    LayerVector<float> vertices;
    LayerVector<Face> faces;
    vertices.reserve(m_vertices.size());
    faces.reserve(m_faces.size());
    for (std::size_t f = 0; f < loops.size(); ++f) {
        if (!loops[f].alive) continue;
        const std::uint32_t first = static_cast<std::uint32_t>(vertices.size() / 3);
        if (keepAsGiven[f]) {
            const Face& given = m_faces[f];
            vertices.insert(vertices.end(), m_vertices.begin() + 3 * given.first,
                            m_vertices.begin() + 3 * (given.first + given.count));
            faces.push_back(given);
            faces.back().first = first;
            continue;
        }
        for (std::uint32_t id : loops[f].ids)
            for (int k = 0; k < 3; ++k) vertices.push_back(points[id][k]);
        Face merged{first, static_cast<std::uint32_t>(loops[f].ids.size()), loops[f].attribute, {0, 0, 0}};
        windingNormal(&vertices[3 * static_cast<std::size_t>(first)], 3, merged.count, merged.normal);
        faces.push_back(merged);
    }
    m_vertices.swap(vertices);
    m_faces.swap(faces);
}

int NTreeMesh::triangleAttribute(int triangle) const {
    if (triangle < 0 || static_cast<std::size_t>(triangle) >= m_triangleFaces.size()) return 0;
    return m_faces[m_triangleFaces[static_cast<std::size_t>(triangle)]].attribute;
}

namespace {

// A segment runs against a face when its direction has at least this share of its length against the normal.
constexpr btScalar kRayGrazing = btScalar(0.0175);
// Share of an edge's length by which a point may lie outside it and still be on the face.
constexpr btScalar kRayEdgeTolerance = btScalar(1e-5);
// Fractions this close meet faces at the same point.
constexpr btScalar kRayTie = btScalar(1e-6);

// Collects the faces whose triangles the segment's path crosses in the Bullet hierarchy, and tests each face.
struct FaceRay : btTriangleCallback {
    const LayerVector<float>* vertices;
    const LayerVector<NTreeMesh::Face>* faces;
    const LayerVector<std::uint32_t>* triangleFaces;
    btVector3 from, to;
    btScalar limit;
    bool found = false;
    std::uint32_t face = 0;  // of the hit
    NTreeMesh::RayHit hit;

    void processTriangle(btVector3*, int, int triangleIndex) override {
        if (triangleIndex < 0 || static_cast<std::size_t>(triangleIndex) >= triangleFaces->size()) return;
        const std::uint32_t faceIndex = (*triangleFaces)[static_cast<std::size_t>(triangleIndex)];
        const NTreeMesh::Face& f = (*faces)[faceIndex];
        const btVector3 n(f.normal[0], f.normal[1], f.normal[2]);
        const btVector3 d = to - from;
        const btScalar along = n.dot(d);
        if (!(along < -kRayGrazing * d.length())) return;
        const btVector3 last = point(*vertices, f.first + f.count - 1);
        const btScalar t = n.dot(last - from) / along;
        // Where faces meet at one point, the one last in the tree's order is met, as the library meets it.
        if (!(t >= 0) || !(t < limit + (found ? kRayTie : 0))) return;
        if (found && t > limit - kRayTie && faceIndex < face) return;
        const btVector3 q = from + d * t;
        for (std::uint32_t i = 0; i < f.count; ++i) {
            const btVector3 a = point(*vertices, f.first + i);
            const btVector3 b = point(*vertices, f.first + (i + 1) % f.count);
            const btVector3 edge = b - a;
            if (edge.cross(q - a).dot(n) < -kRayEdgeTolerance * edge.length2()) return;
        }
        limit = t;
        found = true;
        face = faceIndex;
        hit.fraction = t;
        hit.normal = n;
        hit.attribute = f.attribute;
        hit.triangle = triangleIndex;
    }
};

}  // namespace

bool NTreeMesh::rayCast(const btVector3& from, const btVector3& to, btScalar limit, RayHit& hit) const {
    if (!m_bvh) return false;
    FaceRay ray;
    ray.vertices = &m_vertices;
    ray.faces = &m_faces;
    ray.triangleFaces = &m_triangleFaces;
    ray.from = from;
    ray.to = to;
    ray.limit = limit;
    m_bvh->performRaycast(&ray, from, to);
    if (ray.found) hit = ray.hit;
    return ray.found;
}

void NTreeMesh::endBuild(bool optimize) {
    dropDegenerateFaces();
    if (optimize) mergeCoplanarFaces();
    LayerVector<std::uint32_t> triangleFaces;
    btTriangleMesh* mesh = nullptr;
    btBvhTriangleMeshShape* bvh = nullptr;
    btTriangleInfoMap* edges = nullptr;
    try {
        mesh = new btTriangleMesh(true, false);
        for (std::uint32_t face = 0; face < m_faces.size(); ++face) {
            const Face& f = m_faces[face];
            // A fan from the first point; the soup is not required to be convex per face, but fans of the
            // convex faces a level is made of cover them exactly.
            const btVector3 a = point(m_vertices, f.first);
            for (std::uint32_t i = 1; i + 1 < f.count; ++i) {
                const btVector3 b = point(m_vertices, f.first + i), c = point(m_vertices, f.first + i + 1);
                if ((b - a).cross(c - a).length() / 2 < kMinFaceArea) continue;
                mesh->addTriangle(a, b, c, false);
                triangleFaces.push_back(face);
            }
        }
        if (!triangleFaces.empty()) {
            bvh = new btBvhTriangleMeshShape(mesh, true, true);
            // Contacts on an edge shared by two triangles of one surface get the surface's normal
            // (see NDispatcher), so bodies slide over the edges instead of catching on them.
            edges = new btTriangleInfoMap();
            btGenerateInternalEdgeInfo(bvh, edges);
        }
    } catch (...) {
        delete edges;
        delete bvh;
        delete mesh;
        throw;
    }
    delete m_edges;
    delete m_bvh;
    delete m_mesh;
    m_edges = edges;
    if (bvh) {
        m_mesh = mesh;
        m_bvh = bvh;
    } else {
        delete mesh;
        m_mesh = nullptr;
        m_bvh = nullptr;
    }
    m_triangleFaces.swap(triangleFaces);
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
    if (!world || !newton::memoryReady()) return nullptr;
    const newton::ShortfallWatch watch;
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
    if (watch.failed()) {
        shape->release();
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
