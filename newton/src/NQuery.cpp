// Ray and convex casts through a world.
//
// The broadphase first gathers the bodies whose boxes the sweep passes through, nearest first; the narrow
// phase then runs one body at a time until the nearest hit so far lies before the next body's box. Boxes
// and tree triangles are met by exact sweeps, other shapes by Bullet's queries. The caller's callbacks run
// between bodies, never inside a Bullet traversal, so a callback may create and destroy bodies: a destroyed
// body is skipped from then on and goes when the cast ends.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "BoxSweep.h"
#include "ConvexRay.h"
#include "Matrix.h"
#include "NBody.h"
#include "NShape.h"
#include "NTreeMesh.h"
#include "NWorld.h"

static_assert(offsetof(NewtonWorldConvexCastReturnInfo, m_normal) == 16);
static_assert(offsetof(NewtonWorldConvexCastReturnInfo, m_normalOnHitPoint) == 32);
static_assert(offsetof(NewtonWorldConvexCastReturnInfo, m_penetration) == 48);
static_assert(offsetof(NewtonWorldConvexCastReturnInfo, m_contactID) == 52);
static_assert(offsetof(NewtonWorldConvexCastReturnInfo, m_hitBody) == 56);
static_assert(sizeof(NewtonWorldConvexCastReturnInfo) == 56 + sizeof(void*));

namespace newton {
namespace {

// A convex cast counts contacts up to this far apart (m) as touching at the time of impact; bodies met within
// this distance of the earliest impact along the sweep share it.
constexpr btScalar kCastContactTolerance = btScalar(0.005);

// Holds the world busy while a cast calls back into the caller, also when Bullet throws std::bad_alloc.
class CallbackSpan {
public:
    explicit CallbackSpan(NWorld* world) : m_world(world) { m_world->enterCallbacks(); }
    ~CallbackSpan() { m_world->leaveCallbacks(); }
    CallbackSpan(const CallbackSpan&) = delete;
    CallbackSpan& operator=(const CallbackSpan&) = delete;

private:
    NWorld* m_world;
};

// The body behind a broadphase proxy, when it may be met by a cast.
NBody* castableBody(const btBroadphaseProxy* proxy) {
    const btCollisionObject* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!o || o->getInternalType() != btCollisionObject::CO_RIGID_BODY) return nullptr;
    NBody* b = NBody::from(o);
    return b && !b->destroyed() && !b->outOfWorld() ? b : nullptr;
}

// Fraction of the segment from -> to at which it enters the box, or a value above 1 when it misses it.
btScalar segmentEntersBox(const btVector3& from, const btVector3& to, const btVector3& lo, const btVector3& hi) {
    btScalar enter = 0, leave = 1;
    for (int i = 0; i < 3; ++i) {
        const btScalar d = to[i] - from[i];
        if (d == 0) {
            if (from[i] < lo[i] || from[i] > hi[i]) return 2;
            continue;
        }
        btScalar t0 = (lo[i] - from[i]) / d, t1 = (hi[i] - from[i]) / d;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return 2;
    }
    return enter;
}

// The collision id of the part of a body's collision that a query met: a tree's face attribute, a compound
// child's id, or the collision's own id. index is Bullet's child or triangle index (-1: none).
int collisionIdOf(const NShape* shape, int index) {
    switch (shape->kind()) {
    case ShapeKind::Tree:
        return shape->tree() ? shape->tree()->triangleAttribute(index) : shape->shapeId();
    case ShapeKind::Compound: {
        const LayerVector<NShape*>& children = shape->children();
        const std::size_t i = index < 0 ? 0 : static_cast<std::size_t>(index);
        return i < children.size() ? children[i]->shapeId() : shape->shapeId();
    }
    default:
        return shape->shapeId();
    }
}

// ---- the bodies along a sweep ----

struct Candidate {
    NBody* body;
    btScalar enter;     // fraction at which the sweep enters the body's box
    std::size_t order;  // place in the broadphase's own order
};

// Gathers the bodies whose boxes a box of extents [lo, hi] about a point swept from -> to passes through (a
// ray when both are zero).
struct SweepGather : btBroadphaseRayCallback {
    LayerVector<Candidate>* out = nullptr;
    btVector3 from, to, lo, hi;
    bool process(const btBroadphaseProxy* proxy) override {
        if (NBody* b = castableBody(proxy)) {
            const btScalar enter = segmentEntersBox(from, to, proxy->m_aabbMin - hi, proxy->m_aabbMax - lo);
            if (enter <= 1) out->push_back(Candidate{b, enter, out->size()});
        }
        return true;
    }
};

struct StillGather : btBroadphaseAabbCallback {
    SweepGather* sweep = nullptr;
    bool process(const btBroadphaseProxy* proxy) override { return sweep->process(proxy); }
};

// The bodies along the sweep, nearest box first.
void gatherAlong(NWorld* world, const btVector3& from, const btVector3& to, const btVector3& lo, const btVector3& hi,
                 LayerVector<Candidate>& out) {
    SweepGather gather;
    gather.out = &out;
    gather.from = from;
    gather.to = to;
    gather.lo = lo;
    gather.hi = hi;
    btVector3 dir = to - from;
    gather.m_lambda_max = dir.length();
    if (gather.m_lambda_max > 0) {
        dir /= gather.m_lambda_max;
        for (int i = 0; i < 3; ++i) {
            gather.m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            gather.m_signs[i] = gather.m_rayDirectionInverse[i] < 0;
        }
        world->broadphase()->rayTest(from, to, gather, lo, hi);
    } else {
        StillGather still;
        still.sweep = &gather;
        world->broadphase()->aabbTest(from + lo, from + hi, still);
    }
    // Nearest boxes first: once a hit clips the sweep, the boxes beyond it need no test.
    std::stable_sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) { return a.enter < b.enter; });
}

