// Collision shapes of entities: boxes, upright round shapes, registered trees and model hulls.
#include "collide.h"

#include <climits>
#include <cmath>

#include "convert.h"
#include "module.h"
#include "tree_registry.h"

namespace {

using UprightMaker = NewtonCollision* (*)(const NewtonWorld*, dFloat, dFloat, int, const dFloat*);

// A size that the library can be handed whatever the bounds were.
float validSize(float v)
{
    const float a = std::fabs(v);
    return a > COLLISION_MIN_SIZE ? a : COLLISION_MIN_SIZE;
}

// The upright shapes: the shape's own axis (its local x) turned onto the world's +y.
NewtonCollision* createUpright(const NewtonWorld* world, const PhysicsActor* entity,
                               UprightMaker make, bool standing, const char* failure)
{
    float lo[3], hi[3], s[3];
    Physics_LengthToPhysics(entity->mins, lo);
    Physics_LengthToPhysics(entity->maxs, hi);
    for (int i = 0; i < 3; ++i)
        s[i] = entity->size[i] * PHYSICS_INCHES_TO_METRES;  // host order

    // A size that comes out negative (inverted bounds) counts by its magnitude.
    const float sx = std::fabs(s[0]), sy = std::fabs(s[1]);
    const float radius = validSize((sx > sy ? sx : sy) / 2.0f);
    const float height = validSize(s[2]);

    float centre[3];
    for (int i = 0; i < 3; ++i)
        centre[i] = (lo[i] + hi[i]) / 2.0f;
    if (standing)  // on the bounds' bottom, the lower of the two heights when they are inverted
        centre[1] = std::fmin(lo[1], hi[1]) + height / 2.0f;

    PhysicsMatrix offset;
    Matrix_Identity(offset);
    const float upright[3] = {-PHYSICS_HALF_PI, 0.0f, 0.0f};
    Matrix_FromAngles(offset, upright);
    Matrix_SetTranslation(offset, centre);

    NewtonCollision* shape = make(world, radius, height, COLLISION_SHAPE_ID, offset);
    if (!shape)
        g_host.Con_PrintMessage("%s", failure);
    return shape;
}

}  // namespace

NewtonCollision* NewtonCollide_CreateBox(const NewtonWorld* world, const PhysicsActor* entity,
                                         float heightScale, const float minAdd[3],
                                         const float maxAdd[3])
{
    float grownMin[3], grownMax[3];
    for (int i = 0; i < 3; ++i) {
        grownMin[i] = entity->mins[i] + minAdd[i];
        grownMax[i] = entity->maxs[i] + maxAdd[i];
    }
    float lo[3], hi[3];
    Physics_LengthToPhysics(grownMin, lo);
    Physics_LengthToPhysics(grownMax, hi);

    float size[3];
    for (int i = 0; i < 3; ++i)
        size[i] = hi[i] - lo[i];
    size[1] = size[1] * heightScale;

    // The box keeps its bottom at lo.y whatever the height scale; with inverted bounds the lower
    // of the two heights is the bottom.
    const float bottom = std::fmin(lo[1], hi[1]);
    const float centre[3] = {(lo[0] + hi[0]) / 2.0f, bottom + std::fabs(size[1]) / 2.0f,
                             (lo[2] + hi[2]) / 2.0f};
    PhysicsMatrix offset;
    Matrix_Identity(offset);
    Matrix_SetTranslation(offset, centre);

    NewtonCollision* shape = NewtonCreateBox(world, validSize(size[0]), validSize(size[1]),
                                             validSize(size[2]), COLLISION_SHAPE_ID, offset);
    if (!shape)
        g_host.Con_PrintMessage("NewtonCollide_CreateForActor: NewtonCreateBox failed\n");
    return shape;
}

NewtonCollision* NewtonCollide_CreateCylinder(const NewtonWorld* world, const PhysicsActor* entity)
{
    return createUpright(world, entity, NewtonCreateCylinder, false,
                         "NewtonCollide_CreateForActor: NewtonCreateCylinder failed\n");
}

