// The exported entry points and the game-side tables.
#include "module.h"

#include <cstring>

#include "operations.h"
#include "tool.h"

// Exchanges function tables with the host: Initialize hands out the game operations and keeps a
// copy of the host's services. Code that calls through g_host, such as the collision filters and
// the ragdoll messages, depends on a successful Initialize having run first.
PhysicsHostTable g_host;
PhysicsExports g_exports;

namespace {

void fillExports()
{
    // Clearing comes first, so an entry without an assignment below reads as null instead of stale
    // data.
    std::memset(&g_exports, 0, sizeof g_exports);
    g_exports.size = PHYSICS_EXPORTS_SIZE;
    g_exports.Physics_Init = Physics_Init;
    g_exports.Physics_Shutdown = Physics_Shutdown;
    g_exports.Physics_ClearWorld = Physics_ClearWorld;
    g_exports.Physics_Simulate = Physics_Simulate;
    g_exports.NewtonCollide_RegisterTree = NewtonCollide_RegisterTree;
    g_exports.Physics_CreateWorld = Physics_CreateWorld;
    g_exports.Physics_CreateRigidBody = Physics_CreateRigidBody;
    g_exports.Physics_UpdateRigidBody = Physics_UpdateRigidBody;
    g_exports.Physics_DestroyRigidBody = Physics_DestroyRigidBody;
    g_exports.Physics_BodyToEntity = Physics_BodyToEntity;
    g_exports.Physics_EntityToBody = Physics_EntityToBody;
    g_exports.Physics_WakeBodiesNear = Physics_WakeBodiesNear;
    g_exports.Physics_ApplyImpulse = Physics_ApplyImpulse;
    g_exports.Physics_EntityToBodyAndWake = Physics_EntityToBodyAndWake;
    g_exports.Physics_AnglesToAxes = Physics_AnglesToAxes;
    g_exports.Physics_Trace = Physics_Trace;
    g_exports.Physics_SuppressRagdollMessages = Physics_SuppressRagdollMessages;
    g_exports.Physics_SetContinuousCollision = Physics_SetContinuousCollision;
    g_exports.Physics_TransferBody = Physics_TransferBody;
    g_exports.Physics_GetSaveSize = Physics_GetSaveSize;
    g_exports.Physics_SaveBody = Physics_SaveBody;
    g_exports.Physics_RestoreBody = Physics_RestoreBody;
}

}  // namespace

extern "C" PHYSICS_API int Initialize(const PhysicsHostTable* host, PhysicsExports* out)
{
    // The size must match exactly; a larger table is refused too. On refusal neither the caller's
    // table nor the module's two copies change. The size field of `out` is not read, so the caller
    // must provide room for a full PhysicsExports.
    if (!host || !out || host->size != PHYSICS_HOST_TABLE_SIZE)
        return 0;
    fillExports();
    std::memcpy(out, &g_exports, sizeof g_exports);
    // The host's table need not outlive the call: the module works from its own copy.
    std::memcpy(&g_host, host, sizeof g_host);
    return 1;
}

// Fills neither g_host nor g_exports itself; the result is whatever Tool_InitializeEx returns.
extern "C" PHYSICS_API int InitializeEx(PhysicsExExports* out)
{
    return Tool_InitializeEx(out);
}