// The parts of a body's Bullet shape: its compound's children, or the shape itself (index -1).
template <class Visit>
void forEachPart(btRigidBody* rigid, Visit visit) {
    const btCollisionShape* shape = rigid->getCollisionShape();
    const btTransform& at = rigid->getWorldTransform();
    if (shape->isCompound()) {
        const btCompoundShape* compound = static_cast<const btCompoundShape*>(shape);
        for (int i = 0; i < compound->getNumChildShapes(); ++i)
            if (!visit(compound->getChildShape(i), at * compound->getChildTransform(i), i)) return;
    } else {
        visit(shape, at, -1);
    }
}

// ---- ray cast ----

// The nearest hit of one body below the starting limit.
struct NearestRayHit : btCollisionWorld::RayResultCallback {
    btVector3 normal{0, 0, 0};
    int index = -1;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return r.m_hitFraction;
    }
};

// A ray's nearest hit on one body before limit: fraction, world normal (zero when the ray starts inside a
// solid part) and Bullet's child or triangle index.
struct RayHit {
    btScalar fraction;
    btVector3 normal{0, 0, 0};
    int index = -1;
};

// A box part met exactly; false when the ray misses it before hit.fraction.
bool rayAgainstBox(const btVector3& from, const btVector3& to, const btBoxShape* box, const btTransform& at, int index,
                   RayHit& hit) {
    const btVector3 half = box->getHalfExtentsWithMargin();
    const btVector3 a = at.invXform(from), b = at.invXform(to);
    if (std::fabs(a.x()) < half.x() && std::fabs(a.y()) < half.y() && std::fabs(a.z()) < half.z()) {
        hit.fraction = 0;
        hit.normal.setZero();
        hit.index = index;
        return true;
    }
    // Outside: the ray enters where it has passed the last of the three slabs' near planes.
    btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        const btScalar d = b[i] - a[i];
        if (d == 0) {
            if (a[i] < -half[i] || a[i] > half[i]) return false;
            continue;
        }
        btScalar t0 = (-half[i] - a[i]) / d, t1 = (half[i] - a[i]) / d;
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) {
            enter = t0;
            axis = i;
        }
        leave = std::min(leave, t1);
    }
    if (axis < 0 || enter > leave || enter < 0 || !(enter < hit.fraction)) return false;
    btVector3 n(0, 0, 0);
    n[axis] = b[axis] > a[axis] ? -1 : 1;
    hit.fraction = enter;
    hit.normal = at.getBasis() * n;
    hit.index = index;
    return true;
}

