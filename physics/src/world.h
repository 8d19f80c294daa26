// The game's physics world and its module state.
#ifndef PHYSICS_WORLD_H
#define PHYSICS_WORLD_H

#include "Newton.h"
#include "physics.h"

// The game's physics world; NULL before the init operation and after shut-down.
extern NewtonWorld* g_world;
// The static body of the world tree; NULL until the create-world operation succeeds, and again
// after a clear.
extern NewtonBody* g_worldBody;
// "sv_gravity" and "phys_ragdollSelfCollide" as the host looked them up at init, or NULL; read
// through at every use, so a change on the host's side takes effect at once.
extern HostCvar* g_gravityCvar;
extern HostCvar* g_ragdollSelfCollideCvar;
// Non-zero stops the ragdoll pose messages; 0 at load.
extern int g_suppressRagdollMessages;

// World settings made by the init operation.
constexpr int WORLD_PLATFORM_ARCHITECTURE = 2;
constexpr int WORLD_SOLVER_MODEL = 1;
constexpr int WORLD_FRICTION_MODEL = 0;
constexpr float WORLD_MINIMUM_FRAME_RATE = 60.0f;
// How far the world extends beyond the bounds of the world tree on every side (32 inches).
constexpr float WORLD_SIZE_MARGIN = 0.8128f;

// The library's memory hooks: every block goes to the host with tag 17 and "NewtonLibrary".
void* Physics_NewtonAlloc(int size);
void Physics_NewtonFree(void* block, int size);

#endif
