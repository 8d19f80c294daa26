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
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "physics.h"

namespace {

constexpr int kTraces = 20000;
constexpr int kGrid = 10;
constexpr float kSpacing = 60;     // inches between crate centres
constexpr float kCrateHalf = 8;    // inches
constexpr float kSpread = 320;     // traces start and end within +/- this (inches)
constexpr float kTop = 200, kBottom = -50;
constexpr float kFloorHalf = 10;   // metres
constexpr float kWorldHeight = 10; // metres above the floor
constexpr int kFloorTree = 1;      // the floor entity's registered tree
constexpr int kSolid = 2;          // a solid value that every trace hits
constexpr int kStaticState = 0x2;  // PhysicsActor::physicsState: the body gets mass 0
constexpr int kCollisionBox = 0, kCollisionTree = 9;
constexpr int kNoEntity = 1023;   // the host's number for none
constexpr unsigned kSeed = 20240601;

// ---- a quiet host ----

using Record = std::unique_ptr<unsigned char[]>;

PhysicsActor* newEntity(Record& record, int number) {
    record.reset(new unsigned char[ACTOR_MIN_SIZE]());
    PhysicsActor* e = reinterpret_cast<PhysicsActor*>(record.get());
    e->number = number;
    return e;
}

// The traces pass no entity by number, so the host needs only the world entity.
PhysicsActor* entityFor(int number) {
    static Record world;
    static PhysicsActor* e = newEntity(world, 0);
    return number == 0 ? e : nullptr;
}

void* hostAlloc(int size, int, const char*, int) { return std::calloc(1, size > 0 ? static_cast<size_t>(size) : 1); }
void hostFree(void* block) { std::free(block); }
void hostReport(int, const char*, ...) {}
void hostPrint(const char*, ...) {}
HostCvar* hostCvar(const char*) { return nullptr; }
void hostMsgBegin(int, int, int, const float*) {}
void hostMsgInt(int) {}
void hostMsgFloat(float) {}
void hostMsgEnd() {}
HostModelHeader* hostModel(PhysicsActor*) { return nullptr; }
void hostTouch(PhysicsActor*, PhysicsActor*) {}
int hostShouldCollide(PhysicsActor*, PhysicsActor*) { return 1; }
int hostStamp() { return 0; }

PhysicsHostTable quietHost() {
    PhysicsHostTable host;
    std::memset(&host, 0, sizeof host);
    host.size = PHYSICS_HOST_TABLE_SIZE;
    host.Com_ReportError = hostReport;
    host.Mem_AllocTagged = hostAlloc;
    host.Mem_FreeBlock = hostFree;
    host.Con_PrintMessage = hostPrint;
    host.Cvar_Lookup = hostCvar;
    host.Msg_Begin = hostMsgBegin;
    host.Msg_WriteCount = hostMsgInt;
    host.Msg_WriteEntityNumber = hostMsgInt;
    host.Msg_WriteFloat = hostMsgFloat;
    host.Msg_End = hostMsgEnd;
    host.Ent_ForNumber = entityFor;
    host.Ent_GetModel = hostModel;
    host.Ent_Touch = hostTouch;
    host.Ent_ShouldCollide = hostShouldCollide;
    host.Com_CurrentStamp = hostStamp;
    return host;
}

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

void appendTo(void* handle, const void* buffer, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(handle);
    out->insert(out->end(), static_cast<const unsigned char*>(buffer), static_cast<const unsigned char*>(buffer) + size);
}

class Module {
public:
    Module(std::string name, const std::string& path) : m_name(std::move(name)) {
        m_library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_library) fail("cannot load " + path + ": " + dlerror());
        using Init = int (*)(const PhysicsHostTable*, PhysicsExports*);
        using InitEx = int (*)(PhysicsExExports*);
        auto init = reinterpret_cast<Init>(dlsym(m_library, "Initialize"));
        auto initEx = reinterpret_cast<InitEx>(dlsym(m_library, "InitializeEx"));
        if (!init || !initEx) fail(path + " lacks its entry points");
        m_host = quietHost();
        if (!init(&m_host, &m_table) || !m_table.Physics_Init()) fail("the module did not start");

        // The floor, built and serialised by the module's own collision building, registered twice: as
        // the world (tree 0), which traces never hit, and for the floor entity.
        PhysicsExExports ex;
        if (!initEx(&ex)) fail("no collision building");
        const float h = kFloorHalf;
        const float quad[4][3] = {{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}};
        std::vector<unsigned char> floor;
        ex.PhysicsEx_BeginTree();
        ex.PhysicsEx_AddTreeFace(4, 3 * sizeof(float), &quad[0][0], 0);
        ex.PhysicsEx_EndTree(appendTo, &floor);
        ex.PhysicsEx_Shutdown();
        for (int id : {0, kFloorTree})
            m_table.NewtonCollide_RegisterTree(id, -h, -1, -h, h, kWorldHeight, h, static_cast<int>(floor.size()),
                                               floor.data());
        m_table.Physics_CreateWorld();
    }
    ~Module() {
        m_table.Physics_ClearWorld();
        m_table.Physics_Shutdown();
        dlclose(m_library);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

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
        m_table.Physics_Simulate(1.0f / 60);
    }

    void trace(const Trace& t, const Box& box, PhysicsTraceResult& r) const {
        m_table.Physics_Trace(&r, t.start[0], t.start[1], t.start[2], box.mins[0], box.mins[1], box.mins[2],
                              box.maxs[0], box.maxs[1], box.maxs[2], t.end[0], t.end[1], t.end[2],
                              kNoEntity, kNoEntity, 0);
    }

    const std::string& name() const { return m_name; }

private:
    PhysicsActor* entity(int number) {
        m_entities.emplace_back();
        return newEntity(m_entities.back(), number);
    }

    void make(PhysicsActor* e, int number) {
        e->physicsState = kStaticState;
        e->solid = kSolid;
        e->contents = number;
        m_table.Physics_CreateRigidBody(e);
        if (!e->physicsObject) fail("no body for entity " + std::to_string(number));
    }

    [[noreturn]] void fail(const std::string& why) const {
        std::fprintf(stderr, "trace_bench: %s: %s\n", m_name.c_str(), why.c_str());
        std::exit(1);
    }

    std::string m_name;
    void* m_library = nullptr;
    PhysicsHostTable m_host;
    PhysicsExports m_table;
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
    std::vector<std::pair<std::string, std::string>> builds;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t eq = arg.find('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "usage: %s [benchmark flags] [name=path/to/libphysics.so ...]\n", argv[0]);
            return 1;
        }
        builds.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
    }
    if (builds.empty()) builds.emplace_back("this", PHYSICS_LIBRARY_PATH);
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