NewtonCollision* NewtonCollide_CreateCone(const NewtonWorld* world, const PhysicsActor* entity)
{
    return createUpright(world, entity, NewtonCreateCone, false,
                         "NewtonCollide_CreateForActor: NewtonCreateCone failed\n");
}

NewtonCollision* NewtonCollide_CreateCapsule(const NewtonWorld* world, const PhysicsActor* entity)
{
    return createUpright(world, entity, NewtonCreateCapsule, true,
                         "NewtonCollide_CreateForActor: NewtonCreateCapsule failed\n");
}

NewtonCollision* NewtonCollide_CreateChamferCylinder(const NewtonWorld* world,
                                                     const PhysicsActor* entity)
{
    return createUpright(world, entity, NewtonCreateChamferCylinder, false,
                         "NewtonCollide_CreateForActor: NewtonCreateChamferCylinder failed\n");
}

NewtonCollision* NewtonCollide_CreateHull(const NewtonWorld* world, const PhysicsActor* entity)
{
    const HostModelHeader* model = nullptr;
    if (entity->modelIndex > 0)
        model = g_host.Ent_GetModel(const_cast<PhysicsActor*>(entity));
    if (model && model->hullLength != 0) {
        const int offset = model->hullOffset, length = model->hullLength;
        // A hull lies after the header, is no longer than a serialised shape can be, and ends at
        // an offset that an int holds. The image's own size is the host's: a hull within these
        // limits is read where the header puts it. A hull refused here is one the library
        // cannot read.
        NewtonCollision* shape = nullptr;
        if (offset >= static_cast<int>(sizeof(HostModelHeader)) && length > 0 &&
            length <= COLLISION_MAX_HULL_LENGTH && length <= INT_MAX - offset)
            shape = NewtonCollide_FromBytes(
                world, reinterpret_cast<const unsigned char*>(model) + offset, length);
        if (!shape)
            g_host.Con_PrintMessage(
                "NewtonCollide_CreateHull: NewtonCreateCollisionFromSerialization failed\n");
        return shape;
    }
    const float none[3] = {0.0f, 0.0f, 0.0f};
    return NewtonCollide_CreateBox(world, entity, 1.0f, none, none);
}

NewtonCollision* NewtonCollide_CreateForActor(const NewtonWorld* world, const PhysicsActor* entity)
{
    const float none[3] = {0.0f, 0.0f, 0.0f};
    const float inMin[3] = {COLLISION_INSET, COLLISION_INSET, COLLISION_INSET};
    const float inMax[3] = {-COLLISION_INSET, -COLLISION_INSET, -COLLISION_INSET};
    const int type = entity->collisionType;
    switch (type) {
    case COLLISION_BOX:
    case COLLISION_BOX_ALT:
        return NewtonCollide_CreateBox(world, entity, 1.0f, none, none);
    case COLLISION_CYLINDER:
        return NewtonCollide_CreateCylinder(world, entity);
    case COLLISION_CONE:
        return NewtonCollide_CreateCone(world, entity);
    case COLLISION_CAPSULE:
        return NewtonCollide_CreateCapsule(world, entity);
    case COLLISION_CHAMFER_CYLINDER:
        return NewtonCollide_CreateChamferCylinder(world, entity);
    case COLLISION_INSET_BOX:
        return NewtonCollide_CreateBox(world, entity, 1.0f, inMin, inMax);
    case COLLISION_HALF_BOX:
        return NewtonCollide_CreateBox(world, entity, COLLISION_HALF_HEIGHT, inMin, inMax);
    case COLLISION_TREE:
        return NewtonCollide_CreateTree(entity, nullptr, nullptr, world);
    case COLLISION_HULL:
        return NewtonCollide_CreateHull(world, entity);
    default:
        g_host.Con_PrintMessage("NewtonCollide_CreateForActor: unknown collisionType %i\n", type);
        return nullptr;
    }
}
