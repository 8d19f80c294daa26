// Rigid bodies tied to host entities: create, update and destroy, the copies of pose and
// velocities in both directions, waking, impulses, continuous collision and transfer.
//
// The module keeps no table of bodies: an entity's body hangs at its physicsObject and the body's
// user data is the entity. Every operation first looks at the entity's object; an object under
// PHYSICS_STATE_RAGDOLL is a ragdoll, which has its own operations.
#include "body.h"

#include <cmath>

#include "collide.h"
#include "convert.h"
#include "forces.h"
#include "module.h"
#include "operations.h"
#include "ragdoll.h"
#include "world.h"

namespace {

bool isRagdoll(const PhysicsActor* entity)
{
    return (entity->physicsState & PHYSICS_STATE_RAGDOLL) != 0;
}

NewtonBody* bodyOf(const PhysicsActor* entity)
{
    return static_cast<NewtonBody*>(entity->physicsObject);
}

// Whether the entity's body is to be static: a static entity, or one whose mass cannot be a
// body's (reported on the console under the name of the operation).
bool staticBody(const PhysicsActor* entity, const char* operation)
{
    if (entity->physicsState & PHYSICS_STATE_STATIC)
        return true;
    if (!std::isfinite(entity->mass) || entity->mass < 0.0f) {
        g_host.Con_PrintMessage("%s: invalid mass, body made static\n", operation);
        return true;
    }
    return false;
}

// The mass matrix from the entity's mass and the unit-mass inertia of the shape; all zero for a
// static body.
void setMassFromShape(const NewtonBody* body, const PhysicsActor* entity, const float inertia[3],
                      const char* operation)
{
    if (staticBody(entity, operation)) {
        NewtonBodySetMassMatrix(body, 0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    const float m = entity->mass;
    NewtonBodySetMassMatrix(body, m, m * inertia[0], m * inertia[1], m * inertia[2]);
}

void setDamping(const NewtonBody* body, const PhysicsActor* entity)
{
    NewtonBodySetLinearDamping(body, entity->linearDamping);
    NewtonBodySetAngularDamping(body, entity->angularDamping);
}

// The entity's velocities in the physics world's units and axes.
void entityVelocities(const PhysicsActor* entity, float v[3], float w[3])
{
    Physics_LengthToPhysics(entity->velocity, v);
    Physics_OmegaToPhysics(entity->angularVelocity, w);
}

// Wakes every body whose box overlaps the entity's world bounds grown by `margin` inches on
// every side (the margin is added before the conversion).
void wakeAround(const PhysicsActor* entity, float margin)
{
    float lo[3], hi[3];
    for (int i = 0; i < 3; ++i) {
        lo[i] = entity->absMin[i] - margin;
        hi[i] = entity->absMax[i] + margin;
    }
    float low[3], high[3];
    Physics_LengthToPhysics(lo, low);
    Physics_LengthToPhysics(hi, high);
    NewtonWorldForEachBodyInAABBDo(g_world, low, high, Physics_WakeBody, nullptr);
}

// Destroys the entity's object by its kind and leaves the entity without one.
void destroyObject(PhysicsActor* entity)
{
    if (isRagdoll(entity)) {
        // The ragdoll's own operation clears physicsObject and physicsState itself.
        PhysicsRagdoll_Destroy(entity);
        NewtonInvalidateCache(g_world);
        return;
    }
    NewtonDestroyBody(g_world, bodyOf(entity));
    NewtonInvalidateCache(g_world);
    entity->physicsObject = nullptr;
    entity->physicsState = 0;
}

}  // namespace

NewtonBody* Physics_BodyOf(const PhysicsActor* entity)
{
    if (!entity || !entity->physicsObject || isRagdoll(entity))
        return nullptr;
    return bodyOf(entity);
}

void Physics_CreateRigidBody(PhysicsActor* entity)
{
    if (!entity)
        return;
    // A re-created object keeps the kind the entity asks for: destroying the old one clears
    // physicsState, which would turn a static or ragdoll entity into a plain dynamic one.
    const int kind = entity->physicsState & (PHYSICS_STATE_STATIC | PHYSICS_STATE_RAGDOLL);
    if (entity->physicsObject)
        destroyObject(entity);
    entity->physicsState |= kind;

    if (isRagdoll(entity)) {
        // The ragdoll is built from the entity's model.
        PhysicsRagdoll_Create(g_world, entity);
        NewtonInvalidateCache(g_world);
        return;
    }

    NewtonCollision* shape = NewtonCollide_CreateForActor(g_world, entity);
    if (!shape) {
        g_host.Con_PrintMessage("Physics_CreateRigidBody: NewtonCollide_CreateForActor failed\n");
        return;
    }

    // A new body takes its orientation from the angles whatever form the entity holds it in.
    float radians[3];
    for (int i = 0; i < 3; ++i)
        radians[i] = Physics_DegreesToRadians(entity->angles[i]);
    float position[3];
    Physics_LengthToPhysics(entity->origin, position);
    PhysicsMatrix matrix;
    Matrix_Identity(matrix);
    Matrix_FromAngles(matrix, radians);
    Matrix_SetTranslation(matrix, position);

    NewtonBody* body = NewtonCreateBody(g_world, shape, matrix);
    if (!body) {
        g_host.Con_PrintMessage("Physics_CreateRigidBody: NewtonCreateBody failed\n");
        NewtonReleaseCollision(g_world, shape);
        return;
    }

    float inertia[3] = {0.0f, 0.0f, 0.0f}, centre[3] = {0.0f, 0.0f, 0.0f};
    NewtonConvexCollisionCalculateInertialMatrix(shape, inertia, centre);
    NewtonBodySetCentreOfMass(body, centre);
    setMassFromShape(body, entity, inertia, "Physics_CreateRigidBody");

    NewtonBodySetForceAndTorqueCallback(body, Physics_ApplyForceAndTorque);
    NewtonBodySetUserData(body, entity);
    setDamping(body, entity);

    // The body holds its own reference to the shape.
    NewtonReleaseCollision(g_world, shape);
    NewtonInvalidateCache(g_world);
    entity->physicsObject = body;
    entity->physicsPending = 0;
}

void Physics_UpdateRigidBody(PhysicsActor* entity)
{
    // A ragdoll applies no pending changes and keeps them pending.
    NewtonBody* body = Physics_BodyOf(entity);
    if (!body)
        return;
    const int pending = entity->physicsPending;

    if (pending & PHYSICS_PENDING_SHAPE) {
        // Without a new shape the body keeps its old shape and mass.
        NewtonCollision* shape = NewtonCollide_CreateForActor(g_world, entity);
        if (shape) {
            float inertia[3] = {0.0f, 0.0f, 0.0f}, centre[3] = {0.0f, 0.0f, 0.0f};
            NewtonConvexCollisionCalculateInertialMatrix(shape, inertia, centre);
            NewtonBodySetCollision(body, shape);
            NewtonBodySetCentreOfMass(body, centre);
            setMassFromShape(body, entity, inertia, "Physics_UpdateRigidBody");
            NewtonReleaseCollision(g_world, shape);
        }
    }

    if (pending & PHYSICS_PENDING_MASS) {
        // A new shape has already set the mass.
        if (!(pending & PHYSICS_PENDING_SHAPE)) {
            if (staticBody(entity, "Physics_UpdateRigidBody")) {
                NewtonBodySetMassMatrix(body, 0.0f, 0.0f, 0.0f, 0.0f);
            } else {
                float old = 0.0f, ixx = 0.0f, iyy = 0.0f, izz = 0.0f;
                NewtonBodyGetMassMatrix(body, &old, &ixx, &iyy, &izz);
                if (old < BODY_MIN_DYNAMIC_MASS) {
                    // A static body has no inertia to scale: take the shape's, as for unit mass.
                    float inertia[3] = {0.0f, 0.0f, 0.0f}, centre[3] = {0.0f, 0.0f, 0.0f};
                    NewtonConvexCollisionCalculateInertialMatrix(NewtonBodyGetCollision(body),
                                                                 inertia, centre);
                    NewtonBodySetCentreOfMass(body, centre);
                    ixx = inertia[0], iyy = inertia[1], izz = inertia[2];
                    old = 1.0f;
                }
                // The inertia scales with the new mass.
                const float m = entity->mass;
                NewtonBodySetMassMatrix(body, m, m * ixx / old, m * iyy / old, m * izz / old);
            }
        }
        setDamping(body, entity);
    }

    entity->physicsPending = 0;
}

void Physics_DestroyRigidBody(PhysicsActor* entity)
{
    if (!entity || !entity->physicsObject)
        return;
    destroyObject(entity);
}

void Physics_BodyToEntity(PhysicsActor* entity)
{
    if (!entity || !entity->physicsObject)
        return;
    if (isRagdoll(entity)) {
        // A ragdoll writes its bones' poses through its own update.
        PhysicsRagdoll_Update(entity);
        return;
    }
    const NewtonBody* body = bodyOf(entity);
    // A frozen body leaves the entity alone; a sleeping one is copied as usual.
    if (NewtonBodyGetFreezeState(body) != 0)
        return;

    PhysicsMatrix matrix;
    NewtonBodyGetMatrix(body, matrix);
    Physics_MatrixToEntityPose(matrix, entity);

    float v[3], w[3];
    NewtonBodyGetVelocity(body, v);
    NewtonBodyGetOmega(body, w);
    Physics_LengthToHost(v, entity->velocity);
    Physics_OmegaToHost(w, entity->angularVelocity);
}

void Physics_EntityToBody(PhysicsActor* entity, int stop)
{
    if (!entity || !entity->physicsObject)
        return;
    if (isRagdoll(entity)) {
        // A ragdoll is driven by its bodies in both copy directions, through its own update.
        PhysicsRagdoll_Update(entity);
        return;
    }
    // A stopped body stays stopped: a second stop changes nothing, not even the pose.
    if (stop && (entity->physicsState & PHYSICS_STATE_STOPPED))
        return;

    float v[3] = {0.0f, 0.0f, 0.0f}, w[3] = {0.0f, 0.0f, 0.0f};
    if (stop) {
        entity->physicsState |= PHYSICS_STATE_STOPPED;
    } else {
        entity->physicsState &= ~PHYSICS_STATE_STOPPED;
        entityVelocities(entity, v, w);
    }
    const NewtonBody* body = bodyOf(entity);
    NewtonBodySetVelocity(body, v);
    NewtonBodySetOmega(body, w);

    PhysicsMatrix matrix;
    Physics_EntityPoseToMatrix(entity, matrix);
    NewtonBodySetMatrix(body, matrix);

    if (!stop)
        wakeAround(entity, BODY_WAKE_MARGIN_COPY);
}

void Physics_WakeBodiesNear(PhysicsActor* entity)
{
    // The entity needs no object: its bounds say where to wake.
    if (!entity)
        return;
    wakeAround(entity, BODY_WAKE_MARGIN_NEAR);
}

void Physics_ApplyImpulse(PhysicsActor* entity, const float deltaVelocity[3], const float point[3])
{
    if (!entity || !entity->physicsObject)
        return;
    if (!deltaVelocity || !point) {
        g_host.Con_PrintMessage("Physics_ApplyImpulse: no velocity change or point given\n");
        return;
    }
    if (isRagdoll(entity)) {
        // A ragdoll takes the impulse on its root bone.
        PhysicsRagdoll_ApplyImpulse(entity, deltaVelocity, point);
        return;
    }
    float dv[3], at[3];
    Physics_LengthToPhysics(deltaVelocity, dv);
    Physics_LengthToPhysics(point, at);
    NewtonBodyAddImpulse(bodyOf(entity), dv, at);
}

void Physics_EntityToBodyAndWake(PhysicsActor* entity)
{
    // A plain body only: a ragdoll is left alone. physicsState is not touched.
    NewtonBody* body = Physics_BodyOf(entity);
    if (!body)
        return;
    float v[3], w[3];
    entityVelocities(entity, v, w);
    NewtonBodySetVelocity(body, v);
    NewtonBodySetOmega(body, w);

    PhysicsMatrix matrix;
    Physics_EntityPoseToMatrix(entity, matrix);
    NewtonBodySetMatrix(body, matrix);

    // A zero velocity change at the body's own position wakes and unfreezes it.
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    NewtonBodyAddImpulse(body, zero, &matrix[12]);

    wakeAround(entity, BODY_WAKE_MARGIN_COPY);
}

void Physics_SetContinuousCollision(PhysicsActor* entity, int state)
{
    // A ragdoll is left alone.
    NewtonBody* body = Physics_BodyOf(entity);
    if (!body)
        return;
    NewtonBodySetContinuousCollisionMode(body, static_cast<unsigned>(state));
}

void Physics_TransferBody(PhysicsActor* from, PhysicsActor* to)
{
    // A transfer onto the entity itself would destroy the body it is about to keep.
    if (!from || !to || from == to || !from->physicsObject)
        return;
    if (to->physicsObject)
        destroyObject(to);

    if (isRagdoll(from)) {
        // A ragdoll moves with its bones.
        PhysicsRagdoll_Transfer(from, to);
        return;
    }
    NewtonBody* body = bodyOf(from);
    to->physicsObject = body;
    from->physicsObject = nullptr;
    // The source keeps its own state and pending bits.
    to->physicsState = from->physicsState;
    to->physicsPending = from->physicsPending;
    NewtonBodySetUserData(body, to);
}
