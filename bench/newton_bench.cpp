// A world step through the Newton layer against the same scene on raw Bullet: 1,000 unit boxes dropped in
// a 10 x 10 x 10 grid onto a static floor, 300 sub-steps of 1/60 s.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <memory>
#include <vector>

#include "Newton.h"

namespace {

constexpr int kGrid = 10;
constexpr int kSteps = 300;
constexpr float kDt = 1.0f / 60;
constexpr float kSpacing = 1.5f;
constexpr float kG = 9.81f;

void gravity(const NewtonBody* body, float, int) {
    float m, x, y, z;
    NewtonBodyGetMassMatrix(body, &m, &x, &y, &z);
    const float f[3] = {0, -kG * m, 0};
    NewtonBodySetForce(body, f);
}

float cell(int i) { return (static_cast<float>(i) - kGrid / 2) * kSpacing; }

class LayerScene {
public:
    LayerScene() : m_world(NewtonCreate()) {
        const float floorAt[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.5f, 0, 1};
        NewtonCollision* floor = NewtonCreateBox(m_world, 100, 1, 100, 0, nullptr);
        NewtonCreateBody(m_world, floor, floorAt);
        NewtonReleaseCollision(m_world, floor);
        NewtonCollision* box = NewtonCreateBox(m_world, 1, 1, 1, 0, nullptr);
        for (int x = 0; x < kGrid; ++x) {
            for (int y = 0; y < kGrid; ++y) {
                for (int z = 0; z < kGrid; ++z) {
                    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, cell(x), 1 + y * kSpacing, cell(z), 1};
                    NewtonBody* b = NewtonCreateBody(m_world, box, m);
                    NewtonBodySetMassMatrix(b, 1, 1.0f / 6, 1.0f / 6, 1.0f / 6);
                    NewtonBodySetForceAndTorqueCallback(b, gravity);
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
    BulletScene()
        : m_dispatcher(&m_config),
          m_world(&m_dispatcher, &m_broadphase, &m_solver, &m_config),
          m_floorShape(btVector3(50, 0.5f, 50)),
          m_boxShape(btVector3(0.5f, 0.5f, 0.5f)) {
        m_world.setGravity(btVector3(0, -kG, 0));
        add(0, &m_floorShape, btVector3(0, -0.5f, 0));
        for (int x = 0; x < kGrid; ++x)
            for (int y = 0; y < kGrid; ++y)
                for (int z = 0; z < kGrid; ++z) add(1, &m_boxShape, btVector3(cell(x), 1 + y * kSpacing, cell(z)));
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
        m_bodies.emplace_back(new btRigidBody(info));
        m_world.addRigidBody(m_bodies.back().get());
    }

    btDefaultCollisionConfiguration m_config;
    btCollisionDispatcher m_dispatcher;
    btDbvtBroadphase m_broadphase;
    btSequentialImpulseConstraintSolver m_solver;
    btDiscreteDynamicsWorld m_world;
    btBoxShape m_floorShape;
    btBoxShape m_boxShape;
    std::vector<std::unique_ptr<btRigidBody>> m_bodies;
};

template <class Scene>
void BM_DropBoxes(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        scene->run();
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["substeps/s"] = benchmark::Counter(static_cast<double>(kSteps) * state.iterations(),
                                                      benchmark::Counter::kIsRate);
}

template <class Scene>
double secondsFor() {
    Scene scene;
    const auto t0 = std::chrono::steady_clock::now();
    scene.run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Both scenes in one run, so the ratio compares like with like.
void BM_LayerOverBullet(benchmark::State& state) {
    double layer = 0, bullet = 0;
    for (auto _ : state) {
        layer += secondsFor<LayerScene>();
        bullet += secondsFor<BulletScene>();
    }
    state.counters["layer_ms"] = layer * 1000 / static_cast<double>(state.iterations());
    state.counters["bullet_ms"] = bullet * 1000 / static_cast<double>(state.iterations());
    state.counters["ratio"] = bullet > 0 ? layer / bullet : 0;
}

BENCHMARK_TEMPLATE(BM_DropBoxes, LayerScene)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_TEMPLATE(BM_DropBoxes, BulletScene)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LayerOverBullet)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