// Whether a ray starting at p begins inside a solid part of the body.
bool startsInside(const btVector3& p, const btCollisionShape* shape, const btTransform& at) {
    if (!shape->isConvex()) return false;
    btVector3 lo, hi;
    shape->getAabb(at, lo, hi);
    if (p.x() < lo.x() || p.y() < lo.y() || p.z() < lo.z() || p.x() > hi.x() || p.y() > hi.y() || p.z() > hi.z())
        return false;
    btGjkEpaSolver2::sResults r;
    return btGjkEpaSolver2::SignedDistance(p, 0, static_cast<const btConvexShape*>(shape), at, r) < 0;
}

// The layer's collision behind one part of a body's Bullet shape, when the layer meets rays on it itself: a
// convex primitive or hull (a compound's child by index), or the tree whose mesh the part is.
const NShape* layerPart(const NShape* shape, const btCollisionShape* part, int index) {
    if (shape->tree()) return part == shape->tree()->shape() ? shape : nullptr;
    const NShape* own = shape;
    if (shape->kind() == ShapeKind::Compound) {
        if (index < 0 || static_cast<std::size_t>(index) >= shape->children().size()) return nullptr;
        own = shape->children()[static_cast<std::size_t>(index)];
    }
    return own->isConvex() && own->pieces().size() == 1 && own->pieces()[0].core == part ? own : nullptr;
}

// The ray's nearest hit on one body before hit.fraction; false when there is none.
bool rayAgainstBody(const btVector3& from, const btVector3& to, NBody* body, RayHit& hit) {
    btRigidBody* rigid = body->rigid();
    const btTransform fromT(btMatrix3x3::getIdentity(), from), toT(btMatrix3x3::getIdentity(), to);
    bool met = false;
    forEachPart(rigid, [&](const btCollisionShape* part, const btTransform& at, int index) {
        if (part->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            met |= rayAgainstBox(from, to, static_cast<const btBoxShape*>(part), at, index, hit);
        } else if (startsInside(from, part, at)) {
            hit.fraction = 0;
            hit.normal.setZero();
            hit.index = index;
            met = true;
        } else if (const NShape* own = layerPart(body->shape(), part, index)) {
            // The layer's own parts are met as the library meets them: convex ones in closed form, tree faces
            // from the front only, against the plane of each face's stored normal.
            btScalar fraction = hit.fraction;
            btVector3 normal(0, 0, 0);
            int partIndex = index;
            if (own->tree()) {
                NTreeMesh::RayHit face;
                if (own->tree()->rayCast(at.invXform(from), at.invXform(to), hit.fraction, face)) {
                    fraction = face.fraction;
                    normal = at.getBasis() * face.normal;
                    partIndex = face.triangle;
                }
            } else {
                convexRayCast(*own, at, from, to, hit.fraction, fraction, normal);
            }
            if (fraction < hit.fraction) {
                hit.fraction = fraction;
                hit.normal = normal;
                hit.index = partIndex;
                met = true;
            }
        } else {
            // Bullet's query for the other shapes; tree faces are met from the front only.
            NearestRayHit bullet;
            bullet.m_closestHitFraction = hit.fraction;
            bullet.m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;
            btCollisionWorld::rayTestSingle(fromT, toT, rigid, part, at, bullet);
            if (bullet.hasHit() && bullet.m_closestHitFraction < hit.fraction) {
                hit.fraction = bullet.m_closestHitFraction;
                hit.normal = bullet.normal;
                hit.index = part->isConvex() ? index : bullet.index;
                met = true;
            }
        }
        return hit.fraction > 0;
    });
    return met;
}

