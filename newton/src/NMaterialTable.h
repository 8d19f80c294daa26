// The material groups of a world and the settings of their pairs, the pair filter that runs in Bullet's near
// phase, and the contact callbacks that run after each sub-step.
#pragma once

#include <btBulletDynamicsCommon.h>

#include "Memory.h"
#include "Newton.h"

struct NewtonMaterial {};

namespace newton {

class NBody;
class NWorld;

// Clamps of the pair settings, and the defaults of a pair nobody configured.
constexpr btScalar kMinElasticity = btScalar(0.01);
constexpr btScalar kMaxElasticity = 2;
constexpr btScalar kMinSoftness = btScalar(0.01);
constexpr btScalar kMaxSoftness = 1;
constexpr btScalar kMinFriction = btScalar(0.01);
constexpr btScalar kMaxFriction = 2;
constexpr btScalar kDefaultElasticity = btScalar(0.4);
constexpr btScalar kDefaultSoftness = btScalar(0.1);
constexpr btScalar kDefaultStaticFriction = btScalar(0.9);
constexpr btScalar kDefaultKineticFriction = btScalar(0.5);
// A contact point sliding faster than this along a tangent uses the kinetic friction, a slower one the
// static friction.
constexpr btScalar kSlidingSpeed = btScalar(0.3);
// Contacts of a round body (NBody::isRound) between bodies slower than these (m/s, rad/s) resist rolling and
// spinning about their normal, with a torque of up to this many metres times the point's load. A round body
// resting on a point contact (a head on the floor, a limb on another body) otherwise rolls on for ever, too
// slowly to see and too fast to sleep, and keeps everything it touches awake; its point's sliding friction
// holds the point in place but cannot hold a turn about the normal through it, so a joint that pulls sideways
// on the body above its point turns it there.
constexpr btScalar kRestingSpeed = btScalar(0.5);
constexpr btScalar kRestingSpin = btScalar(0.5);
constexpr btScalar kRestingRollingFriction = btScalar(0.02);
// Bodies parting faster than this at a contact point (m/s) start it without its impulses of the last sub-step.
constexpr btScalar kPartingSpeed = btScalar(0.1);
// Group ids handed out by one world (the default group included) before NewtonMaterialCreateGroupID answers
// with the default group.
constexpr int kMaxGroups = 4096;

// The settings of one pair of groups; the handle the overlap filter receives.
struct NMaterialPair : NewtonMaterial, LayerObject {
    int id0 = 0, id1 = 0;
    bool collidable = true;
    btScalar elasticity = kDefaultElasticity;
    btScalar softness = kDefaultSoftness;
    btScalar staticFriction = kDefaultStaticFriction;
    btScalar kineticFriction = kDefaultKineticFriction;
    void* userData = nullptr;
    NewtonOnAABBOverlap overlap = nullptr;
    NewtonContactsProcess process = nullptr;
};

class NMaterialTable {
public:
    NMaterialTable() = default;
    ~NMaterialTable();
    NMaterialTable(const NMaterialTable&) = delete;
    NMaterialTable& operator=(const NMaterialTable&) = delete;

    int createGroup();
    // Forgets every group and pair but the default group.
    void reset();
    // The pair of two groups (either order); the defaults when it was never set.
    const NMaterialPair& pair(int id0, int id1) const;
    // The pair's record for a setter, made on first use; NULL for an unknown group id.
    NMaterialPair* edit(int id0, int id1);

    // Whether two bodies of the groups may collide in this sub-step: their pair is collidable and its filter
    // has not dropped them.
    bool allows(const btCollisionObject* o0, const btCollisionObject* o1, int group0, int group1) const;
    // Before a sub-step's collisions: asks the overlap filters about the bodies each fast continuous-collision
    // body may sweep into, so its sweep honours them. Filters may create and destroy bodies here.
    void askSweptPairs(btCollisionWorld& world, const LayerVector<NBody*>& bodies, btScalar dt);

    // Bullet's near callback: the pair's collidable flag and overlap filter, then Bullet's own contacts with
    // the pair's friction and elasticity.
    static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);
    // After a sub-step: the contact callback of every pair of bodies that has contacts, once per pair.
    void processContacts(btCollisionDispatcher& dispatcher, btScalar dt);

private:
    static unsigned key(int id0, int id1);
    static unsigned long long pairKey(const btCollisionObject* o0, const btCollisionObject* o1);
    void drop(const btCollisionObject* o0, const btCollisionObject* o1);
    // Whether a filter dropped the pair in the current sub-step.
    bool dropped(const btCollisionObject* o0, const btCollisionObject* o1) const;
    size_t lowerBound(unsigned k) const;

    LayerVector<NMaterialPair*> m_pairs;  // sorted by key
    NMaterialPair m_default;
    int m_groups = 1;
    struct Touch {
        NBody* body0;
        NBody* body1;
        NewtonContactsProcess process;
        size_t order;
    };
    LayerVector<Touch> m_touches;  // reused from sub-step to sub-step
    // Pairs of broadphase ids the filters dropped in the current sub-step, sorted: every pair of bones of a
    // ragdoll that does not collide with itself is among them, so there are as many as the bodies.
    LayerVector<unsigned long long> m_dropped;
    btManifoldArray m_manifolds;  // the near callback's working storage
};

}  // namespace newton
