// The two material groups, their pair defaults and the collision callbacks of every pair.
#ifndef PHYSICS_MATERIALS_H
#define PHYSICS_MATERIALS_H

#include "Newton.h"

// The world's default group: ordinary bodies and the world body use it.
extern int g_defaultMaterial;
// The group of ragdoll bone bodies.
extern int g_ragdollMaterial;

// Pair defaults.
constexpr float MATERIAL_ELASTICITY = 0.25f;
constexpr float MATERIAL_SOFTNESS = 0.15f;
constexpr float MATERIAL_STATIC_FRICTION = 0.9f;
constexpr float MATERIAL_KINETIC_FRICTION = 0.7f;
constexpr float MATERIAL_RAGDOLL_STATIC_FRICTION = 0.5f;
constexpr float MATERIAL_RAGDOLL_KINETIC_FRICTION = 0.4f;

// Gets the default group, creates the ragdoll group and sets the four pairs.
void Physics_SetupMaterials();

// Pair filters: 1 lets the two bodies collide, 0 drops the pair. A body without an entity (the
// world body) collides with everything.
int Physics_AABBOverlapDefault(const NewtonMaterial* material, const NewtonBody* body0,
                               const NewtonBody* body1, int threadIndex);
int Physics_AABBOverlapRagdoll(const NewtonMaterial* material, const NewtonBody* body0,
                               const NewtonBody* body1, int threadIndex);
// Reports a touch between the entities of the two bodies to the host; the world entity stands
// in for a body without one.
void Physics_ContactsProcess(const NewtonJoint* contact, dFloat timestep, int threadIndex);

#endif
