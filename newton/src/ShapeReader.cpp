/*
 * Rebuilds a collision from a stream that is pulled through the caller's read function. Control
 * passes from the C entry to read and then to shape, which reads the common header and branches by
 * kind; a compound calls shape again for its children. Reads run strictly forward in stored order
 * and share one byte count, so a step left out or moved shifts the meaning of what follows. Data
 * is checked before it is used as an index or a size, and a failed check gives NULL. Collisions
 * made along the way sit in owners that release them on an early return or an exception.
 */
#include "ShapeReader.h"

#include <cmath>
#include <cstring>

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include "BlobLayout.h"
#include "NShape.h"
#include "NTreeMesh.h"
#include "Polyhedron.h"
#include "ShapeLimits.h"

namespace newton {
namespace {

// How far a stored unit normal may be from unit length.
constexpr float kUnitTolerance = 1e-3f;
// How far a hull's vertices may lie off their face's plane, as a share of the hull's size.
constexpr btScalar kHullFlatShare = btScalar(1e-3);

// Compared byte by byte in header, so a stored -0 does not count as 0 there.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Owns a collision until the read that builds it succeeds.
struct Held {
    const NewtonWorld* world;
    NewtonCollision* shape;
    ~Held() {
        if (shape) NewtonReleaseCollision(world, shape);
    }
    // Empties the slot, so the destructor does not release what the caller now owns.
    NewtonCollision* release() {
        NewtonCollision* s = shape;
        shape = nullptr;
        return s;
    }
};

// Owns the children of a compound being read.
struct HeldList {
    const NewtonWorld* world;
    LayerVector<NewtonCollision*> shapes;
    // Runs on success too: the list gives up its hold on the children once the compound has been
    // made from them.
    ~HeldList() {
        for (NewtonCollision* c : shapes) NewtonReleaseCollision(world, c);
    }
};

// shape passes a kind it does not name on to primitive, so an unknown value has to be stopped here
// first.
bool knownKind(std::uint32_t kind) {
    switch (kind) {
        case blob::kBox:
        case blob::kCone:
        case blob::kSphere:
        case blob::kCapsule:
        case blob::kCylinder:
        case blob::kCompound:
        case blob::kConvexHull:
        case blob::kChamferCylinder:
        case blob::kTree:
        case blob::kNull:
        case blob::kEllipsoid: return true;
        default: return false;
    }
}

btVector3 vec(const float* p) { return btVector3(p[0], p[1], p[2]); }

}  // namespace

// The one place that calls the read function. The limit is compared with what is left rather than
// with a sum, so a huge size cannot wrap round, and a size that passes fits the int of the
// callback.
bool ShapeReader::bytes(void* out, std::size_t size) {
    if (size > kMaxBlobBytes - m_consumed) return false;
    // Zero-filled first: the stream cannot report a short read.
    std::memset(out, 0, size);
    if (size) m_read(m_handle, out, static_cast<int>(size));
    m_consumed += size;
    return true;
}

// Dividing the remaining bytes avoids an overflow in count times the word size. The decoding works
// in place because word i is written only after its own four bytes were read: 01 02 00 00 becomes
// 513 on a host of either byte order.
bool ShapeReader::words(std::uint32_t* out, std::size_t count) {
    if (count > (kMaxBlobBytes - m_consumed) / blob::kWord) return false;
    unsigned char* raw = reinterpret_cast<unsigned char*>(out);
    if (!bytes(raw, count * blob::kWord)) return false;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* p = raw + blob::kWord * i;
        out[i] = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                 static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
    return true;
}

// Uses the floats' own storage for the words and then copies the bits over. NaN and infinity pass
// through, so callers must test the values.
bool ShapeReader::floats(float* out, std::size_t count) {
    static_assert(sizeof(float) == sizeof(std::uint32_t), "float32");
    std::uint32_t* bits = reinterpret_cast<std::uint32_t*>(out);
    if (!words(bits, count)) return false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t b = bits[i];
        std::memcpy(&out[i], &b, sizeof b);
    }
    return true;
}

bool ShapeReader::endMarker() {
    std::uint32_t marker;
    return words(&marker, 1) && marker == blob::kEndMarker;
}

