// Ragdolls: construction from the entity's model, the bone shapes, and the ragdoll branches of the
// body operations.
#include "ragdoll.h"

#include <climits>
#include <cstring>
#include <new>

#include "convert.h"
#include "module.h"
#include "world.h"

namespace {

// Shape id of every bone shape.
constexpr int RAGDOLL_SHAPE_ID = 0;
// The root index of a bone that gets the default box without a descriptor.
constexpr int RAGDOLL_ROOT_PARENT = -1;

// Whether `count` records of `stride` bytes from `offset` can lie in a model image: after the
// header, with an end that is a byte offset.
bool plausibleRecords(int offset, int count, int stride)
{
    if (count == 0)
        return true;
    return count > 0 && offset >= static_cast<int>(sizeof(HostModelHeader)) &&
           count <= (INT_MAX - offset) / stride;
}

const unsigned char* bytesOf(const HostModelHeader* model)
{
    return reinterpret_cast<const unsigned char*>(model);
}

}  // namespace

PhysicsRagdoll::PhysicsRagdoll(NewtonWorld* world, PhysicsActor* owner)
    : newtonWorld(world), entity(owner), boneCapacity(0), dynamicBoneCount(0), boneCount(0),
      bones(nullptr)
{
}

PhysicsRagdoll::~PhysicsRagdoll()
{
    // An array is destroyed from its last element to its first: children before their parents,
    // every joint before the parent body it holds.
    delete[] bones;
}

bool PhysicsRagdoll::AllocateBones(int count)
{
    delete[] bones;
    bones = nullptr;
    boneCapacity = 0;
    dynamicBoneCount = 0;
    boneCount = 0;
    if (count < 0)
        return false;
    bones = new (std::nothrow) PhysicsRagdollBone[count];
    if (!bones)
        return false;
    boneCapacity = count;
    for (int i = 0; i < count; ++i) {
        bones[i].newtonWorld = newtonWorld;
        bones[i].entity = entity;
    }
    return true;
}

PhysicsRagdollBone* PhysicsRagdoll::AddBone(int index, int parentIndex, float mass,
                                            const float pin[3], float cone, float twist,
                                            const float local[3][4],
                                            const NewtonCollision* shape, PhysicsActor* owner)
{
    if (parentIndex >= boneCount || boneCount >= boneCapacity) {
        g_host.Com_ReportError(PHYSICS_ERROR_LEVEL, "PhysicsRagdoll::AddBone: error in skeleton!\n");
        return nullptr;
    }
    PhysicsRagdollBone* parent = parentIndex < 0 ? nullptr : &bones[parentIndex];
    PhysicsRagdollBone* bone = &bones[boneCount];
    bone->Setup(index, parent, mass, pin, cone, twist, local, shape, owner);
    if (shape)
        ++dynamicBoneCount;
    ++boneCount;
    return bone;
}

PhysicsRagdoll* PhysicsRagdoll_Of(const PhysicsActor* entity)
{
    if (!entity || !(entity->physicsState & PHYSICS_STATE_RAGDOLL))
        return nullptr;
    return static_cast<PhysicsRagdoll*>(entity->physicsObject);
}

NewtonCollision* PhysicsRagdoll_CreateBoneShape(const RagdollBoneInfo* info, NewtonWorld* world,
                                                int parentIndex)
{
    if (!info) {
        if (parentIndex != RAGDOLL_ROOT_PARENT)
            return nullptr;
        return NewtonCreateBox(world, RAGDOLL_DEFAULT_BOX, RAGDOLL_DEFAULT_BOX,
                               RAGDOLL_DEFAULT_BOX, RAGDOLL_SHAPE_ID, nullptr);
    }
    // Bone-space bounds in the body's axes and metres.
    float lo[3], hi[3];
    Physics_LengthToPhysics(info->mins, lo);
    Physics_LengthToPhysics(info->maxs, hi);
    float size[3], centre[3];
    for (int i = 0; i < 3; ++i) {
        size[i] = hi[i] - lo[i];
        centre[i] = (hi[i] + lo[i]) * 0.5f;
    }
    PhysicsMatrix offset;
    Matrix_Identity(offset);
    Matrix_SetTranslation(offset, centre);

    if (info->shapeFlags & RAGDOLL_SHAPE_CAPSULE) {
        // Along the longest extent; on a tie the earlier axis wins.
        int axis = 0;
        if (size[1] > size[axis])
            axis = 1;
        if (size[2] > size[axis])
            axis = 2;
        const float a = size[(axis + 1) % 3], b = size[(axis + 2) % 3];
        const float radius = 0.5f * (a > b ? a : b);
        // The capsule's own axis is its x axis: turn it onto y or z.
        if (axis == 1) {
            const float angles[3] = {-PHYSICS_HALF_PI, 0.0f, 0.0f};
            Matrix_FromAngles(offset, angles);
        } else if (axis == 2) {
            const float angles[3] = {0.0f, -PHYSICS_HALF_PI, 0.0f};
            Matrix_FromAngles(offset, angles);
        }
        return NewtonCreateCapsule(world, radius, size[axis], RAGDOLL_SHAPE_ID, offset);
    }
    if (info->shapeFlags & RAGDOLL_SHAPE_ELLIPSOID)
        return NewtonCreateSphere(world, size[0] * 0.5f, size[1] * 0.5f, size[2] * 0.5f,
                                  RAGDOLL_SHAPE_ID, offset);
    return NewtonCreateBox(world, size[0], size[1], size[2], RAGDOLL_SHAPE_ID, offset);
}

