// Ray and convex casts through a world.
//
// The broadphase first gathers the bodies a cast may meet; Bullet's narrow-phase queries then run one body at
// a time, and the caller's callbacks run between them, never inside a Bullet traversal. So a callback may
// create and destroy bodies: a destroyed body is skipped from then on and goes when the cast ends.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>

#include <btBulletDynamicsCommon.h>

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

// ---- ray cast ----

struct RayCandidate {
    NBody* body;
    btScalar enter;  // fraction at which the ray enters the body's box
};

struct RayGather : btBroadphaseRayCallback {
    LayerVector<RayCandidate>* out = nullptr;
    btVector3 from, to;
    bool process(const btBroadphaseProxy* proxy) override {
        if (NBody* b = castableBody(proxy)) {
            const btScalar enter = segmentEntersBox(from, to, proxy->m_aabbMin, proxy->m_aabbMax);
            if (enter <= 1) out->push_back(RayCandidate{b, enter});
        }
        return true;
    }
};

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

void rayCast(NWorld* world, const btVector3& from, const btVector3& to, NewtonWorldRayFilterCallback filter,
             void* userData, NewtonWorldRayPrefilterCallback prefilter) {
    LayerVector<RayCandidate> candidates;
    RayGather gather;
    gather.out = &candidates;
    gather.from = from;
    gather.to = to;
    btVector3 dir = to - from;
    gather.m_lambda_max = dir.length();
    dir /= gather.m_lambda_max;
    for (int i = 0; i < 3; ++i) {
        gather.m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
        gather.m_signs[i] = gather.m_rayDirectionInverse[i] < 0;
    }
    world->broadphase()->rayTest(from, to, gather);
    // Nearest boxes first: once a hit clips the ray, the boxes beyond it need no test.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const RayCandidate& a, const RayCandidate& b) { return a.enter < b.enter; });

    const btTransform fromT(btMatrix3x3::getIdentity(), from), toT(btMatrix3x3::getIdentity(), to);
    btScalar limit = 1;
    CallbackSpan span(world);
    for (const RayCandidate& c : candidates) {
        if (!(limit > 0)) break;
        if (c.enter >= limit) break;
        NBody* b = c.body;
        if (b->destroyed() || b->outOfWorld()) continue;
        if (prefilter && !prefilter(b, b->shape(), userData)) continue;
        if (b->destroyed()) continue;
        NearestRayHit hit;
        hit.m_closestHitFraction = limit;
        btRigidBody* rigid = b->rigid();
        btCollisionWorld::rayTestSingle(fromT, toT, rigid, rigid->getCollisionShape(), rigid->getWorldTransform(),
                                        hit);
        if (!hit.hasHit()) continue;
        btVector3 n = hit.normal;
        if (n.length2() > 0) n.normalize();
        float normal[3];
        store3(n, normal);
        const int id = collisionIdOf(b->shape(), hit.index);
        const btScalar next = filter(b, normal, id, userData, hit.m_closestHitFraction);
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
};

struct BoxGather : btBroadphaseAabbCallback {
    LayerVector<NBody*>* out = nullptr;
    bool process(const btBroadphaseProxy* proxy) override {
        if (NBody* b = castableBody(proxy)) out->push_back(b);
        return true;
    }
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
        c.id = collisionIdOf(body->shape(), castFirst ? index1 : index0);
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
    void sweptBox(btVector3& lo, btVector3& hi) const;
    // The fraction (1: none) at which the shape first meets the body, with the contacts there.
    btScalar castAgainst(NBody* body, LayerVector<Contact>& contacts);
    void contactsAt(NBody* body, btScalar t, btScalar tolerance, LayerVector<Contact>& contacts);

    NWorld* m_world;
    const NShape* m_shape;
    btTransform m_start, m_end;
    btCompoundShape* m_compound = nullptr;  // the shape's pieces, when it has more than one or an offset
    btCollisionObject m_object;             // the cast shape, placed where a query wants it
};

void ConvexCaster::sweptBox(btVector3& lo, btVector3& hi) const {
    btVector3 a0, a1, b0, b1;
    const btCollisionShape* s = m_object.getCollisionShape();
    s->getAabb(m_start, a0, a1);
    s->getAabb(m_end, b0, b1);
    lo = a0;
    lo.setMin(b0);
    hi = a1;
    hi.setMax(b1);
    const btVector3 pad(kCastContactTolerance, kCastContactTolerance, kCastContactTolerance);
    lo -= pad;
    hi += pad;
}

void ConvexCaster::contactsAt(NBody* body, btScalar t, btScalar tolerance, LayerVector<Contact>& contacts) {
    m_object.setWorldTransform(at(t));
    ContactGather gather;
    gather.cast = &m_object;
    gather.body = body;
    gather.out = &contacts;
    gather.m_closestDistanceThreshold = tolerance;
    m_world->dynamics()->contactPairTest(&m_object, body->rigid(), gather);
}

btScalar ConvexCaster::castAgainst(NBody* body, LayerVector<Contact>& contacts) {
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
        c.id = collisionIdOf(body->shape(), hit.index);
        contacts.push_back(c);
    }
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

    LayerVector<NBody*> candidates;
    BoxGather gather;
    gather.out = &candidates;
    btVector3 lo, hi;
    sweptBox(lo, hi);
    m_world->broadphase()->aabbTest(lo, hi, gather);

    const btScalar length = (m_end.getOrigin() - m_start.getOrigin()).length();
    const btScalar sameTime = length > 0 ? kCastContactTolerance / length : 0;
    btScalar earliest = 1;
    LayerVector<Contact> contacts;
    CallbackSpan span(m_world);
    for (NBody* b : candidates) {
        if (b->destroyed() || b->outOfWorld()) continue;
        if (prefilter && !prefilter(b, b->shape(), userData)) continue;
        if (b->destroyed()) continue;
        contacts.clear();
        const btScalar t = castAgainst(b, contacts);
        if (contacts.empty() || t > earliest + sameTime) continue;
        if (t < earliest - sameTime) out.clear();
        earliest = std::min(earliest, t);
        out.insert(out.end(), contacts.begin(), contacts.end());
    }
    // A body destroyed by a later prefilter goes when the span ends: it is not reported.
    out.erase(std::remove_if(out.begin(), out.end(), [](const Contact& c) { return c.body->destroyed(); }),
              out.end());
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
    // A segment of no length crosses no surface.
    if (from == to) return;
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
    if (s->kind() == newton::ShapeKind::Tree || s->pieces().empty()) return 0;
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