void rayCast(NWorld* world, const btVector3& from, const btVector3& to, NewtonWorldRayFilterCallback filter,
             void* userData, NewtonWorldRayPrefilterCallback prefilter) {
    LayerVector<Candidate> candidates;
    const btVector3 zero(0, 0, 0);
    gatherAlong(world, from, to, zero, zero, candidates);

    btScalar limit = 1;
    CallbackSpan span(world);
    for (const Candidate& c : candidates) {
        if (!(limit > 0)) break;
        if (c.enter >= limit) break;
        NBody* b = c.body;
        if (b->destroyed() || b->outOfWorld()) continue;
        if (prefilter && !prefilter(b, b->shape(), userData)) continue;
        if (b->destroyed()) continue;
        RayHit hit;
        hit.fraction = limit;
        if (!rayAgainstBody(from, to, b, hit)) continue;
        btVector3 n = hit.normal;
        if (n.length2() > 0) n.normalize();
        float normal[3];
        store3(n, normal);
        const int id = collisionIdOf(b->shape(), hit.index);
        const btScalar next = filter(b, normal, id, userData, hit.fraction);
        // A value that is not a number leaves the limit where it was.
        if (next == next) limit = std::min(btScalar(1), next);
    }
}

// ---- convex cast ----

struct Contact {
    NBody* body;
    btVector3 point;   // on the body's surface
    btVector3 normal;  // from the body towards the cast shape
    btScalar distance; // negative while the shapes overlap
    int id;
    int part;          // Bullet's child or triangle index on the body
};

// Contact points between the cast shape and one body.
struct ContactGather : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* cast = nullptr;
    NBody* body = nullptr;
    LayerVector<Contact>* out = nullptr;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper*, int, int index1) override {
        // Bullet's normal points from its second object to its first.
        const bool castFirst = w0->getCollisionObject() == cast;
        Contact c;
        c.body = body;
        c.point = castFirst ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA();
        c.normal = castFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        if (c.normal.length2() > 0) c.normal.normalize();
        c.distance = cp.getDistance();
        c.part = castFirst ? index1 : index0;
        c.id = collisionIdOf(body->shape(), c.part);
        if (std::isfinite(c.distance) && std::isfinite(c.point.x()) && std::isfinite(c.point.y()) &&
            std::isfinite(c.point.z()))
            out->push_back(c);
        return 0;
    }
};

// The earliest fraction at which a convex piece swept from -> to touches a body.
struct EarliestHit : btCollisionWorld::ConvexResultCallback {
    btVector3 point{0, 0, 0}, normal{0, 0, 0};
    int index = -1;
    bool hit = false;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        m_closestHitFraction = r.m_hitFraction;
        hit = true;
        point = r.m_hitPointLocal;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return r.m_hitFraction;
    }
};

// The earliest exact sweep of the cast's boxes against one body's boxes and tree triangles.
struct ExactHit {
    SweepHit sweep;
    btVector3 point{0, 0, 0};  // the cast box's point nearest the body there
    int index = -1;
    bool hit = false;
};

// Sweeps one box against a tree's triangles along its path; the tree's frame is at.
struct TriangleSweep : btTriangleCallback {
    MovingBox box;  // in the tree's frame
    btScalar limit;
    SweepHit best;
    int index = -1;
    void processTriangle(btVector3* triangle, int, int triangleIndex) override {
        SweepHit h;
        if (!sweepBoxAgainstTriangle(box, triangle, limit, h)) return;
        if (index >= 0 && !(h.t < best.t)) return;
        best = h;
        index = triangleIndex;
        limit = h.t;
    }
};

// The point of a box that lies furthest along -normal (its centre when normal is zero).
btVector3 supportTowards(const MovingBox& box, btScalar t, const btVector3& normal) {
    const btVector3 local = box.basis.transpose() * -normal;
    btVector3 corner(0, 0, 0);
    for (int i = 0; i < 3; ++i) corner[i] = local[i] > 0 ? box.half[i] : local[i] < 0 ? -box.half[i] : 0;
    return box.centre + box.motion * t + box.basis * corner;
}

class ConvexCaster {
public:
    ConvexCaster(NWorld* world, const NShape* shape, const btTransform& start, const btVector3& target)
        : m_world(world), m_shape(shape), m_start(start), m_end(start.getBasis(), target) {}
    ~ConvexCaster() { delete m_compound; }
    ConvexCaster(const ConvexCaster&) = delete;
    ConvexCaster& operator=(const ConvexCaster&) = delete;

