/*
 * Turns a collision into a serialised blob and hands it to the caller's callback piece by piece.
 * NewtonCollisionSerialize calls write, and shape picks a routine by kind. The routines append
 * little-endian words to one shared buffer and close each group with piece, which records its
 * size. A compound calls shape again for its children, so each child is a complete blob inside its
 * parent's. Signature words start as zeros in the header and are patched for the other non-tree
 * kinds once the body exists. The callback runs only after the whole blob has been built, so a
 * routine that returns false produces no output instead of a truncated blob.
 */
#include "ShapeWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btConeShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include "BlobLayout.h"
#include "EllipsoidShape.h"
#include "Matrix.h"
#include "NShape.h"
#include "NTreeMesh.h"
#include "Polyhedron.h"
#include "ShapeLimits.h"

namespace newton {
namespace {

// There is no default case, so a ShapeKind added later needs its own line here; without one it
// would fall through to the last return and be written as a null collision.
std::uint32_t kindOf(ShapeKind k) {
    switch (k) {
        case ShapeKind::Null: return blob::kNull;
        case ShapeKind::Box: return blob::kBox;
        case ShapeKind::Sphere: return blob::kSphere;
        case ShapeKind::Ellipsoid: return blob::kEllipsoid;
        case ShapeKind::Cylinder: return blob::kCylinder;
        case ShapeKind::Cone: return blob::kCone;
        case ShapeKind::Capsule: return blob::kCapsule;
        case ShapeKind::ChamferCylinder: return blob::kChamferCylinder;
        case ShapeKind::ConvexHull: return blob::kConvexHull;
        case ShapeKind::Compound: return blob::kCompound;
        case ShapeKind::Tree: return blob::kTree;
    }
    return blob::kNull;
}

// Copies through memcpy because reading a float through an integer pointer is undefined in C++.
// For example, 1.0f gives 0x3F800000.
std::uint32_t bitsOf(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// FNV-1a of the bytes.
std::uint32_t fnv1a(const unsigned char* p, std::size_t n) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// A primitive's four parameters as the library stores them.
bool primitiveParameters(ShapeKind kind, const btCollisionShape* core, float* p) {
    // All four slots get written and hashed even when a kind uses fewer, so the unused ones must
    // hold a fixed 0.
    p[0] = p[1] = p[2] = p[3] = 0;
    switch (kind) {
        case ShapeKind::Box: {
            // Bullet keeps a box's margin inside its dimensions, so the extents with margin are
            // the real ones. Half extents 1, 2, 3 are stored as 2, 4, 6.
            const btVector3 full = 2 * static_cast<const btBoxShape*>(core)->getHalfExtentsWithMargin();
            p[0] = full.x();
            p[1] = full.y();
            p[2] = full.z();
            p[3] = blob::kBreakImpulse;
            return true;
        }
        case ShapeKind::Sphere:
            p[0] = p[1] = p[2] = static_cast<const btSphereShape*>(core)->getRadius();
            return true;
        case ShapeKind::Cylinder:
        case ShapeKind::ChamferCylinder: {
            // The axis runs along x: the radius comes from y and the height is twice x. Half
            // extents (1.5, 0.5, 0.5) give radius 0.5 and height 3.
            const btVector3 half = static_cast<const btCylinderShape*>(core)->getHalfExtentsWithMargin();
            p[0] = half.y();
            p[1] = 2 * half.x();
            return true;
        }
        case ShapeKind::Cone: {
            const btConeShape* cone = static_cast<const btConeShape*>(core);
            p[0] = cone->getRadius();
            p[1] = cone->getHeight();
            return true;
        }
        case ShapeKind::Capsule: {
            const btCapsuleShape* capsule = static_cast<const btCapsuleShape*>(core);
            p[0] = capsule->getRadius();
            // Bullet's half height covers only the straight part, so the radius is added to
            // include the caps. Half height 1 and radius 0.5 give 2 * 1.5 = 3.
            p[1] = 2 * (capsule->getHalfHeight() + capsule->getRadius());
            return true;
        }
        // Null and ellipsoid are handled in primitive before it gets here. Any other kind has no
        // four-number form, and false fails the whole write.
        default: return false;
    }
}

// An axis-aligned box that grows by union. It must start from a real box or point, because a
// default-constructed btVector3 holds no defined values.
struct BoxF {
    btVector3 lo, hi;
    void add(const BoxF& o) {
        lo.setMin(o.lo);
        hi.setMax(o.hi);
    }
};

// Welds equal points (by their bits) into one list.
class PointList {
public:
    // The array must outlive this object and receive points only through add, or the indices kept
    // in m_index would stop matching it.
    explicit PointList(LayerVector<float>& out) : m_out(out) {}
    std::uint32_t add(float x, float y, float z) {
        // Plus and minus zero differ in their bits, so both are keyed as plus zero and weld; the
        // array keeps whichever came first. There is no tolerance: coordinates that differ in the
        // last bit stay separate points.
        const Key k{bitsOf(x == 0 ? 0.0f : x), bitsOf(y == 0 ? 0.0f : y), bitsOf(z == 0 ? 0.0f : z)};
        auto found = m_index.find(k);
        if (found != m_index.end()) return found->second;
        const std::uint32_t i = static_cast<std::uint32_t>(m_out.size() / 3);
        m_out.push_back(x);
        m_out.push_back(y);
        m_out.push_back(z);
        m_index.emplace(k, i);
        return i;
    }
    std::uint32_t add(const btVector3& v) { return add(v.x(), v.y(), v.z()); }

private:
    struct Key {
        std::uint32_t x, y, z;
        bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct Hash {
        std::size_t operator()(const Key& k) const { return (k.x * 73856093u) ^ (k.y * 19349663u) ^ (k.z * 83492791u); }
    };
    LayerVector<float>& m_out;
    std::unordered_map<Key, std::uint32_t, Hash, std::equal_to<Key>, LayerAllocator<std::pair<const Key, std::uint32_t>>>
        m_index;
};

// One face as stored: its welded points and its normal.
struct StoredFace {
    std::uint32_t first;  // into the face point list
    std::uint32_t count;
    std::int32_t attribute;
    btVector3 normal;
    // Already grown by kTreeFaceMargin. The centre below is the midpoint of this box, not the mean
    // of the face's points.
    BoxF box;
    btVector3 centre;
};

// Whether a face can be stored as it is: few enough points, all on its plane, turning one way.
bool storable(const float* p, std::uint32_t count, const float* n) {
    if (count > kMaxTreeFacePoints) return false;
    const btVector3 normal(n[0], n[1], n[2]);
    // The negated comparison rejects a NaN normal as well as a zero one.
    if (!(normal.length2() > 0)) return false;
    const btVector3 a(p[0], p[1], p[2]);
    btScalar extent = 0;
    for (std::uint32_t i = 1; i < count; ++i) extent = std::max(extent, (btVector3(p[3 * i], p[3 * i + 1], p[3 * i + 2]) - a).length());
    // The tolerance grows with the face: if the farthest point lies 200 units from the first,
    // points may be 0.002 off the plane, while a face smaller than one unit gets 0.00001.
    const btScalar flat = btScalar(1e-5) * std::max(btScalar(1), extent);
    for (std::uint32_t i = 0; i < count; ++i) {
        const btVector3 v(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
        if (std::fabs(normal.dot(v - a)) > flat) return false;
        const std::uint32_t j = (i + 1) % count, k = (i + 2) % count;
        const btVector3 u = btVector3(p[3 * j], p[3 * j + 1], p[3 * j + 2]) - v;
        const btVector3 w = btVector3(p[3 * k], p[3 * k + 1], p[3 * k + 2]) - btVector3(p[3 * j], p[3 * j + 1], p[3 * j + 2]);
        // Compares the turn at each corner with the normal. Scaling by both edge lengths makes the
        // limit a sine, so it does not depend on the face's size. Collinear points and repeated
        // points pass; a corner turning the other way, or a winding opposite to the normal, sends
        // the face to triangulation in tree.
        if (u.cross(w).dot(normal) < -btScalar(1e-6) * u.length() * w.length()) return false;
    }
    return true;
}

// The library's face size: the largest spread of the points along the direction of one of the edges.
std::int32_t faceSize(const LayerVector<btVector3>& points, const LayerVector<std::uint32_t>& ids, std::uint32_t first,
                      std::uint32_t count) {
    double best = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        const btVector3& a = points[ids[first + (k + count - 1) % count]];
        const btVector3& b = points[ids[first + k]];
        const double d[3] = {double(b.x()) - a.x(), double(b.y()) - a.y(), double(b.z()) - a.z()};
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // A repeated point gives an edge without direction, which would divide by zero below.
        if (!(len > 0)) continue;
        double lo = 0, hi = 0;
        for (std::uint32_t j = 0; j < count; ++j) {
            const btVector3& v = points[ids[first + j]];
            // Projects each point on the unit edge direction. For the right triangle (0,0), (3,0),
            // (0,4), the long edge sees positions from -1.8 to 3.2, a spread of 5, and that is the
            // result.
            const double s = (d[0] * v.x() + d[1] * v.y() + d[2] * v.z()) / len;
            if (j == 0 || s < lo) lo = s;
            if (j == 0 || s > hi) hi = s;
        }
        best = std::max(best, hi - lo);
    }
    // The fraction is dropped, so 3.7 becomes 3. Converting a double beyond the int range is
    // undefined, hence the cap.
    return best < 2147483647.0 ? static_cast<std::int32_t>(best) : 2147483647;
}

}  // namespace

// Overwrites four bytes that must already exist, lowest byte first whatever the host's byte order:
// 0x01020304 becomes 04 03 02 01.
void ShapeWriter::put(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) m_out[at + i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

void ShapeWriter::u32(std::uint32_t v) {
    m_out.resize(m_out.size() + 4);
    put(m_out.size() - 4, v);
}

void ShapeWriter::f32(float v) { u32(bitsOf(v)); }

// Closes the group of bytes written since the last call. Each byte must end up in a closed piece,
// since the callback receives only what the sizes in m_pieces cover. The order and grouping of
// these calls is therefore part of the output.
void ShapeWriter::piece() {
    m_pieces.push_back(static_cast<std::uint32_t>(m_out.size() - m_pieceStart));
    m_pieceStart = m_out.size();
}

// Writes three pieces of 16, 16 and 64 bytes. Offsets 4 and 16 from the start are the two
// signature words, and trees and compounds leave them 0.
void ShapeWriter::header(std::uint32_t kind, int userId, const float* matrix) {
    u32(kind);
    u32(0);  // signature, filled in once the body is there
    u32(0);
    u32(0);
    piece();
    u32(0);
    u32(kind);
    u32(static_cast<std::uint32_t>(userId));
    u32(0);
    piece();
    for (int i = 0; i < 16; ++i) f32(matrix[i]);
    piece();
}

// A convex kind's signature: a hash of what follows the signature words, never 0 (the trees' and compounds')
// nor 1 (the null collision's).
void ShapeWriter::signature(std::size_t start) {
    // Starts at offset 20, just past the second signature word, so the kind, user id, matrix and
    // body are hashed but the signature itself is not. It must run after the body is complete and
    // before shape adds the end marker.
    std::uint32_t h = fnv1a(m_out.data() + start + 20, m_out.size() - start - 20);
    // Moves the two reserved values out of the way: 0 becomes 2 and 1 becomes 3.
    if (h <= blob::kNullSignature) h += 2;
    put(start + 4, h);
    put(start + 16, h);
}

bool ShapeWriter::primitive(const NShape& s) {
    // The blob may sit inside a compound's, so offsets for patching are taken from here and not
    // from the front of the buffer.
    const std::size_t start = m_out.size();
    float m[16];
    writeMatrix(s.offset(), m);
    header(kindOf(s.kind()), s.shapeId(), m);
    u32(0);  // not a trigger volume
    piece();
    if (s.kind() == ShapeKind::Null) {
        // A null collision ends after the trigger word, with the fixed signature in place of a
        // hash and no parameters.
        put(start + 4, blob::kNullSignature);
        put(start + 16, blob::kNullSignature);
        return true;
    }
    if (s.pieces().size() != 1) return false;
    if (s.kind() == ShapeKind::Ellipsoid) {
        const btVector3& r = static_cast<const EllipsoidShape*>(s.pieces()[0].core)->radii();
        // An ellipsoid takes two pieces: the four words a sphere of radius 1 would have, then the
        // radii that scale it.
        for (float v : {1.0f, 1.0f, 1.0f, 0.0f}) f32(v);
        piece();
        for (float v : {float(r.x()), float(r.y()), float(r.z()), 0.0f}) f32(v);
        piece();
    } else {
        float p[4];
        if (!primitiveParameters(s.kind(), s.pieces()[0].core, p)) return false;
        for (float v : p) f32(v);
        piece();
    }
    signature(start);
    return true;
}

bool ShapeWriter::hull(const NShape& s) {
    const Polyhedron* poly = Polyhedron::of(s);
    if (!poly) return false;
    const std::size_t start = m_out.size();
    float m[16];
    writeMatrix(s.offset(), m);
    header(blob::kConvexHull, s.shapeId(), m);
    u32(0);  // not a trigger volume
    piece();
    // The points the faces use, in the polyhedron's order.
    LayerVector<std::int32_t> renumber(static_cast<std::size_t>(poly->pointCount()), -1);
    // Renumbering takes two passes: points used by a face are first marked 0, then numbered in
    // order, while unused ones stay -1. With points 0, 2 and 4 used out of five, the table becomes
    // 0, -1, 1, -1, 2.
    std::uint32_t vertices = 0, halfEdges = 0;
    for (int f = 0; f < poly->faceCount(); ++f) {
        halfEdges += static_cast<std::uint32_t>(poly->faceSize(f));
        for (int i = 0; i < poly->faceSize(f); ++i) renumber[poly->index(f, i)] = 0;
    }
    // Each entry is visited once, so the first used point receiving number 0 is not mistaken for
    // an unprocessed mark.
    for (std::int32_t& r : renumber)
        if (r == 0) r = static_cast<std::int32_t>(vertices++);
    // Checked before the counts are packed below, where the half-edge count has only the low 16
    // bits before it would run into the vertex count.
    if (vertices > kMaxHullVertices || halfEdges > kMaxHullHalfEdges) return false;
    const std::uint32_t faces = static_cast<std::uint32_t>(poly->faceCount());
    // The fourth word packs two counts. A cube with 8 vertices and 24 half-edges gives 24 | 8 <<
    // 16, which is 0x00080018.
    for (std::uint32_t word : {vertices, vertices, faces, halfEdges | vertices << 16, 0u}) {
        u32(word);
        piece();
    }
    f32(blob::kBreakImpulse);
    piece();
    for (int i = 0; i < poly->pointCount(); ++i) {
        if (renumber[static_cast<std::size_t>(i)] < 0) continue;
        const btVector3& p = poly->pointAt(i);
        for (float v : {float(p.x()), float(p.y()), float(p.z()), 1.0f}) f32(v);
    }
    piece();
    // Half-edges face after face; a face's half-edges follow its points, the twin runs the other way.
    LayerVector<std::uint32_t> faceStart(faces);
    std::unordered_map<std::uint64_t, std::uint32_t, std::hash<std::uint64_t>, std::equal_to<std::uint64_t>,
                       LayerAllocator<std::pair<const std::uint64_t, std::uint32_t>>>
        edgeOf;
    // The first pass numbers every half-edge and maps its (from, to) pair to that number. Twins
    // can belong to later faces, so no record can be written until the map is full.
    std::uint32_t e = 0;
    for (std::uint32_t f = 0; f < faces; ++f) {
        faceStart[f] = e;
        const int n = poly->faceSize(static_cast<int>(f));
        for (int i = 0; i < n; ++i, ++e) {
            const std::uint64_t from = static_cast<std::uint64_t>(renumber[poly->index(static_cast<int>(f), i)]);
            const std::uint64_t to = static_cast<std::uint64_t>(renumber[poly->index(static_cast<int>(f), (i + 1) % n)]);
            // The same directed edge twice means that two faces run along it in the same
            // direction, so a unique twin cannot exist.
            if (!edgeOf.emplace(from << 32 | to, e).second) return false;
        }
    }
    for (std::uint32_t f = 0; f < faces; ++f) {
        const int n = poly->faceSize(static_cast<int>(f));
        for (int i = 0; i < n; ++i) {
            const std::uint32_t from = static_cast<std::uint32_t>(renumber[poly->index(static_cast<int>(f), i)]);
            const std::uint32_t to = static_cast<std::uint32_t>(renumber[poly->index(static_cast<int>(f), (i + 1) % n)]);
            auto twin = edgeOf.find(static_cast<std::uint64_t>(to) << 32 | from);
            if (twin == edgeOf.end()) return false;  // not closed
            const std::uint32_t base = faceStart[f];
            u32(from);
            u32(twin->second);
            // Next and previous wrap within the face. For a quad starting at half-edge 4,
            // half-edge 4 has next 5 and previous 7.
            u32(base + static_cast<std::uint32_t>((i + 1) % n));
            u32(base + static_cast<std::uint32_t>((i + n - 1) % n));
            piece();
        }
    }
    for (std::uint32_t f = 0; f < faces; ++f) {
        u32(faceStart[f]);
        piece();
    }
    signature(start);
    return true;
}

bool ShapeWriter::compound(const NShape& s) {
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    header(blob::kCompound, s.shapeId(), identity);
    const LayerVector<NShape*>& children = s.children();
    const std::uint32_t n = static_cast<std::uint32_t>(children.size());
    // An empty compound is refused. The header is already in the buffer by then, but a false
    // result keeps it from the callback.
    if (n == 0) return false;
    for (std::uint32_t v : {n, 0u, 0u, 0u}) u32(v);
    piece();
    LayerVector<BoxF> boxes;
    boxes.reserve(n);
    for (const NShape* child : children) {
        // Only convex children with a single piece are accepted, because the box below is taken
        // from that one piece.
        if (!child->isConvex() || child->pieces().size() != 1) return false;
        // Writes the child's complete blob, end marker included, before the parent's node records.
        if (!shape(*child)) return false;
        BoxF b;
        child->pieces()[0].core->getAabb(child->pieces()[0].local, b.lo, b.hi);
        const btVector3 grow(blob::kCompoundBoxGrowth, blob::kCompoundBoxGrowth, blob::kCompoundBoxGrowth);
        b.lo -= grow;
        b.hi += grow;
        boxes.push_back(b);
    }
    // A balanced tree over the children in their order, written root first, each left subtree before its right.
    struct Span {
        std::uint32_t lo, hi;  // children [lo, hi)
        std::int32_t parent;
    };
    LayerVector<Span> stack;
    stack.push_back(Span{0, n, 0});
    // Leaves use their child's index as id, so internal nodes count up from n. For three children
    // the root is 3 and its left node 4; the nodes are written as 3, 4, 0, 1, 2.
    std::int32_t nextInternal = static_cast<std::int32_t>(n);
    while (!stack.empty()) {
        const Span span = stack.back();
        stack.pop_back();
        // The box is rebuilt from the children's boxes for each span, since the root is written
        // before any node below it exists.
        BoxF box = boxes[span.lo];
        for (std::uint32_t i = span.lo + 1; i < span.hi; ++i) box.add(boxes[i]);
        const bool leaf = span.hi - span.lo == 1;
        const std::int32_t id = leaf ? static_cast<std::int32_t>(span.lo) : nextInternal++;
        const btVector3 half = (box.hi - box.lo) / 2, centre = (box.hi + box.lo) / 2;
        const btVector3* fields[4] = {&box.lo, &box.hi, &half, &centre};
        for (const btVector3* v : fields)
            for (float c : {float(v->x()), float(v->y()), float(v->z()), 0.0f}) f32(c);
        u32(static_cast<std::uint32_t>(leaf ? blob::kNodeLeaf : blob::kNodeInternal));
        u32(static_cast<std::uint32_t>(id));
        // An eighth of the box's surface area: half extents 1, 2, 3 give 2 + 6 + 3 = 11, where the
        // full surface is 88.
        f32(float(half.x() * half.y() + half.y() * half.z() + half.z() * half.x()));
        u32(0);
        u32(0);
        // The root has no parent and carries 0 here.
        u32(static_cast<std::uint32_t>(span.parent));
        u32(0);
        u32(0);
        piece();
        if (!leaf) {
            // Rounds up, so the left half takes the extra child: [0, 3) splits into [0, 2) and [2,
            // 3). Both halves stay non-empty for any span of two or more, which ends the loop.
            const std::uint32_t mid = span.lo + (span.hi - span.lo + 1) / 2;
            stack.push_back(Span{mid, span.hi, id});  // popped after the left one
            stack.push_back(Span{span.lo, mid, id});
        }
    }
    return true;
}

bool ShapeWriter::tree(const NShape& s) {
    const NTreeMesh* mesh = s.tree();
    if (!mesh) return false;
    // The faces to store: as they are where they are planar, convex and small enough, else as triangles.
    LayerVector<btVector3> facePoints;
    LayerVector<StoredFace> faces;
    const LayerVector<float>& v = mesh->vertices();
    auto at = [&](std::uint32_t i) { return btVector3(v[3 * i], v[3 * i + 1], v[3 * i + 2]); };
    auto addFace = [&](const btVector3* p, std::uint32_t count, std::int32_t attribute, const btVector3& normal) {
        // The box starts at the first point, so the face must have at least one.
        StoredFace f{static_cast<std::uint32_t>(facePoints.size()), count, attribute, normal, {p[0], p[0]}, {0, 0, 0}};
        for (std::uint32_t i = 0; i < count; ++i) {
            facePoints.push_back(p[i]);
            f.box.lo.setMin(p[i]);
            f.box.hi.setMax(p[i]);
        }
        const btVector3 m(blob::kTreeFaceMargin, blob::kTreeFaceMargin, blob::kTreeFaceMargin);
        f.box.lo -= m;
        f.box.hi += m;
        f.centre = (f.box.lo + f.box.hi) / 2;
        faces.push_back(f);
    };
    LayerVector<btVector3> loop;
    for (const NTreeMesh::Face& f : mesh->faces()) {
        loop.clear();
        for (std::uint32_t i = 0; i < f.count; ++i) loop.push_back(at(f.first + i));
        if (storable(&v[3 * static_cast<std::size_t>(f.first)], f.count, f.normal)) {
            addFace(loop.data(), f.count, f.attribute, btVector3(f.normal[0], f.normal[1], f.normal[2]));
            continue;
        }
        // Cuts the face into a fan around its first point: a quad 0, 1, 2, 3 becomes (0, 1, 2) and
        // (0, 2, 3). Each triangle keeps the face's attribute.
        for (std::uint32_t i = 1; i + 1 < f.count; ++i) {
            const btVector3 tri[3] = {loop[0], loop[i], loop[i + 1]};
            const btVector3 area = (tri[1] - tri[0]).cross(tri[2] - tri[0]);
            // Slivers are dropped, which also keeps normalized() away from a zero vector.
            if (area.length() / 2 < kMinFaceArea) continue;
            addFace(tri, 3, f.attribute, area.normalized());
        }
    }
    // Points: the welded face points, then each distinct normal, then the node boxes' corners.
    LayerVector<float> points;
    PointList list(points);
    LayerVector<std::uint32_t> ids(facePoints.size());
    for (std::size_t i = 0; i < facePoints.size(); ++i) ids[i] = list.add(facePoints[i]);
    LayerVector<std::uint32_t> normalIds(faces.size());
    // Normals share the list with the points, so a normal (0, 0, 1) reuses the index of a vertex
    // at (0, 0, 1).
    for (std::size_t f = 0; f < faces.size(); ++f) normalIds[f] = list.add(faces[f].normal);
    // Index words: one record per face, in order.
    LayerVector<std::uint32_t> index;
    LayerVector<std::uint32_t> recordAt(faces.size());
    LayerVector<btVector3> welded(points.size() / 3);
    for (std::size_t i = 0; i < welded.size(); ++i) welded[i] = btVector3(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const StoredFace& face = faces[f];
        recordAt[f] = static_cast<std::uint32_t>(index.size());
        // A record holds the attribute, the point indices, the normal's index, one neighbour slot
        // per edge and the face size: 2 * count + 3 words, so 9 for a triangle and 11 for a quad.
        index.push_back(static_cast<std::uint32_t>(face.attribute));
        for (std::uint32_t i = 0; i < face.count; ++i) index.push_back(ids[face.first + i]);
        index.push_back(normalIds[f]);
        for (std::uint32_t i = 0; i < face.count; ++i) index.push_back(static_cast<std::uint32_t>(blob::kNoNeighbour));
        index.push_back(static_cast<std::uint32_t>(faceSize(welded, ids, face.first, face.count)));
    }
    // Leaf words keep the record's offset in the bits of this mask. A longer index would spill
    // into the count field, so the write fails instead.
    if (index.size() > blob::kLeafOffsetMask) return false;
    // The hierarchy: halves of the faces split at the median centre along the widest spread of centres.
    struct Node {
        std::uint32_t lo, hi;  // faces [lo, hi) of order
        BoxF box;
        std::uint32_t back, front;
    };
    LayerVector<std::uint32_t> order(faces.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    LayerVector<Node> nodes;
    auto leaf = [&](std::uint32_t f) {
        // Packs the leaf flag, a count and the record offset in one word. The count is one less
        // than the record's length: 8 for a triangle, whose record has 9 words.
        return blob::kLeafBit | (2 * (faces[f].count + 1)) << blob::kLeafCountShift | recordAt[f];
    };
    if (!faces.empty()) {
        // Splitting n faces down to single ones takes n - 1 nodes. A lone face still needs one
        // node, to hold its leaf.
        nodes.reserve(std::max<std::size_t>(1, faces.size() - 1));
        nodes.push_back(Node{0, static_cast<std::uint32_t>(faces.size()), {}, blob::kNoChild, blob::kNoChild});
        // Children are made depth first; boxes are summed once every node exists.
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            const std::uint32_t lo = nodes[k].lo, hi = nodes[k].hi;
            if (hi - lo == 1) {
                // Reached only when the whole mesh is one face, since ranges of one become leaf
                // words in their parent. The front child stays kNoChild.
                nodes[k].back = leaf(order[lo]);
                continue;
            }
            BoxF spread{faces[order[lo]].centre, faces[order[lo]].centre};
            for (std::uint32_t i = lo + 1; i < hi; ++i) spread.add(BoxF{faces[order[i]].centre, faces[order[i]].centre});
            const int axis = (spread.hi - spread.lo).maxAxis();
            // Splits by count and not by position, so faces with identical centres still divide.
            // Five faces become 2 and 3.
            const std::uint32_t mid = lo + (hi - lo) / 2;
            // Reorders only within [lo, hi), so the ranges of parents and siblings keep the same
            // set of faces. The box pass below depends on this.
            std::nth_element(order.begin() + lo, order.begin() + mid, order.begin() + hi,
                             [&](std::uint32_t a, std::uint32_t b) { return faces[a].centre[axis] < faces[b].centre[axis]; });
            const std::uint32_t range[2][2] = {{lo, mid}, {mid, hi}};
            std::uint32_t child[2];
            for (int c = 0; c < 2; ++c) {
                if (range[c][1] - range[c][0] == 1) {
                    child[c] = leaf(order[range[c][0]]);
                } else {
                    child[c] = static_cast<std::uint32_t>(nodes.size());
                    nodes.push_back(Node{range[c][0], range[c][1], {}, blob::kNoChild, blob::kNoChild});
                }
            }
            nodes[k].back = child[0];
            nodes[k].front = child[1];
        }
        for (Node& node : nodes) {
            node.box = faces[order[node.lo]].box;
            for (std::uint32_t i = node.lo + 1; i < node.hi; ++i) node.box.add(faces[order[i]].box);
        }
        const btVector3 m(blob::kTreeRootMargin, blob::kTreeRootMargin, blob::kTreeRootMargin);
        // Only the root gets the extra margin, and it must have it before the corners are added to
        // the points.
        nodes[0].box.lo -= m;
        nodes[0].box.hi += m;
    }
    LayerVector<std::uint32_t> corners(2 * nodes.size());
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        // This still appends to points, so the point count and total size can be taken only after
        // this loop.
        corners[2 * k] = list.add(nodes[k].box.lo);
        corners[2 * k + 1] = list.add(nodes[k].box.hi);
    }
    const std::size_t total = blob::kHeaderSize + blob::kTreeCountsSize + points.size() * 4 + index.size() * 4 +
                              nodes.size() * blob::kTreeNodeSize + blob::kWord;
    // Stops an oversized tree before its bytes are written; total already includes the end marker
    // that shape adds.
    if (total > kMaxBlobBytes) return false;

    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    header(blob::kTree, s.shapeId(), identity);
    const std::uint32_t counts[4] = {static_cast<std::uint32_t>(points.size() / 3), static_cast<std::uint32_t>(index.size()),
                                     static_cast<std::uint32_t>(nodes.size()), static_cast<std::uint32_t>(nodes.size())};
    for (std::uint32_t c : counts) {
        u32(c);
        piece();
    }
    // Without faces there are no points, index words or nodes, so the body ends at its four zero
    // counts and no empty pieces are recorded.
    if (points.empty()) return true;
    for (float p : points) f32(p);
    piece();
    for (std::uint32_t w : index) u32(w);
    piece();
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        u32(corners[2 * k]);
        u32(corners[2 * k + 1]);
        u32(nodes[k].back);
        u32(nodes[k].front);
    }
    piece();
    return true;
}

bool ShapeWriter::shape(const NShape& s) {
    bool ok = false;
    switch (s.kind()) {
        case ShapeKind::Compound: ok = compound(s); break;
        case ShapeKind::Tree: ok = tree(s); break;
        case ShapeKind::ConvexHull: ok = hull(s); break;
        default: ok = primitive(s); break;
    }
    if (!ok) return false;
    // Added after the kind's routine has finished, which keeps the marker out of the signature.
    u32(blob::kEndMarker);
    piece();
    return true;
}

bool ShapeWriter::write(const NShape& s, LayerVector<unsigned char>& out, LayerVector<std::uint32_t>& pieces) {
    out.clear();
    pieces.clear();
    ShapeWriter w(out, pieces);
    // On false, out and pieces may hold part of a blob, so callers must ignore them. The size
    // check covers the blob as a whole, compound children included.
    return w.shape(s) && out.size() <= kMaxBlobBytes;
}

}  // namespace newton

extern "C" {

void NewtonCollisionSerialize(const NewtonWorld*, const NewtonCollision* collision, NewtonSerialize serializeFunction,
                              void* serializeHandle) {
    if (!collision || !serializeFunction) return;
    try {
        newton::LayerVector<unsigned char> blob;
        newton::LayerVector<std::uint32_t> pieces;
        // A shape that cannot be stored ends the call silently: the callback is not invoked and no
        // error is reported.
        if (!newton::ShapeWriter::write(*newton::NShape::from(collision), blob, pieces)) return;
        std::size_t at = 0;
        // The piece sizes add up to the blob's length, so at walks it from front to back without
        // gaps.
        for (std::uint32_t size : pieces) {
            serializeFunction(serializeHandle, blob.data() + at, static_cast<int>(size));
            at += size;
        }
    } catch (const std::bad_alloc&) {
    }
}

}  // extern "C"
