// One bone slot of a ragdoll: a skeleton bone's pose in host form and, for a bone with a shape, its
// body and the ball joint that holds it to the nearest ancestor with a body. A bone without a
// shape is static and follows its parent.
#ifndef PHYSICS_RAGDOLL_BONE_H
#define PHYSICS_RAGDOLL_BONE_H

#include "Newton.h"
#include "convert.h"
#include "physics.h"

// Bits of PhysicsRagdollBone::flags.
enum PhysicsRagdollBoneFlags : int32_t {
    BONE_STATIC = 0x1,         // no shape: no body, no joint, follows its parent
    BONE_ASLEEP = 0x2,         // the pose was not read from the body in this update
    BONE_STAMP_MATCHED = 0x4,  // the entity's stamp matched the host's at the last update
    BONE_FORCED = 0x8,         // forced awake in this update
    BONE_WAS_FORCED = 0x10,    // forced once: never again
};

// Pose messages in which a new bone is sent whatever its body does.
constexpr int BONE_INITIAL_SEND_COUNT = 2;
// Joints of ragdoll bones: the share of their error they correct.
constexpr float BONE_JOINT_STIFFNESS = 0.8f;
// Dampings of a new bone body (the root then takes the entity's).
constexpr float BONE_LINEAR_DAMPING = 0.1f;
constexpr float BONE_ANGULAR_DAMPING = 0.1f;

class PhysicsRagdollBone {
public:
    // An empty slot: no world, body, joint, parent, pin, index or flags.
    PhysicsRagdollBone();
    // Destroys the joint, then the body.
    ~PhysicsRagdollBone();
    PhysicsRagdollBone(const PhysicsRagdollBone&) = delete;
    PhysicsRagdollBone& operator=(const PhysicsRagdollBone&) = delete;

    // Sets the slot up as skeleton bone `index` under `parent` (NULL: a root) with the pose
    // `local` relative to the parent (a root's is its world pose). With a shape the bone gets a
    // body of `mass` and, below a bone with a body, a joint along `pin` (the joint parent's bone
    // frame) with the cone and twist limits; without one it is static.
    void Setup(int index, PhysicsRagdollBone* parent, float mass, const float pin[3], float cone,
               float twist, const float local[3][4], const NewtonCollision* shape,
               PhysicsActor* entity);
    // Rebuilds the joint at the bone's current pose (after a restore).
    void Rejoin();
    // Reads the bone's entry of a ragdoll save record (checked beforehand) into the pose and the
    // body; the entry's size in bytes.
    int Restore(const void* entry);

    // Reads the bone's pose for this update and writes it into the entity's world bone matrices.
    void Update(bool stampMatched);
    // The bone's seven floats of the pose message.
    void WriteToMessage();
    // An awake root's pose and velocities into the entity.
    void CopyToEntity(PhysicsActor* target);

    NewtonWorld* newtonWorld;
    PhysicsActor* entity;
    NewtonBody* body;     // NULL for a static bone
    NewtonJoint* joint;   // NULL for roots, static bones and bones without a joint parent
    PhysicsRagdollBone* parent;
    PhysicsRagdollBone* jointParent;  // nearest ancestor with a body
    float localMatrix[3][4];
    float worldMatrix[3][4];  // host axes, inches
    float jointPin[3];        // the joint parent's bone frame
    float coneLimit;          // radians
    float twistLimit;         // radians
    alignas(PHYSICS_MATRIX_ALIGN) float bodyMatrix[16];  // physics form, as created or last read
    int index;                // element of the entity's world bone matrices
    int sendCounter;
    int flags;                // PhysicsRagdollBoneFlags

private:
    void MakeJoint();
};

// Every bone's body matrix lies on the boundary the library needs, in every slot of the array.
static_assert(alignof(PhysicsRagdollBone) >= PHYSICS_MATRIX_ALIGN, "bone slots are aligned for their matrix");
static_assert(offsetof(PhysicsRagdollBone, bodyMatrix) % PHYSICS_MATRIX_ALIGN == 0,
              "the body matrix lies on a 16-byte boundary");

#endif
