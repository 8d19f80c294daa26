// The game's physics world and its module state.
#ifndef PHYSICS_WORLD_H
#define PHYSICS_WORLD_H

// Non-zero stops the ragdoll pose messages; 0 at load.
extern int g_suppressRagdollMessages;

#endif