    // Casts; the contacts at the earliest impact go to out. Returns the fraction of the impact (1: none).
    btScalar cast(void* userData, NewtonWorldRayPrefilterCallback prefilter, LayerVector<Contact>& out);

private:
    btTransform at(btScalar t) const {
        return btTransform(m_start.getBasis(), m_start.getOrigin().lerp(m_end.getOrigin(), t));
    }
    // The fraction at which the shape first meets the body, with the contacts there; no contacts when it
    // meets the body later than limit or not at all.
    btScalar castAgainst(NBody* body, btScalar limit, LayerVector<Contact>& contacts);
    // Bullet's sweep, for shapes the exact sweeps do not cover.
    btScalar castByBullet(NBody* body, LayerVector<Contact>& contacts);
    // False when the body has a part other than boxes and trees.
    bool sweepExactly(NBody* body, btScalar limit, ExactHit& hit) const;
    void contactsAt(NBody* body, btScalar t, btScalar tolerance, LayerVector<Contact>& contacts);

    NWorld* m_world;
    const NShape* m_shape;
    btTransform m_start, m_end;
    btCompoundShape* m_compound = nullptr;  // the shape's pieces, when it has more than one or an offset
    btCollisionObject m_object;             // the cast shape, placed where a query wants it
    LayerVector<MovingBox> m_boxes;         // the shape's pieces when every one is a box, in the world
};

void ConvexCaster::contactsAt(NBody* body, btScalar t, btScalar tolerance, LayerVector<Contact>& contacts) {
    m_object.setWorldTransform(at(t));
    ContactGather gather;
    gather.cast = &m_object;
    gather.body = body;
    gather.out = &contacts;
    gather.m_closestDistanceThreshold = tolerance;
    m_world->dynamics()->contactPairTest(&m_object, body->rigid(), gather);
}

bool ConvexCaster::sweepExactly(NBody* body, btScalar limit, ExactHit& hit) const {
    bool exact = true;
    forEachPart(body->rigid(), [&](const btCollisionShape* part, const btTransform& at, int index) {
        if (part->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            const btVector3 half = static_cast<const btBoxShape*>(part)->getHalfExtentsWithMargin();
            for (const MovingBox& box : m_boxes) {
                SweepHit h;
                if (!sweepBoxAgainstBox(box, at.getBasis(), at.getOrigin(), half, limit, h)) continue;
                if (hit.hit && !(h.t < hit.sweep.t)) continue;
                hit.sweep = h;
                hit.point = supportTowards(box, h.t, h.normal);
                hit.index = index;
                hit.hit = true;
                limit = h.t;
            }
        } else if (part->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
            btBvhTriangleMeshShape* tree = const_cast<btBvhTriangleMeshShape*>(
                static_cast<const btBvhTriangleMeshShape*>(part));
            const btMatrix3x3 toLocal = at.getBasis().transpose();
            for (const MovingBox& box : m_boxes) {
                TriangleSweep sweep;
                sweep.box = MovingBox{at.invXform(box.centre), toLocal * box.motion, toLocal * box.basis, box.half};
                sweep.limit = limit;
                btVector3 reach(0, 0, 0);
                for (int i = 0; i < 3; ++i)
                    reach[i] = sweep.box.basis[i].absolute().dot(box.half) + kCastContactTolerance;
                tree->performConvexcast(&sweep, sweep.box.centre, sweep.box.centre + sweep.box.motion, -reach, reach);
                if (sweep.index < 0 || (hit.hit && !(sweep.best.t < hit.sweep.t))) continue;
                hit.sweep.t = sweep.best.t;
                hit.sweep.normal = at.getBasis() * sweep.best.normal;
                hit.point = supportTowards(box, hit.sweep.t, hit.sweep.normal);
                hit.index = sweep.index;
                hit.hit = true;
                limit = hit.sweep.t;
            }
        } else {
            exact = false;
        }
        return exact;
    });
    return exact;
}

