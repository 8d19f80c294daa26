// The layer's world behind NewtonWorld: the Bullet world, the world box, the live bodies and collisions, and
// the stepping that turns one NewtonUpdate into Bullet sub-steps with Newton's callbacks.
#pragma once

#include <btBulletDynamicsCommon.h>

#include "Memory.h"
#include "NMaterialTable.h"
#include "Newton.h"

struct NewtonWorld {};

namespace newton {

class NBody;
class NShape;

// Defaults and limits of a world.
constexpr btScalar kDefaultWorldHalfSize = 100;
constexpr btScalar kMinFrameRate = 60;
constexpr btScalar kMaxFrameRate = 1000;
// The longest time one NewtonUpdate advances; a longer frame is cut to it (a stall must not run thousands of
// sub-steps).
constexpr btScalar kMaxUpdateTime = btScalar(0.5);
// Solver passes for the exact and the adaptive model.
constexpr int kExactSolverIterations = 20;
constexpr int kAdaptiveSolverIterations = 10;

class NWorld : public NewtonWorld, public LayerObject {
public:
    // Builds the Bullet world; throws std::bad_alloc when the pair refuses the world's reserve.
    NWorld();
    ~NWorld();
    NWorld(const NWorld&) = delete;
    NWorld& operator=(const NWorld&) = delete;

    static NWorld* from(const NewtonWorld* w) { return static_cast<NWorld*>(const_cast<NewtonWorld*>(w)); }

    btDiscreteDynamicsWorld* dynamics() const { return m_dynamics; }
    btCollisionDispatcher* dispatcher() const { return m_dispatcher; }
    btBroadphaseInterface* broadphase() const { return m_broadphase; }
    // Material groups and pairs.
    NMaterialTable& materials() { return m_materials; }

    // Advances by seconds in equal sub-steps (see NewtonUpdate).
    void update(btScalar seconds);
    // Number of sub-steps an update of seconds is cut into (0: nothing is stepped).
    int subStepCount(btScalar seconds) const;
    void setMinimumFrameRate(btScalar fps);
    void setSolverModel(int model);
    void setWorldBox(const btVector3& lo, const btVector3& hi);
    bool boxContains(const btVector3& lo, const btVector3& hi) const;
    void invalidateCache();
    void forEachBodyInBox(const btVector3& lo, const btVector3& hi, NewtonBodyIterator cb, void* userData);

    // Bodies: registered by NBody, destroyed now or, while the world is stepping or iterating, at the end of it.
    void reserveBody() {
        m_bodies.reserve(m_bodies.size() + 1);
        m_islandFall.reserve(m_bodies.size() + 1);
    }
    void addBody(NBody* body);
    void destroyBody(NBody* body);
    void destroyAllBodies();
    // True while destruction must wait (inside an update or an iteration).
    bool isBusy() const { return m_busy > 0; }
    // Around a query's calls into the caller: bodies destroyed from them go when the outermost busy span ends.
    void enterCallbacks() { ++m_busy; }
    void leaveCallbacks() {
        if (--m_busy == 0) flushDeferred();
    }
    // Whether the world has stepped since the body was created.
    unsigned generation() const { return m_generation; }

    // Collisions: every live collision of the world is listed so the world can free what is left.
    void linkShape(NShape* shape);
    void unlinkShape(NShape* shape);

private:
    static void preTick(btDynamicsWorld* world, btScalar dt);
    static void postTick(btDynamicsWorld* world, btScalar dt);
    void beforeSubStep(btScalar dt);
    void afterSubStep(btScalar dt);
    void flushDeferred();
    void unregisterBody(NBody* body);

    // First made and last gone: the world's share in the reserve its Bullet objects may draw on.
    ReserveHold m_reserve;
    btDefaultCollisionConfiguration* m_config = nullptr;
    btCollisionDispatcher* m_dispatcher = nullptr;
    btDbvtBroadphase* m_broadphase = nullptr;
    btSequentialImpulseConstraintSolver* m_solver = nullptr;
    btDiscreteDynamicsWorld* m_dynamics = nullptr;

    NMaterialTable m_materials;
    LayerVector<NBody*> m_bodies;
    LayerVector<NBody*> m_deferred;
    // Per simulation island after a sub-step: the work the applied forces do on it and the sum of their sizes
    // (reserved with the bodies, so the sub-step allocates nothing).
    struct IslandFall {
        btScalar power, pull;
    };
    LayerVector<IslandFall> m_islandFall;
    NShape* m_shapes = nullptr;
    btVector3 m_boxMin{-kDefaultWorldHalfSize, -kDefaultWorldHalfSize, -kDefaultWorldHalfSize};
    btVector3 m_boxMax{kDefaultWorldHalfSize, kDefaultWorldHalfSize, kDefaultWorldHalfSize};
    btScalar m_frameRate = kMinFrameRate;
    int m_busy = 0;
    unsigned m_generation = 0;
};

}  // namespace newton