void PhysicsRagdoll_Create(NewtonWorld* world, PhysicsActor* entity)
{
    if (entity->modelIndex <= 0 || !entity->localBoneMatrices || !entity->worldBoneMatrices)
        return;
    const HostModelHeader* model = g_host.Ent_GetModel(entity);
    if (!model)
        return;
    const int boneTotal = model->boneCount, infoTotal = model->ragdollInfoCount;
    if (!plausibleRecords(model->boneOffset, boneTotal, SKELETON_BONE_STRIDE) ||
        !plausibleRecords(model->ragdollInfoOffset, infoTotal, RAGDOLL_INFO_STRIDE)) {
        g_host.Con_PrintMessage(
            "PhysicsRagdoll_Create: bad skeleton (%i bones at %i, %i descriptors at %i)\n",
            boneTotal, model->boneOffset, infoTotal, model->ragdollInfoOffset);
        return;
    }
    const unsigned char* skeleton = bytesOf(model) + model->boneOffset;
    const unsigned char* infos = bytesOf(model) + model->ragdollInfoOffset;

    PhysicsRagdoll* ragdoll = new (std::nothrow) PhysicsRagdoll(world, entity);
    if (!ragdoll || !ragdoll->AllocateBones(boneTotal)) {
        delete ragdoll;
        g_host.Con_PrintMessage("PhysicsRagdoll_Create: AllocateBones failed\n");
        return;
    }

    PhysicsRagdollBone* root = nullptr;
    for (int i = 0; i < boneTotal; ++i) {
        // The first descriptor of the bone counts. Records are copied out: the image promises no
        // alignment.
        RagdollBoneInfo info;
        bool described = false;
        for (int j = 0; j < infoTotal && !described; ++j) {
            if (Record_Get<int32_t>(infos, j * RAGDOLL_INFO_STRIDE + RAGDOLL_INFO_BONE_INDEX) == i) {
                info = Record_Get<RagdollBoneInfo>(infos, j * RAGDOLL_INFO_STRIDE);
                described = true;
            }
        }
        const int parentIndex =
            Record_Get<int32_t>(skeleton, i * SKELETON_BONE_STRIDE + SKELETON_BONE_PARENT);
        NewtonCollision* shape =
            PhysicsRagdoll_CreateBoneShape(described ? &info : nullptr, world, parentIndex);
        const float mass = described ? entity->mass * info.massFraction : entity->mass;
        const float none[3] = {0.0f, 0.0f, 0.0f};
        const float* pin = described ? info.jointPin : none;
        const float cone = described ? info.coneLimit : 0.0f;
        const float twist = described ? info.twistLimit : 0.0f;
        const float(*local)[4] =
            parentIndex < 0 ? entity->worldBoneMatrices[i] : entity->localBoneMatrices[i];

        PhysicsRagdollBone* bone =
            ragdoll->AddBone(i, parentIndex, mass, pin, cone, twist, local, shape, entity);
        if (shape)
            NewtonReleaseCollision(world, shape);  // the body keeps its own reference
        if (!bone) {
            // A skeleton whose bones do not come parent first cannot be driven: every later
            // bone would land in the wrong slot. The entity stays without a ragdoll.
            delete ragdoll;
            return;
        }
        if (parentIndex < 0)
            root = bone;
    }

    if (root && root->body) {
        NewtonBodySetLinearDamping(root->body, entity->linearDamping);
        NewtonBodySetAngularDamping(root->body, entity->angularDamping);
    }
    entity->physicsObject = ragdoll;
    entity->physicsPending = 0;
    // The name field need not hold its terminator: print at most what it holds.
    char name[MODEL_NAME_SIZE + 1];
    std::memcpy(name, model->name, MODEL_NAME_SIZE);
    name[MODEL_NAME_SIZE] = '\0';
    g_host.Con_PrintMessage("Ragdoll for \"%s\": %i dynamic bone(s), %i static bone(s)\n",
                            name, ragdoll->dynamicBoneCount,
                            ragdoll->boneCapacity - ragdoll->dynamicBoneCount);
}

