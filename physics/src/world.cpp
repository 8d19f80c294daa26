// The game's physics world: the library's memory, init, shut-down, clear, stepping and the
// static world body.
#include "world.h"

#include <cmath>

#include "convert.h"
#include "materials.h"
#include "module.h"
#include "operations.h"
#include "tree_registry.h"

NewtonWorld* g_world = nullptr;
NewtonBody* g_worldBody = nullptr;
HostCvar* g_gravityCvar = nullptr;
HostCvar* g_ragdollSelfCollideCvar = nullptr;
int g_suppressRagdollMessages = 0;

namespace {

// Set from the host's first refusal until it hands out a block again: one console line a shortage.
bool g_libraryRefused = false;

}  // namespace

void* Physics_NewtonAlloc(int size)
{
    void* block = g_host.Mem_AllocTagged(size, PHYSICS_TAG_LIBRARY, "NewtonLibrary", 0);
    if (block) {
        g_libraryRefused = false;
    } else if (!g_libraryRefused) {
        // The library carries on from its reserve and takes no new work until it has its reserve
        // back; the operations it refuses meanwhile report their own failures.
        g_libraryRefused = true;
        g_host.Con_PrintMessage("Physics_NewtonAlloc: Mem_AllocTagged failed\n");
    }
    return block;
}

void Physics_NewtonFree(void* block, int size)
{
    (void)size;
    g_host.Mem_FreeBlock(block);
}

int Physics_Init()
{
    NewtonSetMemorySystem(Physics_NewtonAlloc, Physics_NewtonFree);
    // A second init keeps the world it made before: the host's entities may still hold its
    // bodies, and a new world would leave the old one behind.
    if (!g_world) {
        g_world = NewtonCreate();
        if (!g_world) {
            g_host.Con_PrintMessage("Physics_Init: NewtonCreate failed\n");
            return 0;
        }
        NewtonSetPlatformArchitecture(g_world, WORLD_PLATFORM_ARCHITECTURE);
        NewtonSetSolverModel(g_world, WORLD_SOLVER_MODEL);
        NewtonSetFrictionModel(g_world, WORLD_FRICTION_MODEL);
        NewtonSetMinimumFrameRate(g_world, WORLD_MINIMUM_FRAME_RATE);
    }
    g_gravityCvar = g_host.Cvar_Lookup("sv_gravity");
    g_ragdollSelfCollideCvar = g_host.Cvar_Lookup("phys_ragdollSelfCollide");
    return 1;
}

void Physics_ClearWorld()
{
    if (!g_world)
        return;
    // Every body goes, the world body, ragdoll bones and their joints with it.
    NewtonDestroyAllBodies(g_world);
    g_worldBody = nullptr;
    NewtonMaterialDestroyAllGroupID(g_world);
    NewtonCollide_FreeTrees();
    NewtonInvalidateCache(g_world);
}

void Physics_Shutdown()
{
    // Trees can be registered without a world (after a failed init); the module's copies of
    // them go at shut-down all the same.
    if (!g_world) {
        NewtonCollide_FreeTrees();
        return;
    }
    Physics_ClearWorld();
    NewtonDestroy(g_world);
    g_world = nullptr;
}

void Physics_Simulate(float seconds)
{
    if (g_world && g_worldBody)
        NewtonUpdate(g_world, seconds);
}

namespace {

// World bounds that can be a world box: finite, and no minimum above its maximum.
bool validBounds(const float mins[3], const float maxs[3])
{
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(mins[i]) || !std::isfinite(maxs[i]) || mins[i] > maxs[i])
            return false;
    return true;
}

}  // namespace

void Physics_CreateWorld()
{
    if (!g_world)
        return;
    Physics_SetupMaterials();

    // A world built again replaces its static body rather than adding a second one.
    if (g_worldBody) {
        NewtonDestroyBody(g_world, g_worldBody);
        g_worldBody = nullptr;
    }

    float mins[3], maxs[3];
    NewtonCollision* shape = NewtonCollide_CreateForWorld(g_world, mins, maxs);
    if (!shape) {
        g_host.Con_PrintMessage("Physics_CreateWorld: NewtonCollide_CreateForWorld failed\n");
        return;
    }

    PhysicsMatrix matrix;
    Matrix_Identity(matrix);
    g_worldBody = NewtonCreateBody(g_world, shape, matrix);
    if (!g_worldBody) {
        NewtonReleaseCollision(g_world, shape);
        g_host.Con_PrintMessage("Physics_CreateWorld: NewtonCreateBody failed\n");
        return;
    }
    // No mass and no force callback: the world body is static.
    NewtonBodySetUserData(g_worldBody, nullptr);
    NewtonReleaseCollision(g_world, shape);

    if (validBounds(mins, maxs)) {
        for (int i = 0; i < 3; ++i) {
            mins[i] = mins[i] - WORLD_SIZE_MARGIN;
            maxs[i] = maxs[i] + WORLD_SIZE_MARGIN;
        }
        NewtonSetWorldSize(g_world, mins, maxs);
    } else {
        g_host.Con_PrintMessage("Physics_CreateWorld: bad world bounds, world size unchanged\n");
    }
    NewtonInvalidateCache(g_world);
}

void Physics_SuppressRagdollMessages(int suppress)
{
    g_suppressRagdollMessages = suppress;
}