// Reads four words, four more and a matrix of 16 floats. The kind and the value in envelope[1] are
// stored twice and must agree; the words not tested here are read only to move past them.
bool ShapeReader::header(Header& h) {
    std::uint32_t envelope[4], common[4];
    if (!words(envelope, 4) || !words(common, 4) || !floats(h.matrix, 16)) return false;
    h.kind = envelope[0];
    h.userId = static_cast<std::int32_t>(common[2]);
    if (!knownKind(h.kind) || common[1] != h.kind || common[0] != envelope[1]) return false;
    // Tested here once for each kind, so the readers below can pass the matrix on as it is.
    if (!placementWithinLimits(h.matrix)) return false;
    if (h.kind == blob::kTree || h.kind == blob::kCompound) {
        // Looked up under signature 0 by the library, and always placed at the identity.
        if (envelope[1] != 0 || std::memcmp(h.matrix, kIdentity, sizeof kIdentity) != 0) return false;
    }
    return true;
}

// Reads the whole record up to its end marker before judging the sizes. Zero or negative sizes are
// not refused here but left to the create functions.
NewtonCollision* ShapeReader::primitive(const Header& h) {
    std::uint32_t trigger;
    if (!words(&trigger, 1) || trigger != 0) return nullptr;  // the layer has no trigger volumes
    float p[8] = {};
    // A null collision has no size floats, an ellipsoid two groups of four, the other kinds one
    // group.
    const std::size_t count = h.kind == blob::kNull ? 0 : h.kind == blob::kEllipsoid ? 8 : 4;
    for (std::size_t at = 0; at < count; at += 4)
        if (!floats(p + at, 4)) return nullptr;
    if (!endMarker()) return nullptr;
    const float* m = h.matrix;
    const int id = h.userId;
    auto sizes = [&](int n) {
        for (int i = 0; i < n; ++i)
            if (!withinLimits(p[i])) return false;
        return true;
    };
    switch (h.kind) {
        case blob::kNull: return NShape::createNull(m_world, id, m);
        case blob::kBox:
            // The fourth float of a box is not used, so it need only be finite.
            if (!sizes(3) || !std::isfinite(p[3])) return nullptr;
            return NewtonCreateBox(m_world, p[0], p[1], p[2], id, m);
        case blob::kSphere:
            // The one radius is stored three times and must match exactly; testing p[0] first
            // keeps NaN out of the comparisons.
            if (!sizes(1) || p[1] != p[0] || p[2] != p[0] || p[3] != 0) return nullptr;
            return NewtonCreateSphere(m_world, p[0], p[0], p[0], id, m);
        case blob::kEllipsoid:
            // An ellipsoid is stored as a unit sphere and its scale: 1 1 1 0 2 3 4 0 gives the
            // radii 2, 3 and 4.
            if (p[0] != 1 || p[1] != 1 || p[2] != 1 || p[3] != 0 || p[7] != 0) return nullptr;
            for (int i = 4; i < 7; ++i)
                if (!withinLimits(p[i])) return nullptr;
            return NewtonCreateSphere(m_world, p[4], p[5], p[6], id, m);
        default: break;
    }
    // The round kinds: radius and height; the other two slots are 0.
    if (!sizes(2) || p[2] != 0 || p[3] != 0) return nullptr;
    switch (h.kind) {
        case blob::kCone: return NewtonCreateCone(m_world, p[0], p[1], id, m);
        case blob::kCapsule: return NewtonCreateCapsule(m_world, p[0], p[1], id, m);
        case blob::kCylinder: return NewtonCreateCylinder(m_world, p[0], p[1], id, m);
        case blob::kChamferCylinder: return NewtonCreateChamferCylinder(m_world, p[0], p[1], id, m);
        default: return nullptr;
    }
}

