// The force-and-torque callback: gravity, velocity limits and buoyancy.
#include "forces.h"

#include "convert.h"
#include "physics.h"
#include "world.h"

// Supplies the per-body force callback: it limits the body's velocities, sets its weight, and adds
// buoyancy when the entity is flagged buoyant and in fluid. Weight and buoyancy share one gravity
// vector, built from this acceleration and the entity's own direction; a gravity variable of 400
// gives 4.905. A separate function wakes a body.
float Physics_Gravity()
{
    if (!g_gravityCvar)
        return GRAVITY_ACCELERATION;
    const float scale = g_gravityCvar->floatValue / GRAVITY_DEFAULT_CVAR;
    return scale * GRAVITY_ACCELERATION;
}

void Physics_ApplyForceAndTorque(const NewtonBody* body, dFloat timestep, int threadIndex)
{
    (void)timestep, (void)threadIndex;
    const float g = Physics_Gravity();
    const auto* entity = static_cast<const PhysicsActor*>(NewtonBodyGetUserData(body));
    if (!entity)
        return;

    float v[3], w[3];
    NewtonBodyGetVelocity(body, v);
    NewtonBodyGetOmega(body, w);
    Physics_ClampVelocity(body, v);
    Physics_ClampOmega(body, w);

    float mass, ixx, iyy, izz;
    NewtonBodyGetMassMatrix(body, &mass, &ixx, &iyy, &izz);

    float direction[3], gv[3], force[3];
    Physics_Swizzle(entity->gravityDirection, direction);
    for (int i = 0; i < 3; ++i) {
        gv[i] = g * direction[i];
        // The mass factor gives bodies of different mass the same acceleration; a mass of 0 gives
        // no force.
        force[i] = mass * gv[i];
    }
    // This replaces the body's force, so it must come before the buoyancy call, which adds to it.
    NewtonBodySetForce(body, force);

    if ((entity->flags & ACTOR_FLAG_BUOYANT) && entity->inFluid != 0) {
        // The plane callback runs inside the call, so the height may live on this stack.
        float height = entity->fluidSurfaceHeight * PHYSICS_INCHES_TO_METRES;
        NewtonBodyAddBuoyancyForce(body, entity->fluidDensity * BUOYANCY_DENSITY_SCALE,
                                   BUOYANCY_LINEAR_VISCOSITY, BUOYANCY_ANGULAR_VISCOSITY, gv,
                                   Physics_BuoyancyPlane, &height);
    }
}

int Physics_BuoyancyPlane(const int collisionId, void* context, const dFloat* globalMatrix,
                          dFloat* plane)
{
    (void)collisionId, (void)globalMatrix;
    const float height = *static_cast<const float*>(context);
    plane[0] = 0.0f;
    plane[1] = 1.0f;
    plane[2] = 0.0f;
    // The plane equation is y - height = 0, so a point 1 m under the surface evaluates to -1.
    plane[3] = -height;
    return 1;
}

void Physics_WakeBody(const NewtonBody* body, void* userData)
{
    (void)userData;
    PhysicsMatrix m;
    NewtonBodyGetMatrix(body, m);
    NewtonBodySetFreezeState(body, 0);
    // A zero impulse leaves the velocities unchanged.
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    NewtonBodyAddImpulse(body, zero, &m[12]);
}
