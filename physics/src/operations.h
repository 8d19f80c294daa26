// The game operations of PhysicsExports, in table order.
#ifndef PHYSICS_OPERATIONS_H
#define PHYSICS_OPERATIONS_H

#include "physics.h"

// World (world.cpp).
int Physics_Init();
void Physics_Shutdown();
void Physics_ClearWorld();
void Physics_Simulate(float seconds);
void Physics_CreateWorld();
void Physics_SuppressRagdollMessages(int suppress);

// Tree registry (collide.cpp).
void NewtonCollide_RegisterTree(int id, float minX, float minY, float minZ, float maxX, float maxY,
                                float maxZ, int length, const void* data);

// Bodies (body.cpp).
void Physics_CreateRigidBody(PhysicsActor* entity);
void Physics_UpdateRigidBody(PhysicsActor* entity);
// For a ragdoll, a pose message with a bone count of 0 goes out before the bones are deleted and
// the entity's physics state is cleared.
void Physics_DestroyRigidBody(PhysicsActor* entity);
void Physics_BodyToEntity(PhysicsActor* entity);
void Physics_EntityToBody(PhysicsActor* entity, int stop);
void Physics_WakeBodiesNear(PhysicsActor* entity);
// On a ragdoll only the first root bone can take the impulse; if that root has no body, the
// impulse is dropped. Both vectors come in host units.
void Physics_ApplyImpulse(PhysicsActor* entity, const float deltaVelocity[3], const float point[3]);
void Physics_EntityToBodyAndWake(PhysicsActor* entity);
void Physics_SetContinuousCollision(PhysicsActor* entity, int state);
// A ragdoll moves whole: `from` loses its pointer, and the bodies' user data is set to `to`, so
// filters and contacts see the new entity.
void Physics_TransferBody(PhysicsActor* from, PhysicsActor* to);

// Records and conversions (convert.cpp).
void Physics_AnglesToAxes(PhysicsActor* entity);

// Traces (trace.cpp).
void Physics_Trace(PhysicsTraceResult* result, float startX, float startY, float startZ,
                   float minsX, float minsY, float minsZ, float maxsX, float maxsY, float maxsZ,
                   float endX, float endY, float endZ, int passEntity, int passEntity2, int mask);

// Save and restore (save.cpp).
int Physics_GetSaveSize(PhysicsActor* entity);
int Physics_SaveBody(PhysicsActor* entity, void* buffer);
// Ragdoll bones need slot order here, because a bone without a body builds its world pose from its
// parent's restored one.
int Physics_RestoreBody(PhysicsActor* entity, const void* buffer);

#endif
