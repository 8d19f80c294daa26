#include "NMaterialTable.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include "NBody.h"
#include "NContactJoint.h"
#include "NDispatcher.h"
#include "NWorld.h"

namespace newton {
namespace {

btScalar clamp(btScalar v, btScalar lo, btScalar hi) { return std::min(hi, std::max(lo, v)); }

// Takes every contact point out of the pair's manifolds, so nothing stale pushes the bodies apart.
void clearPairContacts(btBroadphasePair& pair) {
    if (!pair.m_algorithm) return;
    btManifoldArray manifolds;
    pair.m_algorithm->getAllContactManifolds(manifolds);
    for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
}

// Whether a body moves slowly enough for its contacts to resist its rolling.
bool isResting(const btRigidBody& body) {
    return body.getLinearVelocity().length2() < kRestingSpeed * kRestingSpeed &&
           body.getAngularVelocity().length2() < kRestingSpin * kRestingSpin;
}

// Gives every point of the pair the pair's elasticity and, by how fast it slides, its static or kinetic
// friction. A point whose bodies are parting starts from none of its impulses of the last sub-step: the
// solver would take the warm-started push back only over its passes, and the friction it lets the point
// carry meanwhile stays (friction is not revisited at a point without load), spinning a body that bounces
// off a face.
// manifolds: working storage.
void applyPairMaterial(btBroadphasePair& pair, const NMaterialPair& material, btManifoldArray& manifolds) {
    if (!pair.m_algorithm) return;
    manifolds.resize(0);
    pair.m_algorithm->getAllContactManifolds(manifolds);
    for (int i = 0; i < manifolds.size(); ++i) {
        btPersistentManifold* m = manifolds[i];
        const btRigidBody* a = btRigidBody::upcast(m->getBody0());
        const btRigidBody* b = btRigidBody::upcast(m->getBody1());
        // The solver gives a point with rolling friction three rows of its own, about the normal and the two
        // axes across it: only round bodies get them.
        const NBody* b0 = NBody::from(m->getBody0());
        const NBody* b1 = NBody::from(m->getBody1());
        const bool rolls = (b0->isRound() || b1->isRound()) && (!a || isResting(*a)) && (!b || isResting(*b));
        for (int j = 0; j < m->getNumContacts(); ++j) {
            btManifoldPoint& p = m->getContactPoint(j);
            p.m_combinedRestitution = material.elasticity;
            btScalar friction = material.staticFriction;
            if (a && b) {
                const btVector3 va = a->getVelocityInLocalPoint(p.getPositionWorldOnA() - a->getCenterOfMassPosition());
                const btVector3 vb = b->getVelocityInLocalPoint(p.getPositionWorldOnB() - b->getCenterOfMassPosition());
                btVector3 rel = va - vb;
                const btScalar parting = rel.dot(p.m_normalWorldOnB);
                if (parting > kPartingSpeed) {
                    p.m_appliedImpulse = 0;
                    p.m_appliedImpulseLateral1 = 0;
                    p.m_appliedImpulseLateral2 = 0;
                }
                // The solver's first tangent follows the slip, so the slip along it is the whole slip.
                rel -= p.m_normalWorldOnB * parting;
                if (material.staticFriction > 0 && rel.length2() > kSlidingSpeed * kSlidingSpeed)
                    friction = material.kineticFriction;
            }
            p.m_combinedFriction = friction;
            p.m_combinedRollingFriction = rolls ? kRestingRollingFriction : 0;
            p.m_combinedSpinningFriction = rolls ? kRestingRollingFriction : 0;
        }
    }
}

}  // namespace

NMaterialTable::~NMaterialTable() {
    for (NMaterialPair* p : m_pairs) delete p;
}

unsigned NMaterialTable::key(int id0, int id1) {
    const unsigned a = static_cast<unsigned>(std::min(id0, id1));
    const unsigned b = static_cast<unsigned>(std::max(id0, id1));
    return (a << 16) | b;
}

size_t NMaterialTable::lowerBound(unsigned k) const {
    size_t lo = 0, hi = m_pairs.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (key(m_pairs[mid]->id0, m_pairs[mid]->id1) < k) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

int NMaterialTable::createGroup() {
    if (m_groups >= kMaxGroups) return 0;
    return m_groups++;
}

void NMaterialTable::reset() {
    for (NMaterialPair* p : m_pairs) delete p;
    m_pairs.clear();
    m_groups = 1;
}

const NMaterialPair& NMaterialTable::pair(int id0, int id1) const {
    if (m_pairs.empty() || id0 < 0 || id1 < 0 || id0 >= m_groups || id1 >= m_groups) return m_default;
    const unsigned k = key(id0, id1);
    const size_t i = lowerBound(k);
    if (i < m_pairs.size() && key(m_pairs[i]->id0, m_pairs[i]->id1) == k) return *m_pairs[i];
    return m_default;
}

NMaterialPair* NMaterialTable::edit(int id0, int id1) {
    if (id0 < 0 || id1 < 0 || id0 >= m_groups || id1 >= m_groups) return nullptr;
    const unsigned k = key(id0, id1);
    const size_t i = lowerBound(k);
    if (i < m_pairs.size() && key(m_pairs[i]->id0, m_pairs[i]->id1) == k) return m_pairs[i];
    m_pairs.reserve(m_pairs.size() + 1);
    NMaterialPair* p = new NMaterialPair();
    p->id0 = std::min(id0, id1);
    p->id1 = std::max(id0, id1);
    m_pairs.insert(m_pairs.begin() + static_cast<std::ptrdiff_t>(i), p);
    return p;
}

unsigned long long NMaterialTable::pairKey(const btCollisionObject* o0, const btCollisionObject* o1) {
    const btBroadphaseProxy* p0 = o0->getBroadphaseHandle();
    const btBroadphaseProxy* p1 = o1->getBroadphaseHandle();
    const unsigned long long a = p0 ? static_cast<unsigned>(p0->m_uniqueId) : 0;
    const unsigned long long b = p1 ? static_cast<unsigned>(p1->m_uniqueId) : 0;
    return a < b ? (a << 32 | b) : (b << 32 | a);
}

void NMaterialTable::drop(const btCollisionObject* o0, const btCollisionObject* o1) {
    const unsigned long long k = pairKey(o0, o1);
    const auto at = std::lower_bound(m_dropped.begin(), m_dropped.end(), k);
    if (at == m_dropped.end() || *at != k) m_dropped.insert(at, k);
}

bool NMaterialTable::dropped(const btCollisionObject* o0, const btCollisionObject* o1) const {
    return !m_dropped.empty() && std::binary_search(m_dropped.begin(), m_dropped.end(), pairKey(o0, o1));
}

bool NMaterialTable::allows(const btCollisionObject* o0, const btCollisionObject* o1, int group0, int group1) const {
    return pair(group0, group1).collidable && !dropped(o0, o1);
}

void NMaterialTable::askSweptPairs(btCollisionWorld& world, const LayerVector<NBody*>& bodies, btScalar dt) {
    struct Collector : btBroadphaseAabbCallback {
        LayerVector<NBody*>* out;
        bool process(const btBroadphaseProxy* proxy) override {
            const btCollisionObject* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (NBody* b = o ? NBody::from(o) : nullptr) out->push_back(b);
            return true;
        }
    };
    LayerVector<NBody*> fast, near;
    for (NBody* b : bodies) {
        btRigidBody* r = b->rigid();
        if (!b->isAwake() || b->outOfWorld() || r->getCcdMotionThreshold() <= 0) continue;
        const btVector3 move = r->getLinearVelocity() * dt;
        if (move.length2() > r->getCcdSquareMotionThreshold()) fast.push_back(b);
    }
    for (NBody* b : fast) {
        if (b->destroyed()) continue;
        btVector3 lo, hi;
        b->aabb(lo, hi);
        const btVector3 move = b->rigid()->getLinearVelocity() * dt;
        btVector3 sweptLo = lo, sweptHi = hi;
        sweptLo.setMin(lo + move);
        sweptHi.setMax(hi + move);
        near.clear();
        Collector collect;
        collect.out = &near;
        world.getBroadphase()->aabbTest(sweptLo, sweptHi, collect);
        // The filters run once the broadphase query is over: they may change the world.
        for (NBody* other : near) {
            if (other == b || other->destroyed() || b->destroyed()) continue;
            const NMaterialPair& material = pair(b->materialGroup, other->materialGroup);
            if (!material.collidable || !material.overlap) continue;
            if (!material.overlap(&material, b, other, 0) || b->destroyed() || other->destroyed())
                drop(b->rigid(), other->rigid());
        }
    }
}

void NMaterialTable::nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                  const btDispatcherInfo& info) {
    const btCollisionObject* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const btCollisionObject* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    // Bullet's own test; the material's say follows.
    if (!dispatcher.btCollisionDispatcher::needsCollision(o0, o1)) return;
    NBody* b0 = NBody::from(o0);
    NBody* b1 = NBody::from(o1);
    if (!b0 || !b1) {
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
        return;
    }
    if (b0->destroyed() || b1->destroyed()) {
        clearPairContacts(pair);
        return;
    }
    NMaterialTable& table = b0->world()->materials();
    // A copy: the filter may even reset the material table.
    const NMaterialPair material = table.pair(b0->materialGroup, b1->materialGroup);
    if (!material.collidable || table.dropped(o0, o1)) {
        clearPairContacts(pair);
        return;
    }
    if (material.overlap) {
        // The filter may destroy bodies (they wait for the end of the sub-step) or create them (the broadphase
        // finds their pairs at its next pass).
        const int keep = material.overlap(&material, b0, b1, 0);
        if (!keep || b0->destroyed() || b1->destroyed()) {
            table.drop(o0, o1);  // continuous-collision sweeps later in the sub-step skip the pair too
            clearPairContacts(pair);
            return;
        }
    }
    // Contacts with a tree are smoothed over its internal edges.
    if (o0->getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) NDispatcher::smoothEdges(o0);
    if (o1->getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) NDispatcher::smoothEdges(o1);
    // Bullet's default near callback from here, the pair being known to collide.
    btCollisionObjectWrapper w0(nullptr, o0->getCollisionShape(), o0, o0->getWorldTransform(), -1, -1);
    btCollisionObjectWrapper w1(nullptr, o1->getCollisionShape(), o1, o1->getWorldTransform(), -1, -1);
    if (!pair.m_algorithm) pair.m_algorithm = dispatcher.findAlgorithm(&w0, &w1, nullptr, BT_CONTACT_POINT_ALGORITHMS);
    if (!pair.m_algorithm) return;
    btManifoldResult contacts(&w0, &w1);
    if (info.m_dispatchFunc == btDispatcherInfo::DISPATCH_DISCRETE) {
        pair.m_algorithm->processCollision(&w0, &w1, info, &contacts);
    } else {
        const btScalar toi = pair.m_algorithm->calculateTimeOfImpact(const_cast<btCollisionObject*>(o0),
                                                                     const_cast<btCollisionObject*>(o1), info, &contacts);
        if (info.m_timeOfImpact > toi) info.m_timeOfImpact = toi;
    }
    applyPairMaterial(pair, material, table.m_manifolds);
}

void NMaterialTable::processContacts(btCollisionDispatcher& dispatcher, btScalar dt) {
    m_dropped.clear();  // the next sub-step asks the filters anew
    m_touches.clear();
    if (std::none_of(m_pairs.begin(), m_pairs.end(), [](const NMaterialPair* p) { return p->process != nullptr; })) return;
    const int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        if (m->getNumContacts() <= 0) continue;
        NBody* b0 = NBody::from(m->getBody0());
        NBody* b1 = NBody::from(m->getBody1());
        if (!b0 || !b1 || b0->destroyed() || b1->destroyed()) continue;
        if (!b0->isAwake() && !b1->isAwake()) continue;  // a sleeping pair keeps its contacts but touches nothing new
        const NMaterialPair& material = pair(b0->materialGroup, b1->materialGroup);
        if (!material.process || !material.collidable) continue;
        m_touches.push_back(Touch{b0, b1, material.process, m_touches.size()});
    }
    // A pair of bodies can hold several manifolds (one per child shape): one call per pair, in the order the
    // pairs first appear.
    std::sort(m_touches.begin(), m_touches.end(), [](const Touch& x, const Touch& y) {
        if (x.body0 != y.body0) return std::less<NBody*>()(x.body0, y.body0);
        if (x.body1 != y.body1) return std::less<NBody*>()(x.body1, y.body1);
        return x.order < y.order;
    });
    m_touches.erase(std::unique(m_touches.begin(), m_touches.end(),
                                [](const Touch& x, const Touch& y) { return x.body0 == y.body0 && x.body1 == y.body1; }),
                    m_touches.end());
    std::sort(m_touches.begin(), m_touches.end(), [](const Touch& x, const Touch& y) { return x.order < y.order; });
    for (const Touch& t : m_touches) {
        // A body destroyed by an earlier callback of this pass gets no further calls.
        if (t.body0->destroyed() || t.body1->destroyed()) continue;
        NContactJoint joint(t.body0, t.body1);
        t.process(&joint, dt, 0);
    }
}

}  // namespace newton

