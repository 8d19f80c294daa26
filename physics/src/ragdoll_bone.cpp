// A ragdoll's bone slot: set-up, its body and joint, and the rebuild of the joint.
#include "ragdoll_bone.h"

#include <cstring>

#include "convert.h"
#include "forces.h"
#include "baselib.h"
#include "materials.h"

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
