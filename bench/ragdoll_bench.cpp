// The cost of a crowd of ragdolls through the physics module's exported table, as the game runs it:
// twenty five-bone figures dropped together onto the 20 m floor (the scene of the crowd test), then
// 600 frames of 1/60 s, each a step and every ragdoll copied back to its entity. The time is the
// processor time of the steps alone, per step; beside it, how many figures still sent a pose in the
// last frame and the last frame in which any did.
//
// The module is loaded with dlopen, so one run can time several builds of it side by side:
//   ragdoll_bench [benchmark flags] [name=path/to/libphysics.so ...]
// Without a name=path the module built beside this program is timed.
#include <benchmark/benchmark.h>

#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include "module_build.h"
#include "ragdoll_crowd.h"

namespace {

using namespace ragdollcrowd;

// The calling thread's processor time in seconds: on a shared machine the wall clock also counts the others.
double threadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Crowd {
    std::vector<bench::Record> records;
    std::vector<PhysicsActor*> entities;
    std::vector<Figure> figures;
};

void BM_Crowd(benchmark::State& state, bench::ModuleBuild* build) {
    const std::vector<unsigned char> model = modelImage();
    bench::HostState& host = bench::hostState();
    host.model = model.data();
    const PhysicsExports& table = build->table();
    double seconds = 0;
    long steps = 0, stillSending = 0;
    int lastSending = -1;
    for (auto _ : state) {
        Crowd crowd;
        crowd.records.resize(RAGDOLLS);
        crowd.figures.resize(RAGDOLLS);
        for (int i = 0; i < RAGDOLLS; ++i) {
            PhysicsActor* e = bench::newEntity(crowd.records[static_cast<size_t>(i)], 1 + i);
            setUp(e, i, crowd.figures[static_cast<size_t>(i)]);
            table.Physics_CreateRigidBody(e);
            if (!e->physicsObject) build->fail("no ragdoll for figure " + std::to_string(i));
            crowd.entities.push_back(e);
        }
        double iteration = 0;
        for (int f = 0; f < REST_FRAMES; ++f) {
            const double start = threadSeconds();
            table.Physics_Simulate(FRAME);
            iteration += threadSeconds() - start;
            host.poseMessages = 0;
            for (PhysicsActor* e : crowd.entities) table.Physics_BodyToEntity(e);
            if (host.poseMessages > 0) lastSending = f;
            if (f == REST_FRAMES - 1) stillSending += host.poseMessages;
        }
        state.SetIterationTime(iteration);
        seconds += iteration;
        steps += REST_FRAMES;
        for (PhysicsActor* e : crowd.entities) table.Physics_DestroyRigidBody(e);
        build->newLevel();
    }
    state.counters["ms_per_step"] = 1e3 * seconds / static_cast<double>(steps);
    state.counters["sending_at_600"] =
        static_cast<double>(stillSending) / static_cast<double>(state.iterations());
    state.counters["last_sending_frame"] = lastSending;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::vector<std::unique_ptr<bench::ModuleBuild>> builds;
    for (const auto& b : bench::buildsFromArgs(argc, argv, PHYSICS_LIBRARY_PATH))
        builds.emplace_back(new bench::ModuleBuild(b.first, b.second));
    // Interleaved: every build in turn, repeated, so that the machine's load falls on all alike.
    for (const auto& b : builds)
        benchmark::RegisterBenchmark(("crowd/" + b->name()).c_str(), BM_Crowd, b.get())
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    builds.clear();
    return 0;
}
