// A world step through the Newton layer against the same scene on raw Bullet: 100, 1,000 or 4,000 unit boxes
// dropped in a grid onto a static floor, 300 sub-steps of 1/60 s. Both sides run the same solver settings
// (Bullet's side copies the layer's) and materials, and either both let their bodies sleep or both keep every
// body awake, so the ratio is the layer's own cost.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <memory>
#include <vector>

#include "NBody.h"
#include "NWorld.h"
#include "Newton.h"

namespace {

constexpr int kSteps = 300;
constexpr float kDt = 1.0f / 60;
constexpr float kSpacing = 1.5f;
constexpr float kG = 9.81f;
// The module's solver model; the same materials on both sides.
constexpr int kSolverModel = 1;
constexpr float kElasticity = 0.25f;
constexpr float kSoftness = 0.15f;
constexpr float kFriction = 0.7f;

// Boxes per side of a layer of the grid, and the layers, for a count of boxes.
int side(int count) { return count > 1000 ? 20 : 10; }
int layers(int count) { return count / (side(count) * side(count)); }
float cell(int i, int n) { return (static_cast<float>(i) - static_cast<float>(n) / 2) * kSpacing; }

void gravity(const NewtonBody* body, float, int) {
    float m, x, y, z;
    NewtonBodyGetMassMatrix(body, &m, &x, &y, &z);
    const float f[3] = {0, -kG * m, 0};
    NewtonBodySetForce(body, f);
}

class LayerScene {
public:
    LayerScene(int count, bool awake) : m_world(NewtonCreate()) {
        NewtonSetSolverModel(m_world, kSolverModel);
        NewtonMaterialSetDefaultElasticity(m_world, 0, 0, kElasticity);
        NewtonMaterialSetDefaultSoftness(m_world, 0, 0, kSoftness);
        NewtonMaterialSetDefaultFriction(m_world, 0, 0, kFriction, kFriction);
        const float floorAt[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.5f, 0, 1};
        NewtonCollision* floor = NewtonCreateBox(m_world, 100, 1, 100, 0, nullptr);
        NewtonCreateBody(m_world, floor, floorAt);
        NewtonReleaseCollision(m_world, floor);
        NewtonCollision* box = NewtonCreateBox(m_world, 1, 1, 1, 0, nullptr);
        const int n = side(count);
        for (int x = 0; x < n; ++x) {
            for (int y = 0; y < layers(count); ++y) {
                for (int z = 0; z < n; ++z) {
                    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, cell(x, n), 1 + y * kSpacing, cell(z, n), 1};
                    NewtonBody* b = NewtonCreateBody(m_world, box, m);
                    NewtonBodySetMassMatrix(b, 1, 1.0f / 6, 1.0f / 6, 1.0f / 6);
                    NewtonBodySetForceAndTorqueCallback(b, gravity);
                    // Newton has no call for it: the bench keeps the body awake in Bullet directly.
                    if (awake) newton::NBody::from(b)->rigid()->setActivationState(DISABLE_DEACTIVATION);
                }
            }
        }
        NewtonReleaseCollision(m_world, box);
    }
    ~LayerScene() { NewtonDestroy(m_world); }
    void run() {
        for (int i = 0; i < kSteps; ++i) NewtonUpdate(m_world, kDt);
    }

private:
    NewtonWorld* m_world;
};

class BulletScene {
public:
    BulletScene(int count, bool awake)
        : m_dispatcher(&m_config),
          m_world(&m_dispatcher, &m_broadphase, &m_solver, &m_config),
          m_floorShape(btVector3(50, 0.5f, 50)),
          m_boxShape(btVector3(0.5f, 0.5f, 0.5f)),
          m_awake(awake) {
        m_world.setGravity(btVector3(0, -kG, 0));
        // The solver settings a layer world of the module's model runs with.
        NewtonWorld* layer = NewtonCreate();
        NewtonSetSolverModel(layer, kSolverModel);
        m_world.getSolverInfo() = newton::NWorld::from(layer)->dynamics()->getSolverInfo();
        NewtonDestroy(layer);
        add(0, &m_floorShape, btVector3(0, -0.5f, 0));
        const int n = side(count);
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < layers(count); ++y)
                for (int z = 0; z < n; ++z) add(1, &m_boxShape, btVector3(cell(x, n), 1 + y * kSpacing, cell(z, n)));
    }
    ~BulletScene() {
        for (auto& b : m_bodies) m_world.removeRigidBody(b.get());
    }
    void run() {
        for (int i = 0; i < kSteps; ++i) m_world.stepSimulation(kDt, 0, kDt);
    }

private:
    void add(float mass, btCollisionShape* shape, const btVector3& at) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) inertia.setValue(1.0f / 6, 1.0f / 6, 1.0f / 6);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform.setOrigin(at);
        // Bullet multiplies the two bodies' values: the floor's 1 leaves the box's.
        info.m_friction = mass > 0 ? kFriction : 1;
        info.m_restitution = mass > 0 ? kElasticity : 1;
        m_bodies.emplace_back(new btRigidBody(info));
        if (m_awake && mass > 0) m_bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        m_world.addRigidBody(m_bodies.back().get());
    }

    btDefaultCollisionConfiguration m_config;
    btCollisionDispatcher m_dispatcher;
    btDbvtBroadphase m_broadphase;
    btSequentialImpulseConstraintSolver m_solver;
    btDiscreteDynamicsWorld m_world;
    btBoxShape m_floorShape;
    btBoxShape m_boxShape;
    bool m_awake;
    std::vector<std::unique_ptr<btRigidBody>> m_bodies;
};

template <class Scene>
double secondsFor(int count, bool awake) {
    Scene scene(count, awake);
    const auto t0 = std::chrono::steady_clock::now();
    scene.run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Both scenes in one run, taking turns, so the ratio compares like with like on a noisy machine. Arguments:
// the number of boxes, and 1 to keep every body awake.
void BM_LayerOverBullet(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool awake = state.range(1) != 0;
    double layer = 0, bullet = 0;
    for (auto _ : state) {
        layer += secondsFor<LayerScene>(count, awake);
        bullet += secondsFor<BulletScene>(count, awake);
    }
    const double perStep = 1000.0 / static_cast<double>(state.iterations()) / kSteps;
    state.counters["layer_ms_per_step"] = layer * perStep;
    state.counters["bullet_ms_per_step"] = bullet * perStep;
    state.counters["ratio"] = bullet > 0 ? layer / bullet : 0;
}

BENCHMARK(BM_LayerOverBullet)
    ->ArgNames({"boxes", "awake"})
    ->ArgsProduct({{100, 1000, 4000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
