// Ray and box traces through the physics module's exported table, as the game calls them: 100 static
// 16-inch crates in a 10 x 10 grid 60 inches apart on a 20 m floor entity (a registered tree), and 20,000
// seeded random traces from z = 200 down to z = -50, start and end each anywhere within +/-320 inches
// across, every one of which hits.
//
// The module is loaded with dlopen, so one run can time several builds of it side by side:
//   trace_bench [benchmark flags] [name=path/to/libphysics.so ...]
// Without a name=path the module built beside this program is timed. With several, each trace's result
// record from every build is compared with the first build's before timing starts, and the differences are
// printed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "module_build.h"

namespace {

constexpr int kTraces = 20000;
constexpr int kGrid = 10;
constexpr float kSpacing = 60;     // inches between crate centres
constexpr float kCrateHalf = 8;    // inches
constexpr float kSpread = 320;     // traces start and end within +/- this (inches)
constexpr float kTop = 200, kBottom = -50;
constexpr int kFloorTree = 1;      // the floor entity's registered tree
constexpr int kSolid = 2;          // a solid value that every trace hits
constexpr int kStaticState = 0x2;  // PhysicsActor::physicsState: the body gets mass 0
constexpr int kCollisionBox = 0, kCollisionTree = 9;
constexpr int kNoEntity = 1023;   // the host's number for none
constexpr unsigned kSeed = 20240601;

using bench::Record;

// ---- the traces ----

struct Trace {
    float start[3], end[3];
};

std::vector<Trace> makeTraces() {
    std::mt19937 random(kSeed);
    std::uniform_real_distribution<float> across(-kSpread, kSpread);
    std::vector<Trace> traces(kTraces);
    for (Trace& t : traces) {
        const float x0 = across(random), y0 = across(random), x1 = across(random), y1 = across(random);
        t = Trace{{x0, y0, kTop}, {x1, y1, kBottom}};
    }
    return traces;
}

const std::vector<Trace>& traces() {
    static const std::vector<Trace> all = makeTraces();
    return all;
}

struct Box {
    float mins[3], maxs[3];
};
const Box kRay = {{0, 0, 0}, {0, 0, 0}};
const Box kPlayer = {{-8, -8, -16}, {8, 8, 16}};

// ---- one build of the module, with the scene made in it ----

class Module {
public:
    // The floor is the world (tree 0), which traces never hit, and the floor entity's tree.
    Module(std::string name, const std::string& path) : m_build(std::move(name), path, {kFloorTree}) {}

    // The crates and the floor: entity records of this build's own, with their bodies.
    void makeBodies() {
        int number = 1;
        for (int i = 0; i < kGrid; ++i) {
            for (int j = 0; j < kGrid; ++j, ++number) {
                PhysicsActor* crate = entity(number);
                crate->collisionType = kCollisionBox;
                for (int k = 0; k < 3; ++k) {
                    crate->mins[k] = k < 2 ? -kCrateHalf : 0;
                    crate->maxs[k] = k < 2 ? kCrateHalf : 2 * kCrateHalf;
                    crate->size[k] = 2 * kCrateHalf;
                }
                crate->origin[0] = (static_cast<float>(i) - (kGrid - 1) / 2.0f) * kSpacing;
                crate->origin[1] = (static_cast<float>(j) - (kGrid - 1) / 2.0f) * kSpacing;
                make(crate, number);
            }
        }
        PhysicsActor* floor = entity(number);
        floor->collisionType = kCollisionTree;
        floor->modelIndex = -kFloorTree;
        make(floor, number);
        // A frame, as the game has run before it traces: the broadphase settles the static bodies.
        m_build.table().Physics_Simulate(1.0f / 60);
    }

    void trace(const Trace& t, const Box& box, PhysicsTraceResult& r) const {
        m_build.table().Physics_Trace(&r, t.start[0], t.start[1], t.start[2], box.mins[0], box.mins[1],
                                      box.mins[2], box.maxs[0], box.maxs[1], box.maxs[2], t.end[0], t.end[1],
                                      t.end[2], kNoEntity, kNoEntity, 0);
    }

    const std::string& name() const { return m_build.name(); }

private:
    PhysicsActor* entity(int number) {
        m_entities.emplace_back();
        return bench::newEntity(m_entities.back(), number);
    }

    void make(PhysicsActor* e, int number) {
        e->physicsState = kStaticState;
        e->solid = kSolid;
        e->contents = number;
        m_build.table().Physics_CreateRigidBody(e);
        if (!e->physicsObject) m_build.fail("no body for entity " + std::to_string(number));
    }

    bench::ModuleBuild m_build;
    std::vector<Record> m_entities;
};

std::vector<std::unique_ptr<Module>> g_modules;

void BM_Trace(benchmark::State& state, const Module* module, const Box* box) {
    PhysicsTraceResult r;
    for (auto _ : state) {
        for (const Trace& t : traces()) {
            module->trace(t, *box, r);
            benchmark::DoNotOptimize(r);
        }
    }
    state.counters["us_per_trace"] = benchmark::Counter(
        1e-6 * kTraces, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Every build's result records against the first build's: how many differ, by how much.
void compareBuilds() {
    if (g_modules.size() < 2) return;
    for (const Box* box : {&kRay, &kPlayer}) {
        const char* kind = box == &kRay ? "ray" : "box";
        std::vector<PhysicsTraceResult> first(kTraces);
        int hits = 0;
        for (int i = 0; i < kTraces; ++i) {
            g_modules[0]->trace(traces()[static_cast<std::size_t>(i)], *box, first[static_cast<std::size_t>(i)]);
            hits += first[static_cast<std::size_t>(i)].entityNum != kNoEntity;
        }
        std::printf("%s: %s hits %d of %d\n", kind, g_modules[0]->name().c_str(), hits, kTraces);
        for (std::size_t m = 1; m < g_modules.size(); ++m) {
            int otherEntity = 0, otherFlags = 0;
            float fraction = 0, normal = 0;
            for (int i = 0; i < kTraces; ++i) {
                PhysicsTraceResult r;
                const PhysicsTraceResult& a = first[static_cast<std::size_t>(i)];
                g_modules[m]->trace(traces()[static_cast<std::size_t>(i)], *box, r);
                otherFlags += r.startSolid != a.startSolid || r.allSolid != a.allSolid;
                if (r.entityNum != a.entityNum) {
                    ++otherEntity;
                    continue;
                }
                fraction = std::fmax(fraction, std::fabs(r.fraction - a.fraction));
                for (int k = 0; k < 3; ++k) normal = std::fmax(normal, std::fabs(r.planeNormal[k] - a.planeNormal[k]));
            }
            std::printf("%s: %s against %s: %d other entities hit, %d other solid flags; on the same entity "
                        "fractions within %g (%g in), normals within %g\n",
                        kind, g_modules[m]->name().c_str(), g_modules[0]->name().c_str(), otherEntity, otherFlags,
                        fraction, fraction * (kTop - kBottom), normal);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const auto builds = bench::buildsFromArgs(argc, argv, PHYSICS_LIBRARY_PATH);
    for (const auto& b : builds) {
        g_modules.emplace_back(new Module(b.first, b.second));
        g_modules.back()->makeBodies();
    }
    compareBuilds();
    for (const auto& m : g_modules) {
        benchmark::RegisterBenchmark(("ray/" + m->name()).c_str(), BM_Trace, m.get(), &kRay)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("box/" + m->name()).c_str(), BM_Trace, m.get(), &kPlayer)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_modules.clear();
    return 0;
}
