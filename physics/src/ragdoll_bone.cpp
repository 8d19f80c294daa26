// A ragdoll's bone slot: set-up, its body and joint, and the rebuild of the joint.
#include "ragdoll_bone.h"

#include <cstring>

#include "convert.h"
#include "forces.h"
#include "baselib.h"
#include "materials.h"
#include "module.h"

PhysicsRagdollBone::PhysicsRagdollBone()
    : newtonWorld(nullptr),
      entity(nullptr),
      body(nullptr),
      joint(nullptr),
      parent(nullptr),
      jointParent(nullptr),
      localMatrix{},
      worldMatrix{},
      jointPin{},
      coneLimit(0.0f),
      twistLimit(0.0f),
      bodyMatrix{},
      index(0),
      sendCounter(0),
      flags(0)
{
}

PhysicsRagdollBone::~PhysicsRagdollBone()
{
    // The joint holds the body: it goes first.
    if (joint)
        NewtonDestroyJoint(newtonWorld, joint);
    if (body)
        NewtonDestroyBody(newtonWorld, body);
}

void PhysicsRagdollBone::Setup(int boneIndex, PhysicsRagdollBone* parentBone, float mass,
                               const float pin[3], float cone, float twist,
                               const float local[3][4], const NewtonCollision* shape,
                               PhysicsActor* owner)
{
    coneLimit = cone;
    twistLimit = twist;
    std::memcpy(localMatrix, local, sizeof localMatrix);
    if (parentBone)
        Lb_ConcatTransforms(parentBone->worldMatrix, localMatrix, worldMatrix);
    else
        std::memcpy(worldMatrix, localMatrix, sizeof worldMatrix);

    index = boneIndex;
    parent = parentBone;
    entity = owner;
    body = nullptr;
    jointParent = nullptr;
    sendCounter = BONE_INITIAL_SEND_COUNT;
    flags = 0;

    if (!shape) {
        flags = BONE_STATIC | BONE_ASLEEP;
        return;
    }

    Physics_BoneToMatrix(worldMatrix, bodyMatrix);
    body = NewtonCreateBody(newtonWorld, shape, bodyMatrix);
    if (!body)
        return;  // dynamic in the counts, but without a body or a joint

    float inertia[3] = {0.0f, 0.0f, 0.0f}, origin[3] = {0.0f, 0.0f, 0.0f};
    NewtonConvexCollisionCalculateInertialMatrix(shape, inertia, origin);
    NewtonBodySetCentreOfMass(body, origin);
    NewtonBodySetMassMatrix(body, mass, mass * inertia[0], mass * inertia[1], mass * inertia[2]);

    const float angular[3] = {BONE_ANGULAR_DAMPING, BONE_ANGULAR_DAMPING, BONE_ANGULAR_DAMPING};
    NewtonBodySetLinearDamping(body, BONE_LINEAR_DAMPING);
    NewtonBodySetAngularDamping(body, angular);
    NewtonBodySetUserData(body, owner);
    NewtonBodySetForceAndTorqueCallback(body, Physics_ApplyForceAndTorque);
    NewtonBodySetMaterialGroupID(body, g_ragdollMaterial);
    NewtonBodySetContinuousCollisionMode(body, 0);

    if (!parent)
        return;  // a root has no joint

    for (PhysicsRagdollBone* up = parent; up; up = up->parent) {
        if (up->body) {
            jointParent = up;
            break;
        }
    }
    if (!jointParent)
        return;

    std::memcpy(jointPin, pin, sizeof jointPin);
    MakeJoint();
}

void PhysicsRagdollBone::MakeJoint()
{
    // The pivot is the bone's own origin in physics axes and metres.
    const float pivot[3] = {worldMatrix[0][3] * PHYSICS_INCHES_TO_METRES,
                            worldMatrix[2][3] * PHYSICS_INCHES_TO_METRES,
                            worldMatrix[1][3] * PHYSICS_INCHES_TO_METRES};
    joint = NewtonConstraintCreateBall(newtonWorld, pivot, body, jointParent->body);
    if (!joint)
        return;
    // The pin turns with the joint parent's pose; only the axes are swapped.
    float turned[3];
    Lb_VectorRotate(jointPin, jointParent->worldMatrix, turned);
    const float pin[3] = {turned[0], turned[2], turned[1]};
    NewtonJointSetCollisionState(joint, 0);
    NewtonJointSetStiffness(joint, BONE_JOINT_STIFFNESS);
    NewtonBallSetConeLimits(joint, pin, coneLimit, twistLimit);
}

void PhysicsRagdollBone::Rejoin()
{
    if (joint) {
        NewtonDestroyJoint(newtonWorld, joint);
        joint = nullptr;
    }
    if (jointParent && body && jointParent->body)
        MakeJoint();
}