// Works in stages that rely on each other: counts, then arrays, then index ranges, then links,
// then face loops, then geometry. Only after these is a collision made, and its faces are then
// replaced by the stored ones.
NewtonCollision* ShapeReader::hull(const Header& h) {
    std::uint32_t w[6];
    float breakImpulse;
    for (std::uint32_t& word : w)
        if (!words(&word, 1)) return nullptr;
    if (!floats(&breakImpulse, 1)) return nullptr;
    const std::uint32_t trigger = w[0], wordB = w[2], faceWord = w[3], edgeWord = w[4], planes = w[5];
    // The upper half of the word holds the vertex count and the masked part the count of
    // half-edges. Both are small enough that the products by 4 below stay within 32 bits.
    const std::uint32_t vertexCount = edgeWord >> 16, edgeCount = edgeWord & blob::kCountMask;
    const std::uint32_t faceCount = faceWord;
    if (trigger != 0 || (wordB & blob::kHullTriggerBit) != 0) return nullptr;
    if ((w[1] & blob::kCountMask) != vertexCount || (wordB & blob::kCountMask) != vertexCount) return nullptr;
    // The smallest solid, a tetrahedron, has 4 vertices, 12 half-edges and 4 faces. Half-edges
    // come in pairs, and a face takes at least three of them, which also bounds faceCount before
    // it sizes an array. A cube passes the Euler test below with 8 + 6 = 24 / 2 + 2.
    if (vertexCount < 4 || edgeCount < 12 || edgeCount % 2 != 0 || faceCount < 4 || faceCount > edgeCount / 3 ||
        planes > faceCount || !std::isfinite(breakImpulse))
        return nullptr;
    // A closed surface of one piece: V - E + F = 2.
    if (vertexCount + faceCount != edgeCount / 2 + 2) return nullptr;

    LayerVector<float> vertices(4 * static_cast<std::size_t>(vertexCount));
    if (!floats(vertices.data(), vertices.size())) return nullptr;
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        const float* v = &vertices[4 * i];
        // The fourth float of a vertex must be exactly 1.
        if (!withinLimits(v[0]) || !withinLimits(v[1]) || !withinLimits(v[2]) || v[3] != 1) return nullptr;
    }
    LayerVector<std::uint32_t> edges(4 * static_cast<std::size_t>(edgeCount));  // origin, twin, next, prev
    LayerVector<std::uint32_t> faces(faceCount);
    // One piece per half-edge and per face, as the library reads them.
    for (std::uint32_t e = 0; e < edgeCount; ++e)
        if (!words(&edges[4 * e], 4)) return nullptr;
    for (std::uint32_t f = 0; f < faceCount; ++f)
        if (!words(&faces[f], 1)) return nullptr;
    if (!endMarker()) return nullptr;
    auto origin = [&](std::uint32_t e) { return edges[4 * e]; };
    auto twin = [&](std::uint32_t e) { return edges[4 * e + 1]; };
    auto next = [&](std::uint32_t e) { return edges[4 * e + 2]; };
    auto prev = [&](std::uint32_t e) { return edges[4 * e + 3]; };
    LayerVector<bool> used(vertexCount, false);
    // Ranges come first, in a pass of their own, because the next loop follows links through other
    // half-edges and would otherwise index past the arrays.
    for (std::uint32_t e = 0; e < edgeCount; ++e) {
        if (origin(e) >= vertexCount || twin(e) >= edgeCount || next(e) >= edgeCount || prev(e) >= edgeCount)
            return nullptr;
        used[origin(e)] = true;
    }
    for (std::uint32_t e = 0; e < edgeCount; ++e) {
        // Twins must point at each other, and next and prev must undo each other. The twin has to
        // start where this half-edge ends, so the two run in opposite directions, and no half-edge
        // may start and end at the same vertex.
        if (twin(e) == e || twin(twin(e)) != e || prev(next(e)) != e || next(prev(e)) != e ||
            origin(twin(e)) != origin(next(e)) || origin(next(e)) == origin(e))
            return nullptr;
    }
    for (bool u : used)
        if (!u) return nullptr;
    // Every half-edge in exactly one face, each face a closed loop of at most the hull's face points.
    LayerVector<std::uint32_t> faceOf(edgeCount, faceCount);
    LayerVector<std::uint32_t> indices, sizes;
    indices.reserve(edgeCount);
    sizes.reserve(faceCount);
    // faceCount in faceOf means not yet in a face. Since prev undoes next, following next comes
    // back to its start, so the loop ends; a half-edge that already has a face is refused, which
    // also catches two faces naming the same loop.
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        std::uint32_t e = faces[f], n = 0;
        if (e >= edgeCount) return nullptr;
        do {
            if (faceOf[e] != faceCount || ++n > kMaxHullFacePoints) return nullptr;
            faceOf[e] = f;
            indices.push_back(origin(e));
            e = next(e);
        } while (e != faces[f]);
        if (n < 3) return nullptr;
        sizes.push_back(n);
    }
    // Each half-edge was added at most once, so a smaller total means some belong to no face.
    if (indices.size() != edgeCount) return nullptr;

    LayerVector<btVector3> points(vertexCount);
    btVector3 centre(0, 0, 0), lo = vec(&vertices[0]), hi = lo;
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        points[i] = vec(&vertices[4 * i]);
        centre += points[i];
        lo.setMin(points[i]);
        hi.setMax(points[i]);
    }
    // The mean of the vertices lies inside a convex solid, which makes it a reference for telling
    // outward from inward.
    centre /= btScalar(vertexCount);
    // Flat faces facing away from the middle.
    const btScalar flat = kHullFlatShare * (hi - lo).length();
    std::size_t at = 0;
    // at is the position of the face's first index. The cross products of the face's fan add up to
    // a normal of twice its area, which stays usable when some of its points lie in line. A zero
    // or NaN normal is refused before normalize would divide by its length.
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        const btVector3& a = points[indices[at]];
        btVector3 n(0, 0, 0);
        for (std::uint32_t i = 1; i + 1 < sizes[f]; ++i)
            n += (points[indices[at + i]] - a).cross(points[indices[at + i + 1]] - a);
        if (!(n.length2() > 0)) return nullptr;
        n.normalize();
        if (!(n.dot(a - centre) > 0)) return nullptr;
        // The tolerance grows with the hull: with a box diagonal of 2 a point may lie 0.002 off
        // the plane.
        for (std::uint32_t i = 0; i < sizes[f]; ++i)
            if (std::fabs(n.dot(points[indices[at + i]] - a)) > flat) return nullptr;
        at += sizes[f];
    }
    Held held{m_world, NewtonCreateConvexHull(m_world, static_cast<int>(vertexCount), vertices.data(),
                                              static_cast<int>(blob::kVec4), 0, h.userId, h.matrix)};
    if (!held.shape) return nullptr;
    NShape* shape = NShape::from(held.shape);
    // Every stored vertex is a corner of the convex hull: none lies inside, so the faces are convex.
    const btConvexHullShape* core = static_cast<const btConvexHullShape*>(shape->pieces()[0].core);
    if (core->getNumPoints() != static_cast<int>(vertexCount)) return nullptr;
    // The faces as stored, so they are walked and written in their order.
    Polyhedron* faced = Polyhedron::fromFaces(points.data(), static_cast<int>(vertexCount), indices.data(),
                                              sizes.data(), sizes.size());
    // From here to the end held still owns the new collision, so a failure releases it.
    if (!faced) return nullptr;
    // Whatever the cache held is deleted first, because the shape keeps one polyhedron. The new
    // one is complete by now, so a failed build cannot leave a dangling pointer.
    delete shape->polyhedronCache;
    shape->polyhedronCache = faced;
    return held.release();
}

