#include "NWorld.h"

#include <algorithm>
#include <cmath>

#include "Matrix.h"
#include "NDispatcher.h"
#include "NBody.h"
#include "NShape.h"
#include "NSolver.h"

namespace newton {
namespace {

// Bullet's pools for contact manifolds and collision algorithms; they grow from the heap beyond this.
constexpr int kManifoldPool = 1024;
constexpr int kAlgorithmPool = 1024;
// A frame this close below a whole number of sub-steps takes that number (1/60 s at 60 fps is one step).
constexpr btScalar kSubStepSlack = btScalar(1e-3);

// Collects the bodies whose broadphase box overlaps a query box.
struct BoxCollector : btBroadphaseAabbCallback {
    LayerVector<NBody*>* out;
    bool process(const btBroadphaseProxy* proxy) override {
        const btCollisionObject* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        NBody* b = o && o->getInternalType() == btCollisionObject::CO_RIGID_BODY ? NBody::from(o) : nullptr;
        if (b && !b->destroyed()) out->push_back(b);
        return true;
    }
};

}  // namespace

NWorld::NWorld() {
    installBulletHeap();
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = kManifoldPool;
    info.m_defaultMaxCollisionAlgorithmPoolSize = kAlgorithmPool;
    // The pool's blocks hold Bullet's own algorithms and the layer's.
    info.m_customCollisionAlgorithmMaxElementSize =
        static_cast<int>(std::max(sizeof(NHullContact), sizeof(NTriangleContact)));
    // Bullet's allocations never fail (see Memory.h): the constructors run to the end.
    m_config = new btDefaultCollisionConfiguration(info);
    m_dispatcher = new NDispatcher(m_config);
    m_broadphase = new btDbvtBroadphase();
    m_solver = new NSolver();
    m_dynamics = new btDiscreteDynamicsWorld(m_dispatcher, m_broadphase, m_solver, m_config);
    // Every force comes from the bodies' force callbacks.
    m_dynamics->setGravity(btVector3(0, 0, 0));
    // Sleeping and static bodies keep their boxes; the layer refreshes them whenever it moves one.
    m_dynamics->setForceUpdateAllAabbs(false);
    // Material pairs and their filters decide in the near phase (NDispatcher). A filter may create bodies while
    // Bullet walks the pair list: the broadphase then finds their pairs at its next pass instead of at once.
    m_broadphase->m_deferedcollide = true;
    // Friction along both tangents of every contact, as Newton's contacts have it (Bullet's default holds
    // only the one along the slip, so a resting body is free to creep and turn across it).
    m_dynamics->getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
    m_dynamics->setInternalTickCallback(&NWorld::preTick, this, true);
    m_dynamics->setInternalTickCallback(&NWorld::postTick, this, false);
    setSolverModel(0);
}

NWorld::~NWorld() {
    ++m_busy;  // nothing below may defer
    while (!m_bodies.empty()) {
        NBody* b = m_bodies.back();
        unregisterBody(b);
        delete b;
    }
    m_deferred.clear();
    for (NShape* s = m_shapes; s; s = s->nextInWorld) s->forgetChildren();
    while (m_shapes) delete m_shapes;
    delete m_dynamics;
    delete m_solver;
    delete m_broadphase;
    delete m_dispatcher;
    delete m_config;
}

void NWorld::linkShape(NShape* shape) {
    shape->prevInWorld = nullptr;
    shape->nextInWorld = m_shapes;
    if (m_shapes) m_shapes->prevInWorld = shape;
    m_shapes = shape;
}

void NWorld::unlinkShape(NShape* shape) {
    if (shape->prevInWorld) {
        shape->prevInWorld->nextInWorld = shape->nextInWorld;
    } else if (m_shapes == shape) {
        m_shapes = shape->nextInWorld;
    }
    if (shape->nextInWorld) shape->nextInWorld->prevInWorld = shape->prevInWorld;
    shape->prevInWorld = shape->nextInWorld = nullptr;
}

void NWorld::addBody(NBody* body) {
    body->worldIndex = m_bodies.size();
    m_bodies.push_back(body);
}

void NWorld::unregisterBody(NBody* body) {
    const size_t i = body->worldIndex;
    NBody* last = m_bodies.back();
    m_bodies[i] = last;
    last->worldIndex = i;
    m_bodies.pop_back();
}

void NWorld::destroyBody(NBody* body) {
    if (body->destroyed()) return;
    if (m_busy > 0) {
        // Waits for the end of the sub-step or iteration; until then it gets no callbacks.
        body->markDestroyed();
        m_deferred.push_back(body);
        return;
    }
    unregisterBody(body);
    delete body;
}

void NWorld::destroyAllBodies() {
    if (m_busy > 0) {
        for (NBody* b : m_bodies) destroyBody(b);
    } else {
        while (!m_bodies.empty()) {
            NBody* b = m_bodies.back();
            unregisterBody(b);
            delete b;
        }
    }
    setWorldBox(btVector3(-kDefaultWorldHalfSize, -kDefaultWorldHalfSize, -kDefaultWorldHalfSize),
                btVector3(kDefaultWorldHalfSize, kDefaultWorldHalfSize, kDefaultWorldHalfSize));
}

void NWorld::flushDeferred() {
    // Destructors may not add to the list (the world is not busy while it is flushed).
    while (!m_deferred.empty()) {
        NBody* b = m_deferred.back();
        m_deferred.pop_back();
        unregisterBody(b);
        delete b;
    }
}

void NWorld::setMinimumFrameRate(btScalar fps) {
    if (!std::isfinite(fps)) return;
    m_frameRate = std::min(kMaxFrameRate, std::max(kMinFrameRate, fps));
}

void NWorld::setSolverModel(int model) {
    int passes = model;
    if (model <= 0) passes = kExactSolverIterations;
    else if (model == 1) passes = kAdaptiveSolverIterations;
    m_dynamics->getSolverInfo().m_numIterations = passes;
}

void NWorld::setWorldBox(const btVector3& lo, const btVector3& hi) {
    m_boxMin = lo;
    m_boxMax = hi;
    m_boxMin.setMin(hi);
    m_boxMax.setMax(lo);
}

bool NWorld::boxContains(const btVector3& lo, const btVector3& hi) const {
    return lo.x() >= m_boxMin.x() && lo.y() >= m_boxMin.y() && lo.z() >= m_boxMin.z() && hi.x() <= m_boxMax.x() &&
           hi.y() <= m_boxMax.y() && hi.z() <= m_boxMax.z();
}

int NWorld::subStepCount(btScalar seconds) const {
    if (!std::isfinite(seconds) || !(seconds > 0)) return 0;
    const btScalar t = std::min(seconds, kMaxUpdateTime);
    const int n = static_cast<int>(std::ceil(t * m_frameRate - kSubStepSlack));
    return std::max(1, n);
}

void NWorld::update(btScalar seconds) {
    const int steps = subStepCount(seconds);
    if (steps == 0) return;
    const btScalar dt = std::min(seconds, kMaxUpdateTime) / static_cast<btScalar>(steps);
    ++m_busy;
    for (NBody* b : m_bodies) b->wakeIfPending();
    for (int i = 0; i < steps; ++i) {
        m_dynamics->stepSimulation(dt, 0, dt);
        --m_busy;
        flushDeferred();
        ++m_busy;
    }
    --m_busy;
    flushDeferred();
}

void NWorld::preTick(btDynamicsWorld* world, btScalar dt) {
    static_cast<NWorld*>(world->getWorldUserInfo())->beforeSubStep(dt);
}

void NWorld::postTick(btDynamicsWorld* world, btScalar dt) {
    static_cast<NWorld*>(world->getWorldUserInfo())->afterSubStep(dt);
}

void NWorld::beforeSubStep(btScalar dt) {
    // Bodies created by a callback join the list behind the end captured here and start next sub-step.
    const size_t count = m_bodies.size();
    for (size_t i = 0; i < count && i < m_bodies.size(); ++i) {
        NBody* b = m_bodies[i];
        if (b->isAwake() && !b->outOfWorld()) b->beginSubStep(dt);
    }
    m_materials.askSweptPairs(*m_dynamics, m_bodies, dt);
}

void NWorld::afterSubStep(btScalar dt) {
    ++m_generation;
    // How fast each island still falls along the forces applied to it (its centre of mass, under gravity).
    m_islandFall.assign(std::min(m_bodies.size(), m_islandFall.capacity()), IslandFall{0, 0});
    for (NBody* b : m_bodies) {
        const btRigidBody* r = b->rigid();
        const int island = r->getIslandTag();
        if (b->destroyed() || b->isStatic() || !r->isActive() || island < 0 ||
            static_cast<size_t>(island) >= m_islandFall.size())
            continue;
        const btVector3& force = r->getTotalForce();
        m_islandFall[island].power += force.dot(r->getLinearVelocity());
        m_islandFall[island].pull += force.length();
    }
    for (NBody* b : m_bodies) {
        if (b->destroyed()) continue;
        b->markStepped(m_generation);
        if (b->isStatic() || b->outOfWorld()) continue;
        if (b->rigid()->isActive()) {
            btVector3 lo, hi;
            b->aabb(lo, hi);
            if (!boxContains(lo, hi)) {
                b->leaveWorld();
                continue;
            }
        }
        const int island = b->rigid()->getIslandTag();
        const IslandFall fall = island >= 0 && static_cast<size_t>(island) < m_islandFall.size() ? m_islandFall[island]
                                                                                                  : IslandFall{0, 0};
        b->endSubStep(dt, fall.pull > 0 ? fall.power / fall.pull : 0);
    }
    // Contact callbacks last: they may create and destroy bodies.
    m_materials.processContacts(*m_dispatcher, dt);
}

void NWorld::invalidateCache() {
    // Inside a step Bullet is walking these pairs: only the wake-up is safe then.
    const bool flush = m_busy == 0;
    btOverlappingPairCache* pairs = m_broadphase->getOverlappingPairCache();
    for (NBody* b : m_bodies) {
        btBroadphaseProxy* proxy = b->rigid()->getBroadphaseHandle();
        if (flush && proxy) pairs->cleanProxyFromPairs(proxy, m_dispatcher);
        if (!b->isStatic() && !b->frozen() && !b->outOfWorld() && !b->destroyed()) b->rigid()->activate(true);
    }
    if (flush) m_solver->reset();
}

void NWorld::forEachBodyInBox(const btVector3& lo, const btVector3& hi, NewtonBodyIterator cb, void* userData) {
    LayerVector<NBody*> found;
    BoxCollector collect;
    collect.out = &found;
    btVector3 a = lo, b = hi;
    a.setMin(hi);
    b.setMax(lo);
    m_broadphase->aabbTest(a, b, collect);
    ++m_busy;
    for (NBody* body : found) {
        if (!body->destroyed()) cb(body, userData);
    }
    --m_busy;
    if (m_busy == 0) flushDeferred();
}

}  // namespace newton

