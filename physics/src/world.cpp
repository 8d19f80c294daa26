// The game's physics world: init, shut-down, clear, stepping and the static world body.
#include "world.h"

#include "operations.h"

int g_suppressRagdollMessages = 0;

// The world and its materials are built over the physics library, which this build does not
// link yet: until then no world exists, so init reports failure and the world operations do
// what they do without a world, which is nothing.
int Physics_Init()
{
    return 0;
}

void Physics_Shutdown() {}

void Physics_ClearWorld() {}

void Physics_Simulate(float seconds)
{
    (void)seconds;
}

void Physics_CreateWorld() {}

void Physics_SuppressRagdollMessages(int suppress)
{
    g_suppressRagdollMessages = suppress;
}
