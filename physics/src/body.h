// Rigid bodies tied to host entities: one Newton body per physical entity, whose user data is the
// entity and whose pose and velocities are copied to and from the entity record.
#ifndef PHYSICS_BODY_H
#define PHYSICS_BODY_H

#include "Newton.h"
#include "physics.h"

// Margins (inches, on every side of the entity's world bounds) of the boxes of bodies to wake:
// around an entity whose pose was copied into its body, and around an entity that asks for its
// neighbours to be woken.
constexpr float BODY_WAKE_MARGIN_COPY = 1.0f;
constexpr float BODY_WAKE_MARGIN_NEAR = 10.0f;
// A body whose mass is below this is static in the library; an update that finds such a body
// takes its inertia afresh from the shape instead of scaling it from that mass.
constexpr float BODY_MIN_DYNAMIC_MASS = 0.001f;

// The entity's body, or NULL when it has none or its object is a ragdoll.
NewtonBody* Physics_BodyOf(const PhysicsActor* entity);

#endif