btScalar ConvexCaster::castByBullet(NBody* body, LayerVector<Contact>& contacts) {
    // Overlapping (or just touching) at the start: the impact is at once.
    contactsAt(body, 0, 0, contacts);
    if (!contacts.empty()) return 0;
    if (m_start.getOrigin() == m_end.getOrigin()) return 1;

    btRigidBody* rigid = body->rigid();
    EarliestHit hit;
    for (const NShape::Piece& p : m_shape->pieces()) {
        const btConvexShape* core = static_cast<const btConvexShape*>(p.core);
        btCollisionWorld::objectQuerySingle(core, m_start * p.local, m_end * p.local, rigid,
                                            rigid->getCollisionShape(), rigid->getWorldTransform(), hit, 0);
    }
    if (!hit.hit) return 1;
    const btScalar t = hit.m_closestHitFraction;
    contactsAt(body, t, kCastContactTolerance, contacts);
    if (contacts.empty()) {
        // The sweep met the body but the contact query found no point there: keep the sweep's own.
        Contact c;
        c.body = body;
        c.point = hit.point;
        c.normal = hit.normal.length2() > 0 ? hit.normal.normalized() : hit.normal;
        c.distance = 0;
        c.part = hit.index;
        c.id = collisionIdOf(body->shape(), hit.index);
        contacts.push_back(c);
    }
    return t;
}

btScalar ConvexCaster::castAgainst(NBody* body, btScalar limit, LayerVector<Contact>& contacts) {
    ExactHit hit;
    if (m_boxes.empty() || !sweepExactly(body, limit, hit)) return castByBullet(body, contacts);
    if (!hit.hit) return 1;
    const btScalar t = hit.sweep.t;
    // Overlapping (or just touching) at the start: the contacts there, with their depths.
    if (t == 0) contactsAt(body, 0, 0, contacts);
    if (contacts.empty()) contactsAt(body, t, kCastContactTolerance, contacts);
    if (contacts.empty()) {
        // The contact query found no point where the sweep met the body: keep the sweep's own.
        Contact c;
        c.body = body;
        c.point = hit.point;
        c.normal = hit.sweep.normal;
        c.distance = 0;
        c.part = hit.index;
        c.id = collisionIdOf(body->shape(), hit.index);
        contacts.push_back(c);
    }
    // On the part the sweep met, the sweep's normal holds: Bullet's query rounds the edges of boxes.
    if (hit.sweep.normal.length2() > 0)
        for (Contact& c : contacts)
            if (c.part == hit.index) c.normal = hit.sweep.normal;
    return t;
}

btScalar ConvexCaster::cast(void* userData, NewtonWorldRayPrefilterCallback prefilter, LayerVector<Contact>& out) {
    const LayerVector<NShape::Piece>& pieces = m_shape->pieces();
    if (pieces.size() == 1 && pieces[0].local == btTransform::getIdentity()) {
        m_object.setCollisionShape(pieces[0].core);
    } else {
        m_compound = new btCompoundShape(false, static_cast<int>(pieces.size()));
        for (const NShape::Piece& p : pieces) m_compound->addChildShape(p.local, p.core);
        m_object.setCollisionShape(m_compound);
    }
    const btVector3 motion = m_end.getOrigin() - m_start.getOrigin();
    for (const NShape::Piece& p : pieces) {
        if (p.core->getShapeType() != BOX_SHAPE_PROXYTYPE) {
            m_boxes.clear();
            break;
        }
        const btTransform placed = m_start * p.local;
        m_boxes.push_back(MovingBox{placed.getOrigin(), motion, placed.getBasis(),
                                    static_cast<const btBoxShape*>(p.core)->getHalfExtentsWithMargin()});
    }

    // The shape's box about its start, grown by the distance at which contacts count.
    btVector3 lo, hi;
    m_object.getCollisionShape()->getAabb(m_start, lo, hi);
    const btVector3 pad(kCastContactTolerance, kCastContactTolerance, kCastContactTolerance);
    LayerVector<Candidate> candidates;
    gatherAlong(m_world, m_start.getOrigin(), m_end.getOrigin(), lo - pad - m_start.getOrigin(),
                hi + pad - m_start.getOrigin(), candidates);

    const btScalar length = motion.length();
    const btScalar sameTime = length > 0 ? kCastContactTolerance / length : 0;
    struct Met {
        std::size_t order;
        btScalar t;
        std::size_t first, count;  // its contacts in all
    };
    LayerVector<Met> met;
    LayerVector<Contact> all, contacts;
    btScalar earliest = 1;
    CallbackSpan span(m_world);
    for (const Candidate& c : candidates) {
        if (c.enter > earliest + sameTime) break;
        NBody* b = c.body;
        if (b->destroyed() || b->outOfWorld()) continue;
        if (prefilter && !prefilter(b, b->shape(), userData)) continue;
        if (b->destroyed()) continue;
        contacts.clear();
        const btScalar t = castAgainst(b, earliest + sameTime, contacts);
        if (contacts.empty() || t > earliest + sameTime) continue;
        earliest = std::min(earliest, t);
        met.push_back(Met{c.order, t, all.size(), contacts.size()});
        all.insert(all.end(), contacts.begin(), contacts.end());
    }
    // The bodies met at the earliest impact, in the broadphase's order. A body destroyed by a later
    // prefilter goes when the span ends: it is not reported.
    std::sort(met.begin(), met.end(), [](const Met& a, const Met& b) { return a.order < b.order; });
    for (const Met& m : met) {
        if (m.t > earliest + sameTime) continue;
        for (std::size_t i = m.first; i < m.first + m.count; ++i)
            if (!all[i].body->destroyed()) out.push_back(all[i]);
    }
    return out.empty() ? 1 : earliest;
}

}  // namespace
}  // namespace newton