void PhysicsRagdollBone::Update(bool stampMatched)
{
    // A bone without a body follows its parent (a root keeps its pose) and is never read: a
    // static bone, and a dynamic one whose body the library did not make.
    if ((flags & BONE_STATIC) || !body) {
        if (parent)
            Lb_ConcatTransforms(parent->worldMatrix, localMatrix, worldMatrix);
        if (!(flags & BONE_STATIC))
            flags = (flags & ~BONE_FORCED) | BONE_ASLEEP;
    } else {
        flags &= ~(BONE_ASLEEP | BONE_FORCED);
        // A bone still owed to the host's pose messages is read and sent whatever its body does.
        if (sendCounter == 0) {
            // The stamp has just come to match: the bone is read once even though it sleeps.
            if (!(flags & BONE_STAMP_MATCHED) && stampMatched && !(flags & BONE_WAS_FORCED))
                flags |= BONE_FORCED | BONE_WAS_FORCED;
            if (NewtonBodyGetSleepState(body) != 0 && !(flags & BONE_FORCED))
                flags |= BONE_ASLEEP;
        }
        if (!(flags & BONE_ASLEEP)) {
            NewtonBodyGetMatrix(body, bodyMatrix);
            Physics_MatrixToBone(bodyMatrix, worldMatrix);
        }
    }
    if (entity && entity->worldBoneMatrices)
        std::memcpy(entity->worldBoneMatrices[index], worldMatrix, sizeof worldMatrix);
    if (stampMatched)
        flags |= BONE_STAMP_MATCHED;
    else
        flags &= ~BONE_STAMP_MATCHED;
}

void PhysicsRagdollBone::WriteToMessage()
{
    float q[4];
    Lb_MatrixQuaternion(worldMatrix, q);
    for (float f : q)
        g_host.Msg_WriteFloat(f);
    g_host.Msg_WriteFloat(worldMatrix[0][3]);
    g_host.Msg_WriteFloat(worldMatrix[1][3]);
    g_host.Msg_WriteFloat(worldMatrix[2][3]);
    if (sendCounter > 0)
        --sendCounter;
}

void PhysicsRagdollBone::CopyToEntity(PhysicsActor* target)
{
    const bool held = (target->flags & ACTOR_FLAG_POSE_HOLD) && target->poseHold != 0;
    if (!held) {
        // The position waits until the bone's first messages are out.
        if (sendCounter == 0) {
            target->origin[0] = worldMatrix[0][3];
            target->origin[1] = worldMatrix[1][3];
            target->origin[2] = worldMatrix[2][3];
        }
        if (target->flags & ACTOR_FLAG_AXES) {
            Physics_MatrixToAxes(bodyMatrix, target->axes);
        } else {
            float radians[3];
            Matrix_ToAngles(bodyMatrix, radians);
            for (int i = 0; i < 3; ++i)
                target->angles[i] = Physics_RadiansToDegrees(radians[i]);
            Lb_NormalizeAngles(target->angles);
        }
    }
    float v[3], w[3];
    NewtonBodyGetVelocity(body, v);
    NewtonBodyGetOmega(body, w);
    Physics_LengthToHost(v, target->velocity);
    Physics_OmegaToHost(w, target->angularVelocity);
}

int PhysicsRagdollBone::Restore(const void* entry)
{
    const auto* bytes = static_cast<const unsigned char*>(entry);
    std::memcpy(localMatrix, bytes + RAGDOLL_SAVE_LOCAL_MATRIX, sizeof localMatrix);
    if ((flags & BONE_STATIC) || !body) {
        // Without a body the bone follows its parent, as an update moves it; a root's local
        // pose is its world pose. The parent comes earlier in slot order and is restored already.
        // A dynamic bone without a body ignores the body part of its entry.
        if (parent)
            Lb_ConcatTransforms(parent->worldMatrix, localMatrix, worldMatrix);
        else
            std::memcpy(worldMatrix, localMatrix, sizeof worldMatrix);
        return (flags & BONE_STATIC) ? RAGDOLL_SAVE_STATIC_SIZE : RAGDOLL_SAVE_DYNAMIC_SIZE;
    }
    // bodyMatrix keeps the pose last read until the next update reads the body.
    PhysicsMatrix m;
    float v[3], w[3];
    std::memcpy(m, bytes + RAGDOLL_SAVE_BODY_MATRIX, sizeof m);
    std::memcpy(v, bytes + RAGDOLL_SAVE_VELOCITY, sizeof v);
    std::memcpy(w, bytes + RAGDOLL_SAVE_OMEGA, sizeof w);
    Physics_MatrixToBone(m, worldMatrix);
    NewtonBodySetMatrix(body, m);
    NewtonBodySetVelocity(body, v);
    NewtonBodySetOmega(body, w);
    return RAGDOLL_SAVE_DYNAMIC_SIZE;
}
