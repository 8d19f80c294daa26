// One build of the physics module for the benchmarks, loaded with dlopen as the game loads it, so
// that one run can time several builds side by side: a quiet host (it answers, prints nothing and
// keeps no log), the module started against it, and the 20 m floor registered as the world.
#ifndef BENCH_MODULE_BUILD_H
#define BENCH_MODULE_BUILD_H

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "physics.h"

namespace bench {

constexpr float kFloorHalf = 10;    // metres
constexpr float kWorldHeight = 10;  // metres above the floor

using Record = std::unique_ptr<unsigned char[]>;

inline PhysicsActor* newEntity(Record& record, int number) {
    record.reset(new unsigned char[ACTOR_MIN_SIZE]());
    PhysicsActor* e = reinterpret_cast<PhysicsActor*>(record.get());
    e->number = number;
    return e;
}

// What a benchmark's host hands out beyond the defaults: models, and a count of pose messages.
struct HostState {
    const unsigned char* model = nullptr;  // the one model image every entity has
    long poseMessages = 0;
};

inline HostState& hostState() {
    static HostState state;
    return state;
}

namespace quiet {

// The world entity, for the touch reports.
inline PhysicsActor* entityFor(int number) {
    static Record world;
    static PhysicsActor* e = newEntity(world, 0);
    return number == 0 ? e : nullptr;
}

inline void* alloc(int size, int, const char*, int) {
    return std::calloc(1, size > 0 ? static_cast<size_t>(size) : 1);
}
inline void release(void* block) { std::free(block); }
inline void report(int, const char*, ...) {}
inline void print(const char*, ...) {}
inline HostCvar* cvar(const char*) { return nullptr; }
inline void msgBegin(int, int type, int, const float*) {
    if (type == PHYSICS_MSG_POSE) ++hostState().poseMessages;
}
inline void msgInt(int) {}
inline void msgFloat(float) {}
inline void msgEnd() {}
inline HostModelHeader* model(PhysicsActor*) {
    return reinterpret_cast<HostModelHeader*>(const_cast<unsigned char*>(hostState().model));
}
inline void touch(PhysicsActor*, PhysicsActor*) {}
inline int shouldCollide(PhysicsActor*, PhysicsActor*) { return 1; }
inline int stamp() { return 0; }

}  // namespace quiet

inline PhysicsHostTable quietHost() {
    PhysicsHostTable host;
    std::memset(&host, 0, sizeof host);
    host.size = PHYSICS_HOST_TABLE_SIZE;
    host.Com_ReportError = quiet::report;
    host.Mem_AllocTagged = quiet::alloc;
    host.Mem_FreeBlock = quiet::release;
    host.Con_PrintMessage = quiet::print;
    host.Cvar_Lookup = quiet::cvar;
    host.Msg_Begin = quiet::msgBegin;
    host.Msg_WriteCount = quiet::msgInt;
    host.Msg_WriteEntityNumber = quiet::msgInt;
    host.Msg_WriteFloat = quiet::msgFloat;
    host.Msg_End = quiet::msgEnd;
    host.Ent_ForNumber = quiet::entityFor;
    host.Ent_GetModel = quiet::model;
    host.Ent_Touch = quiet::touch;
    host.Ent_ShouldCollide = quiet::shouldCollide;
    host.Com_CurrentStamp = quiet::stamp;
    return host;
}

inline void appendTo(void* handle, const void* buffer, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(handle);
    out->insert(out->end(), static_cast<const unsigned char*>(buffer), static_cast<const unsigned char*>(buffer) + size);
}

class ModuleBuild {
public:
    // Loads the build at path, starts it and makes the world of the floor, registered as tree 0 and
    // also under each further id in `alsoAs`.
    ModuleBuild(std::string name, const std::string& path, std::initializer_list<int> alsoAs = {})
        : m_name(std::move(name)) {
        m_library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_library) fail("cannot load " + path + ": " + dlerror());
        using Init = int (*)(const PhysicsHostTable*, PhysicsExports*);
        using InitEx = int (*)(PhysicsExExports*);
        auto init = reinterpret_cast<Init>(dlsym(m_library, "Initialize"));
        auto initEx = reinterpret_cast<InitEx>(dlsym(m_library, "InitializeEx"));
        if (!init || !initEx) fail(path + " lacks its entry points");
        m_host = quietHost();
        if (!init(&m_host, &m_table) || !m_table.Physics_Init()) fail("the module did not start");

        // The floor, built and serialised by the module's own collision building.
        PhysicsExExports ex;
        if (!initEx(&ex)) fail("no collision building");
        const float h = kFloorHalf;
        const float quad[4][3] = {{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}};
        m_floor.clear();
        ex.PhysicsEx_BeginTree();
        ex.PhysicsEx_AddTreeFace(4, 3 * sizeof(float), &quad[0][0], 0);
        ex.PhysicsEx_EndTree(appendTo, &m_floor);
        ex.PhysicsEx_Shutdown();
        registerFloor(0);
        for (int id : alsoAs) registerFloor(id);
        m_table.Physics_CreateWorld();
    }
    ~ModuleBuild() {
        m_table.Physics_ClearWorld();
        m_table.Physics_Shutdown();
        dlclose(m_library);
    }
    ModuleBuild(const ModuleBuild&) = delete;
    ModuleBuild& operator=(const ModuleBuild&) = delete;

    const PhysicsExports& table() const { return m_table; }
    const std::string& name() const { return m_name; }

    // Ends the level and starts it again over the same floor (tree 0 only).
    void newLevel() {
        m_table.Physics_ClearWorld();
        registerFloor(0);
        m_table.Physics_CreateWorld();
    }

    [[noreturn]] void fail(const std::string& why) const {
        std::fprintf(stderr, "bench: %s: %s\n", m_name.c_str(), why.c_str());
        std::exit(1);
    }

private:
    void registerFloor(int id) {
        const float h = kFloorHalf;
        m_table.NewtonCollide_RegisterTree(id, -h, -1, -h, h, kWorldHeight, h, static_cast<int>(m_floor.size()),
                                           m_floor.data());
    }

    std::string m_name;
    void* m_library = nullptr;
    PhysicsHostTable m_host;
    PhysicsExports m_table;
    std::vector<unsigned char> m_floor;
};

// The builds named on the command line as name=path, or the one built beside the benchmark.
inline std::vector<std::pair<std::string, std::string>> buildsFromArgs(int argc, char** argv, const char* builtHere) {
    std::vector<std::pair<std::string, std::string>> builds;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::size_t eq = arg.find('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "usage: %s [benchmark flags] [name=path/to/libphysics.so ...]\n", argv[0]);
            std::exit(1);
        }
        builds.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
    }
    if (builds.empty()) builds.emplace_back("this", builtHere);
    return builds;
}

}  // namespace bench

#endif