using newton::NBody;
using newton::NWorld;

extern "C" {

NewtonWorld* NewtonCreate(void) {
    if (!newton::memoryReady()) return nullptr;
    const newton::ShortfallWatch watch;
    NWorld* world = nullptr;
    try {
        world = new NWorld();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (watch.failed()) {
        delete world;
        return nullptr;
    }
    return world;
}

void NewtonDestroy(const NewtonWorld* world) {
    if (world) delete NWorld::from(world);
}

void NewtonDestroyAllBodies(const NewtonWorld* world) {
    if (!world) return;
    try {
        NWorld::from(world)->destroyAllBodies();
    } catch (const std::bad_alloc&) {
    }
}

void NewtonSetPlatformArchitecture(const NewtonWorld*, int) {}

void NewtonSetSolverModel(const NewtonWorld* world, int model) {
    if (world) NWorld::from(world)->setSolverModel(model);
}

void NewtonSetFrictionModel(const NewtonWorld*, int) {}

void NewtonSetMinimumFrameRate(const NewtonWorld* world, dFloat frameRate) {
    if (world) NWorld::from(world)->setMinimumFrameRate(frameRate);
}

void NewtonUpdate(const NewtonWorld* world, dFloat timestep) {
    if (world && newton::memoryReady()) NWorld::from(world)->update(timestep);
}

void NewtonSetWorldSize(const NewtonWorld* world, const dFloat* minPoint, const dFloat* maxPoint) {
    if (!world || !minPoint || !maxPoint || !newton::finite3(minPoint) || !newton::finite3(maxPoint)) return;
    NWorld::from(world)->setWorldBox(newton::vec3(minPoint), newton::vec3(maxPoint));
}

void NewtonInvalidateCache(const NewtonWorld* world) {
    if (world) NWorld::from(world)->invalidateCache();
}

void NewtonWorldForEachBodyInAABBDo(const NewtonWorld* world, const dFloat* p0, const dFloat* p1,
                                    NewtonBodyIterator callback, void* userData) {
    if (!world || !p0 || !p1 || !callback || !newton::finite3(p0) || !newton::finite3(p1)) return;
    if (!newton::memoryReady()) return;
    try {
        NWorld::from(world)->forEachBodyInBox(newton::vec3(p0), newton::vec3(p1), callback, userData);
    } catch (const std::bad_alloc&) {
    }
}

}  // extern "C"