// Reads the children first and then the node records of the hierarchy over them. The records are
// checked but not kept: the compound is made from the children and the user id alone.
NewtonCollision* ShapeReader::compound(const Header& h) {
    std::uint32_t counts[4];
    if (!words(counts, 4)) return nullptr;
    const std::uint32_t n = counts[0];
    // The least a child can take is a header, one word and an end marker. Dividing the limit by it
    // bounds n before anything is allocated and keeps 2 * n - 1 from overflowing.
    constexpr std::size_t kSmallestChild = blob::kHeaderSize + 2 * blob::kWord;
    if (n < 1 || n > kMaxBlobBytes / kSmallestChild) return nullptr;
    HeldList children{m_world, {}};
    for (std::uint32_t i = 0; i < n; ++i) {
        // Room first, so a child once made is always held.
        if (children.shapes.size() == children.shapes.capacity()) children.shapes.reserve(2 * children.shapes.size() + 4);
        // With true, shape refuses trees, null collisions and further compounds, so the recursion
        // goes one level deep.
        NewtonCollision* child = shape(true);
        if (!child) return nullptr;
        children.shapes.push_back(child);
    }
    // The node records: a full binary tree over the children, each record after its parent.
    struct Node {
        std::int32_t type;
        std::uint32_t children;
    };
    // A full binary tree over n leaves has n - 1 inner nodes. Three children give five records,
    // with the ids 0 to 2 for leaves and 3 and 4 for inner nodes.
    const std::uint32_t total = 2 * n - 1;
    // Maps a node id to the position of its record; -1 means not seen yet.
    LayerVector<std::int32_t> byId(total, -1);
    LayerVector<Node> nodes;
    nodes.reserve(total);
    for (std::uint32_t r = 0; r < total; ++r) {
        std::uint32_t w[blob::kNodeRecordSize / blob::kWord];
        if (!words(w, blob::kNodeRecordSize / blob::kWord)) return nullptr;
        float box[17];
        // The record was read as words, so its leading floats are taken over bit by bit. The first
        // three are the box's lower corner and those from index 4 its upper one.
        for (int i = 0; i < 17; ++i) std::memcpy(&box[i], &w[i], sizeof(float));
        for (int i = 0; i < 17; ++i)
            if (!std::isfinite(box[i])) return nullptr;
        for (int k = 0; k < 3; ++k)
            if (box[k] > box[4 + k]) return nullptr;
        const std::int32_t type = static_cast<std::int32_t>(w[blob::kNodeType / 4]);
        const std::uint32_t id = w[blob::kNodeId / 4];
        const std::uint32_t parent = w[blob::kNodeParent / 4];
        if (type == blob::kNodeLeaf) {
            if (id >= n || w[blob::kNodeLeft / 4] != 0 || w[blob::kNodeRight / 4] != 0) return nullptr;
        } else if (type == blob::kNodeInternal) {
            if (id < n || id >= total || w[blob::kNodeShape / 4] != 0) return nullptr;
        } else {
            return nullptr;
        }
        // total records with distinct ids below total use each id once, so each child has its
        // leaf.
        if (byId[id] >= 0) return nullptr;
        if (r == 0) {
            // The root names 0 as its parent. It is an inner node unless there is a single child,
            // whose leaf is then the whole tree.
            if (parent != 0 || (n > 1) != (type == blob::kNodeInternal)) return nullptr;
        } else {
            if (parent >= total || byId[parent] < 0) return nullptr;
            Node& p = nodes[static_cast<std::size_t>(byId[parent])];
            // No inner node may have more than two children. As 2 * n - 2 records need a parent
            // and there are n - 1 inner nodes, each ends up with exactly two, so no further count
            // is needed after the loop.
            if (p.type != blob::kNodeInternal || p.children >= 2) return nullptr;
            ++p.children;
        }
        byId[id] = static_cast<std::int32_t>(r);
        nodes.push_back(Node{type, 0});
    }
    if (!endMarker()) return nullptr;
    return NewtonCreateCompoundCollision(m_world, static_cast<int>(n), children.shapes.data(), h.userId);
}