using newton::NBody;
using newton::NShape;
using newton::NWorld;

extern "C" {

void NewtonWorldRayCast(const NewtonWorld* world, const dFloat* p0, const dFloat* p1,
                        NewtonWorldRayFilterCallback filter, void* userData,
                        NewtonWorldRayPrefilterCallback prefilter) {
    if (!world || !p0 || !p1 || !filter || !newton::finite3(p0) || !newton::finite3(p1)) return;
    const btVector3 from = newton::vec3(p0), to = newton::vec3(p1);
    // A segment of no length crosses no surface; a layer short of memory casts nothing.
    if (from == to || !newton::memoryReady()) return;
    try {
        newton::rayCast(NWorld::from(world), from, to, filter, userData, prefilter);
    } catch (const std::bad_alloc&) {
    }
}

int NewtonWorldConvexCast(const NewtonWorld* world, const dFloat* matrix, const dFloat* target,
                          const NewtonCollision* shape, dFloat* hitParam, void* userData,
                          NewtonWorldRayPrefilterCallback prefilter, NewtonWorldConvexCastReturnInfo* info,
                          int maxContactsCount, int threadIndex) {
    (void)threadIndex;
    if (hitParam) *hitParam = 1;
    btTransform start;
    if (!world || !matrix || !target || !shape || !info || maxContactsCount <= 0 || !newton::finite3(target) ||
        !newton::readMatrix(matrix, start))
        return 0;
    const NShape* s = NShape::from(shape);
    if (s->kind() == newton::ShapeKind::Tree || s->pieces().empty() || !newton::memoryReady()) return 0;
    try {
        newton::LayerVector<newton::Contact> contacts;
        newton::ConvexCaster caster(NWorld::from(world), s, start, newton::vec3(target));
        const btScalar t = caster.cast(userData, prefilter, contacts);
        const int n = std::min(maxContactsCount, static_cast<int>(contacts.size()));
        for (int i = 0; i < n; ++i) {
            const newton::Contact& c = contacts[static_cast<std::size_t>(i)];
            NewtonWorldConvexCastReturnInfo& r = info[i];
            newton::store3(c.point, r.m_point);
            r.m_point[3] = 1;
            newton::store3(c.normal, r.m_normal);
            r.m_normal[3] = 0;
            newton::store3(c.normal, r.m_normalOnHitPoint);
            r.m_normalOnHitPoint[3] = 0;
            r.m_penetration = c.distance < 0 ? -c.distance : 0;
            r.m_contactID = c.id;
            r.m_hitBody = c.body;
        }
        if (hitParam && n > 0) *hitParam = t;
        return n;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

}  // extern "C"