void PhysicsRagdoll::Update()
{
    const float* at = entity->origin;
    float origin[3] = {at[0], at[1], at[2]};
    const bool stampMatched = entity->physicsStamp == g_host.Com_CurrentStamp();
    int destination = PHYSICS_MSG_DEST_NORMAL;
    bool allAsleep = true;
    // Parents come before their children, so a static bone follows the pose its parent took in
    // this same pass.
    for (int i = 0; i < boneCapacity; ++i) {
        PhysicsRagdollBone& bone = bones[i];
        bone.Update(stampMatched);
        if (bone.flags & BONE_ASLEEP)
            continue;
        allAsleep = false;
        if (bone.flags & BONE_FORCED)
            destination = PHYSICS_MSG_DEST_WOKEN;
        if (!bone.parent) {
            // Every awake root writes the entity; the last one wins.
            bone.CopyToEntity(entity);
            origin[0] = bone.worldMatrix[0][3];
            origin[1] = bone.worldMatrix[1][3];
            origin[2] = bone.worldMatrix[2][3];
        }
    }
    if (g_suppressRagdollMessages != 0 || allAsleep)
        return;
    g_host.Msg_Begin(destination, PHYSICS_MSG_POSE, 0, origin);
    g_host.Msg_WriteEntityNumber(entity->number);
    g_host.Msg_WriteCount(boneCapacity);
    for (int i = 0; i < boneCapacity; ++i)
        bones[i].WriteToMessage();
    g_host.Msg_End();
}

void PhysicsRagdoll::SetEntity(PhysicsActor* owner)
{
    entity = owner;
    for (int i = 0; i < boneCapacity; ++i) {
        bones[i].entity = owner;
        if (bones[i].body)
            NewtonBodySetUserData(bones[i].body, owner);
    }
}

void PhysicsRagdoll_Update(PhysicsActor* entity)
{
    if (PhysicsRagdoll* ragdoll = PhysicsRagdoll_Of(entity))
        ragdoll->Update();
}

void PhysicsRagdoll_ApplyImpulse(PhysicsActor* entity, const float deltaVelocity[3],
                                 const float point[3])
{
    PhysicsRagdoll* ragdoll = PhysicsRagdoll_Of(entity);
    if (!ragdoll)
        return;
    // The first root takes it, when it has a body.
    for (int i = 0; i < ragdoll->boneCapacity; ++i) {
        const PhysicsRagdollBone& bone = ragdoll->bones[i];
        if (bone.parent)
            continue;
        if (bone.body) {
            float dv[3], at[3];
            Physics_LengthToPhysics(deltaVelocity, dv);
            Physics_LengthToPhysics(point, at);
            NewtonBodyAddImpulse(bone.body, dv, at);
        }
        return;
    }
}

void PhysicsRagdoll_Transfer(PhysicsActor* from, PhysicsActor* to)
{
    PhysicsRagdoll* ragdoll = PhysicsRagdoll_Of(from);
    if (!ragdoll)
        return;
    from->physicsObject = nullptr;
    ragdoll->SetEntity(to);
    to->physicsObject = ragdoll;
    to->physicsState = from->physicsState;
    to->physicsPending = from->physicsPending;
}

void PhysicsRagdoll_Destroy(PhysicsActor* entity)
{
    // The host hears of the removal even while pose messages are suppressed.
    const float origin[3] = {entity->origin[0], entity->origin[1], entity->origin[2]};
    g_host.Msg_Begin(PHYSICS_MSG_DEST_WOKEN, PHYSICS_MSG_POSE, 0, origin);
    g_host.Msg_WriteEntityNumber(entity->number);
    g_host.Msg_WriteCount(0);
    g_host.Msg_End();
    delete PhysicsRagdoll_Of(entity);
    entity->physicsState = 0;
    entity->physicsObject = nullptr;
}
