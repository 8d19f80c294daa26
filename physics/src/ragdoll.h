// Ragdolls: an entity's skeleton as Newton bodies held together by ball joints, one slot per
// skeleton bone. The ragdoll hangs at the entity's physicsObject under PHYSICS_STATE_RAGDOLL.
#ifndef PHYSICS_RAGDOLL_H
#define PHYSICS_RAGDOLL_H

#include "Newton.h"
#include "physics.h"
#include "ragdoll_bone.h"

// Edge of the box a root bone without a descriptor gets (metres).
constexpr float RAGDOLL_DEFAULT_BOX = 1.0f;

class PhysicsRagdoll {
public:
    PhysicsRagdoll(NewtonWorld* world, PhysicsActor* owner);
    // Destroys the bones from the last slot to the first.
    ~PhysicsRagdoll();
    PhysicsRagdoll(const PhysicsRagdoll&) = delete;
    PhysicsRagdoll& operator=(const PhysicsRagdoll&) = delete;

    // (Re)creates `count` empty slots; false when they cannot be allocated (the ragdoll then has
    // none).
    bool AllocateBones(int count);
    // Sets up the next slot as bone `index` under slot `parentIndex` (negative: a root); NULL,
    // with the host's error, when the parent is not set up yet or every slot is.
    PhysicsRagdollBone* AddBone(int index, int parentIndex, float mass, const float pin[3],
                                float cone, float twist, const float local[3][4],
                                const NewtonCollision* shape, PhysicsActor* owner);

    // Reads the bones, writes the entity and sends the pose message.
    void Update();
    // Makes another entity the owner of the ragdoll and of its bodies.
    void SetEntity(PhysicsActor* owner);

    NewtonWorld* newtonWorld;
    PhysicsActor* entity;
    int boneCapacity;
    int dynamicBoneCount;
    int boneCount;
    PhysicsRagdollBone* bones;
};

// The entity's ragdoll, or NULL.
PhysicsRagdoll* PhysicsRagdoll_Of(const PhysicsActor* entity);
// Builds the entity's ragdoll from its model and stores it in the entity.
void PhysicsRagdoll_Create(NewtonWorld* world, PhysicsActor* entity);
// The shape of a bone from its descriptor (NULL: none), or NULL for a static bone.
NewtonCollision* PhysicsRagdoll_CreateBoneShape(const RagdollBoneInfo* info, NewtonWorld* world,
                                                int parentIndex);
// The ragdoll branches of the body operations.
void PhysicsRagdoll_Update(PhysicsActor* entity);
void PhysicsRagdoll_ApplyImpulse(PhysicsActor* entity, const float deltaVelocity[3],
                                 const float point[3]);
void PhysicsRagdoll_Transfer(PhysicsActor* from, PhysicsActor* to);
void PhysicsRagdoll_Destroy(PhysicsActor* entity);
// The ragdoll branches of the save operations (save.cpp).
int PhysicsRagdoll_GetSaveSize(PhysicsActor* entity);
int PhysicsRagdoll_Save(PhysicsActor* entity, void* buffer);
int PhysicsRagdoll_Restore(PhysicsActor* entity, const void* buffer);

#endif