// Reads points, index words and nodes, walks the hierarchy to find the faces in order, and then
// builds a new mesh from them. The stored nodes serve only for that walk and its checks.
NewtonCollision* ShapeReader::tree(const Header& h) {
    std::uint32_t c[4];
    for (std::uint32_t& word : c)
        if (!words(&word, 1)) return nullptr;
    const std::uint32_t pointCount = c[0], indexCount = c[1], nodeCount = c[2];
    if (c[3] != nodeCount) return nullptr;
    // A tree without points must be empty throughout; one with points needs at least a node and
    // the words of one triangle.
    if (pointCount == 0 && (indexCount != 0 || nodeCount != 0)) return nullptr;
    if (pointCount != 0 && (nodeCount == 0 || indexCount < blob::faceWords(3))) return nullptr;
    // Added up in 64 bits, since counts close to 2^32 would wrap in 32 bits and pass the limit.
    // The test comes before the arrays are allocated from these counts.
    const std::uint64_t size = blob::kHeaderSize + blob::kTreeCountsSize + std::uint64_t(pointCount) * blob::kTreePointSize +
                               std::uint64_t(indexCount) * blob::kWord + std::uint64_t(nodeCount) * blob::kTreeNodeSize +
                               blob::kWord;
    if (size > kMaxBlobBytes) return nullptr;
    // One array serves for face corners, face normals and the box corners of nodes, which all
    // refer to it by index.
    LayerVector<float> points(3 * static_cast<std::size_t>(pointCount));
    LayerVector<std::uint32_t> index(indexCount);
    LayerVector<std::uint32_t> nodes(4 * static_cast<std::size_t>(nodeCount));
    if (pointCount && (!floats(points.data(), points.size()) || !words(index.data(), index.size()) ||
                       !words(nodes.data(), nodes.size())))
        return nullptr;
    if (!endMarker()) return nullptr;
    // Box corners may lie a margin beyond the faces; faces themselves keep the shape limits (addFace checks).
    for (float v : points)
        if (!std::isfinite(v) || std::fabs(v) > 2 * kMaxCoordinate) return nullptr;

    // The faces in the order the library walks its hierarchy: from node 0, each node's back child, then its
    // front child; a face at once, a node onto a stack, the most recent node next.
    struct Found {
        std::uint32_t start, count;
    };
    LayerVector<Found> found;
    if (nodeCount) {
        LayerVector<bool> seenNode(nodeCount, false);
        LayerVector<bool> usedWord(indexCount, false);
        struct Pending {
            std::uint32_t node;
            int depth;
        };
        LayerVector<Pending> stack;
        stack.push_back(Pending{0, 1});
        seenNode[0] = true;
        std::uint32_t nodesSeen = 1;
        std::size_t wordsUsed = 0;
        while (!stack.empty()) {
            const Pending at = stack.back();
            stack.pop_back();
            const std::uint32_t* node = &nodes[4 * static_cast<std::size_t>(at.node)];
            // The first two words of a node are the indices of its box corners; the other two are
            // its children.
            if (node[0] >= pointCount || node[1] >= pointCount) return nullptr;
            for (int side = 2; side < 4; ++side) {
                const std::uint32_t ref = node[side];
                if (ref == blob::kNoChild) continue;
                if (ref & blob::kLeafBit) {
                    const std::uint32_t code = (ref >> blob::kLeafCountShift) & blob::kLeafCountMask;
                    const std::uint32_t start = ref & blob::kLeafOffsetMask;
                    // The code is twice the point count plus 2: a triangle has 8, a face of four
                    // points 10. A code below 2 would wrap the count round, but the next line
                    // refuses codes under 8 before count is used.
                    const std::uint32_t count = code / 2 - 1;
                    if (code % 2 != 0 || code < 8 || count > kMaxTreeFacePoints) return nullptr;
                    const std::size_t words = blob::faceWords(count);
                    // Compared with what is left after start, so the sum cannot overflow.
                    if (start > indexCount || words > indexCount - start) return nullptr;
                    for (std::size_t i = start; i < start + words; ++i) {
                        if (usedWord[i]) return nullptr;  // a face twice, or records overlapping
                        usedWord[i] = true;
                    }
                    wordsUsed += words;
                    found.push_back(Found{start, count});
                } else {
                    // The range is tested before seenNode is indexed. A node reached twice is
                    // refused, which rules out loops and shared branches, so the walk ends. The
                    // root has depth 1, so the longest path holds at most 62 nodes.
                    if (ref >= nodeCount || seenNode[ref] || at.depth + 1 > kMaxTreeDepth) return nullptr;
                    seenNode[ref] = true;
                    ++nodesSeen;
                    stack.push_back(Pending{ref, at.depth + 1});
                }
            }
        }
        // Every node and every index word belongs to the one tree; F >= 2 faces hang off F - 1 nodes.
        if (nodesSeen != nodeCount || wordsUsed != indexCount) return nullptr;
        // One face still needs one node; five faces need four.
        if (nodeCount != (found.size() < 2 ? 1 : found.size() - 1) || found.empty()) return nullptr;
    }

    Held held{m_world, NewtonCreateTreeCollision(m_world, h.userId)};
    if (!held.shape) return nullptr;
    NTreeMesh* mesh = NShape::from(held.shape)->tree();
    // The faces go in between beginBuild and endBuild, in the order of the walk, and the mesh's
    // shape is attached only after endBuild. An empty tree takes the same way with no faces.
    mesh->beginBuild();
    float face[3 * kMaxTreeFacePoints];
    for (const Found& f : found) {
        // For a triangle the record holds the attribute at 0, the points at 1 to 3, the normal at
        // 4, the neighbours at 5 to 7 and a last word at 8 that must not be negative.
        const std::uint32_t* record = &index[f.start];
        const std::int32_t attribute = static_cast<std::int32_t>(record[0]);
        for (std::uint32_t i = 0; i < f.count; ++i) {
            const std::uint32_t v = record[1 + i];
            // The walk checked where the record lies but not what it holds, so each index is
            // tested before it is used.
            if (v >= pointCount) return nullptr;
            std::memcpy(&face[3 * i], &points[3 * static_cast<std::size_t>(v)], 3 * sizeof(float));
        }
        const std::uint32_t normalAt = record[1 + f.count];
        if (normalAt >= pointCount) return nullptr;
        const float* normal = &points[3 * static_cast<std::size_t>(normalAt)];
        for (std::uint32_t i = 0; i < f.count; ++i) {
            const std::uint32_t neighbour = record[2 + f.count + i];
            if (neighbour != static_cast<std::uint32_t>(blob::kNoNeighbour) && neighbour >= pointCount) return nullptr;
        }
        if (static_cast<std::int32_t>(record[2 + 2 * f.count]) < 0) return nullptr;
        // A unit normal on the side the winding faces.
        const btVector3 n = vec(normal);
        if (std::fabs(n.length() - 1) > kUnitTolerance) return nullptr;
        const btVector3 a = vec(face);
        btVector3 winding(0, 0, 0);
        for (std::uint32_t i = 1; i + 1 < f.count; ++i)
            winding += (vec(&face[3 * i]) - a).cross(vec(&face[3 * (i + 1)]) - a);
        // A positive product means that the points run counter-clockwise around the stored normal.
        // A face without area gives 0 and is refused.
        if (!(winding.dot(n) > 0)) return nullptr;
        if (!mesh->addFace(static_cast<int>(f.count), face, 3 * sizeof(float), attribute, normal)) return nullptr;
    }
    mesh->endBuild(false);
    NShape::from(held.shape)->setTreePiece(mesh->shape());
    return held.release();
}

