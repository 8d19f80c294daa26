// Rigid bodies tied to host entities.
#include "operations.h"

// Bodies live in the physics library's world, which this build does not link yet: without a
// world the body operations must not be called, and until then they do nothing.
void Physics_CreateRigidBody(PhysicsActor* entity)
{
    (void)entity;
}

void Physics_UpdateRigidBody(PhysicsActor* entity)
{
    (void)entity;
}

void Physics_DestroyRigidBody(PhysicsActor* entity)
{
    (void)entity;
}

void Physics_BodyToEntity(PhysicsActor* entity)
{
    (void)entity;
}

void Physics_EntityToBody(PhysicsActor* entity, int stop)
{
    (void)entity, (void)stop;
}

void Physics_WakeBodiesNear(PhysicsActor* entity)
{
    (void)entity;
}

void Physics_ApplyImpulse(PhysicsActor* entity, const float deltaVelocity[3], const float point[3])
{
    (void)entity, (void)deltaVelocity, (void)point;
}

void Physics_EntityToBodyAndWake(PhysicsActor* entity)
{
    (void)entity;
}

void Physics_SetContinuousCollision(PhysicsActor* entity, int state)
{
    (void)entity, (void)state;
}

void Physics_TransferBody(PhysicsActor* from, PhysicsActor* to)
{
    (void)from, (void)to;
}
