// The force-and-torque callback of every body, its buoyancy plane, and the iterator that wakes
// bodies.
#ifndef PHYSICS_FORCES_H
#define PHYSICS_FORCES_H

#include "Newton.h"

// Gravity at the host's default "sv_gravity", and that default.
constexpr float GRAVITY_ACCELERATION = 9.81f;  // m/s^2
constexpr float GRAVITY_DEFAULT_CVAR = 800.0f;
// Buoyancy: the host's fluid density is scaled by this factor; the fluid's viscosities.
constexpr float BUOYANCY_DENSITY_SCALE = 0.016f;
constexpr float BUOYANCY_LINEAR_VISCOSITY = 0.000001f;
constexpr float BUOYANCY_ANGULAR_VISCOSITY = 0.0000001f;

// The current gravity: 9.81 scaled by "sv_gravity" / 800, or 9.81 without the variable.
float Physics_Gravity();
// Gravity along the entity's gravity direction, velocity limits and buoyancy.
void Physics_ApplyForceAndTorque(const NewtonBody* body, dFloat timestep, int threadIndex);
// The fluid surface (0, 1, 0, -h), h being the float `context` points to.
int Physics_BuoyancyPlane(const int collisionId, void* context, const dFloat* globalMatrix,
                          dFloat* plane);
// Wakes one body with a zero impulse at its position.
void Physics_WakeBody(const NewtonBody* body, void* userData);

#endif