// Reads one complete collision, header included, and leaves the stream just after its end marker
// on success.
NewtonCollision* ShapeReader::shape(bool convexOnly) {
    Header h;
    if (!header(h)) return nullptr;
    switch (h.kind) {
        case blob::kCompound: return convexOnly ? nullptr : compound(h);
        case blob::kTree: return convexOnly ? nullptr : tree(h);
        case blob::kConvexHull: return hull(h);
        case blob::kNull:
            if (convexOnly) return nullptr;  // a compound's children have volume
            return primitive(h);
        default: return primitive(h);
    }
}

// Catches std::bad_alloc from any depth of the read; the owners have released their collisions by
// then.
NewtonCollision* ShapeReader::read(const NewtonWorld* world, NewtonDeserialize read, void* handle) {
    if (!world || !read) return nullptr;
    try {
        ShapeReader r(world, read, handle);
        return r.shape(false);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace newton

extern "C" {

NewtonCollision* NewtonCreateCollisionFromSerialization(const NewtonWorld* world, NewtonDeserialize deserializeFunction,
                                                        void* serializeHandle) {
    if (!newton::memoryReady()) return nullptr;
    // Set up before the read so that it spans the whole of it. A collision that was made although
    // the watch reports a failure is released and not returned.
    const newton::ShortfallWatch watch;
    NewtonCollision* shape = newton::ShapeReader::read(world, deserializeFunction, serializeHandle);
    if (shape && watch.failed()) {
        NewtonReleaseCollision(world, shape);
        return nullptr;
    }
    return shape;
}

}  // extern "C"