using newton::NMaterialPair;
using newton::NWorld;

namespace {

// Runs a setter on the pair's record; unknown group ids are ignored.
template <class Set>
void editPair(const NewtonWorld* world, int id0, int id1, Set set) {
    if (!world) return;
    try {
        if (NMaterialPair* p = NWorld::from(world)->materials().edit(id0, id1)) set(*p);
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace

extern "C" {

int NewtonMaterialGetDefaultGroupID(const NewtonWorld*) { return 0; }

int NewtonMaterialCreateGroupID(const NewtonWorld* world) {
    return world ? NWorld::from(world)->materials().createGroup() : 0;
}

void NewtonMaterialDestroyAllGroupID(const NewtonWorld* world) {
    if (world) NWorld::from(world)->materials().reset();
}

void NewtonMaterialSetDefaultCollidable(const NewtonWorld* world, int id0, int id1, int state) {
    editPair(world, id0, id1, [&](NMaterialPair& p) { p.collidable = state != 0; });
}

void NewtonMaterialSetDefaultElasticity(const NewtonWorld* world, int id0, int id1, dFloat elasticCoef) {
    if (!std::isfinite(elasticCoef)) return;
    editPair(world, id0, id1, [&](NMaterialPair& p) {
        p.elasticity = newton::clamp(elasticCoef, newton::kMinElasticity, newton::kMaxElasticity);
    });
}

void NewtonMaterialSetDefaultSoftness(const NewtonWorld* world, int id0, int id1, dFloat value) {
    if (!std::isfinite(value)) return;
    editPair(world, id0, id1, [&](NMaterialPair& p) {
        p.softness = newton::clamp(value, newton::kMinSoftness, newton::kMaxSoftness);
    });
}

void NewtonMaterialSetDefaultFriction(const NewtonWorld* world, int id0, int id1, dFloat staticFriction,
                                      dFloat kineticFriction) {
    if (!std::isfinite(staticFriction) || !std::isfinite(kineticFriction)) return;
    editPair(world, id0, id1, [&](NMaterialPair& p) {
        const btScalar s = std::fabs(staticFriction), k = std::fabs(kineticFriction);
        if (s < newton::kMinFriction) {
            p.staticFriction = p.kineticFriction = 0;
            return;
        }
        p.kineticFriction = newton::clamp(k, newton::kMinFriction, newton::kMaxFriction);
        p.staticFriction = std::max(newton::clamp(s, newton::kMinFriction, newton::kMaxFriction), p.kineticFriction);
    });
}

void NewtonMaterialSetCollisionCallback(const NewtonWorld* world, int id0, int id1, void* userData,
                                        NewtonOnAABBOverlap aabbOverlap, NewtonContactsProcess process) {
    editPair(world, id0, id1, [&](NMaterialPair& p) {
        p.userData = userData;
        p.overlap = aabbOverlap;
        p.process = process;
    });
}

}  // extern "C"
