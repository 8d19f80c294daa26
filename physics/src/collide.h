// The collision shape of an entity, made from its collision type and bounds (inches, host axes)
// in the physics world's units and axes. Every maker hands its caller one reference, which the
// caller gives back with NewtonReleaseCollision once its body holds the shape; on failure a
// maker prints one console line and returns NULL.
#ifndef PHYSICS_COLLIDE_H
#define PHYSICS_COLLIDE_H

#include "Newton.h"
#include "physics.h"

// PhysicsActor::collisionType values.
enum PhysicsCollisionType : int32_t {
    COLLISION_BOX = 0,
    COLLISION_BOX_ALT = 1,     // the same box as type 0
    COLLISION_CYLINDER = 2,
    COLLISION_CONE = 3,
    COLLISION_NONE = 4,        // refused
    COLLISION_CAPSULE = 5,
    COLLISION_CHAMFER_CYLINDER = 6,
    COLLISION_INSET_BOX = 7,   // the box inset by COLLISION_INSET on every side
    COLLISION_HALF_BOX = 8,    // the lower half of the inset box
    COLLISION_TREE = 9,        // a registered tree
    COLLISION_HULL = 10,       // the model's hull, else the type 0 box
};

constexpr float COLLISION_INSET = 2.0f;        // inches
constexpr float COLLISION_HALF_HEIGHT = 0.5f;  // height scale of the half box
// Every primitive is made with this shape id.
constexpr int COLLISION_SHAPE_ID = 0;
// Smallest edge, radius or height handed to the library (metres): bounds that come out inverted
// or empty still make a valid shape.
constexpr float COLLISION_MIN_SIZE = 0.001f;
// Longest model hull read (bytes): the most that the library reads back of one serialised
// shape (64 MB). The module is not told how large a model image is; this only keeps an absurd
// length from sending the read cursor far beyond any image.
constexpr int COLLISION_MAX_HULL_LENGTH = 64 << 20;

// The shape of `entity` by its collision type.
NewtonCollision* NewtonCollide_CreateForActor(const NewtonWorld* world, const PhysicsActor* entity);

// A box of the bounds grown by minAdd and maxAdd (inches), its height scaled by heightScale
// with its bottom kept.
NewtonCollision* NewtonCollide_CreateBox(const NewtonWorld* world, const PhysicsActor* entity,
                                         float heightScale, const float minAdd[3],
                                         const float maxAdd[3]);
// Upright shapes whose own axis points along the host's up, centred on the bounds (the capsule
// stands on their bottom).
NewtonCollision* NewtonCollide_CreateCylinder(const NewtonWorld* world, const PhysicsActor* entity);
NewtonCollision* NewtonCollide_CreateCone(const NewtonWorld* world, const PhysicsActor* entity);
NewtonCollision* NewtonCollide_CreateCapsule(const NewtonWorld* world, const PhysicsActor* entity);
NewtonCollision* NewtonCollide_CreateChamferCylinder(const NewtonWorld* world,
                                                     const PhysicsActor* entity);
// The serialised hull of the entity's model, or the type 0 box when it has none.
NewtonCollision* NewtonCollide_CreateHull(const NewtonWorld* world, const PhysicsActor* entity);

#endif
