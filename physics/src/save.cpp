// Save and restore of the dynamic state of an entity's physics object: a plain body's pose and
// velocities, or every bone of a ragdoll. The records (laid out in physics.h) stay in the physics
// world's units and axes; nothing is converted on the way in or out.
//
// A record comes back from the host's saved game, which may be old or damaged: a restore checks
// the whole record before it changes anything, and refuses one that cannot have been written by
// a save (a value that is not finite, a body matrix that is not a rotation and a position). It reads no more than the size the object's save size gives.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Newton.h"
#include "body.h"
#include "convert.h"
#include "module.h"
#include "operations.h"
#include "ragdoll.h"

namespace {

// How far the last column of a saved body matrix may lie from (0, 0, 0, 1).
constexpr float SAVE_MATRIX_COLUMN_TOLERANCE = 1e-3f;
// How far the dot products of a saved rotation's rows may lie from those of a rotation (1 for a
// row with itself, 0 for two rows), and its determinant from 1. A body's rotation as the library
// gives it is a rotation to within a few units of the float's last place.
constexpr float SAVE_MATRIX_ROTATION_TOLERANCE = 1e-3f;

bool isDynamicEntry(const PhysicsRagdollBone& bone)
{
    return !(bone.flags & BONE_STATIC);
}

int entrySize(const PhysicsRagdollBone& bone)
{
    return isDynamicEntry(bone) ? RAGDOLL_SAVE_DYNAMIC_SIZE : RAGDOLL_SAVE_STATIC_SIZE;
}

bool finiteFloats(const unsigned char* bytes, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(Record_Get<float>(bytes, i * static_cast<int>(sizeof(float)))))
            return false;
    return true;
}

// Whether rows 0 to 2 of a saved body matrix are a rotation: orthonormal and right-handed (a
// mirrored frame is orthonormal but no body's pose).
bool savedRotation(const unsigned char* matrix)
{
    float r[3][3];
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r[row][col] = Record_Get<float>(matrix, (4 * row + col) * static_cast<int>(sizeof(float)));
    for (int i = 0; i < 3; ++i) {
        for (int j = i; j < 3; ++j) {
            const float d = r[i][0] * r[j][0] + r[i][1] * r[j][1] + r[i][2] * r[j][2];
            if (std::fabs(d - (i == j ? 1.0f : 0.0f)) > SAVE_MATRIX_ROTATION_TOLERANCE)
                return false;
        }
    }
    const float det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                      r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                      r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    return std::fabs(det - 1.0f) <= SAVE_MATRIX_ROTATION_TOLERANCE;
}

// A body's state as a save writes it: every value finite, and a matrix whose rows 0 to 2 are a
// rotation and whose last column is (0, 0, 0, 1).
bool plausibleBodyState(const unsigned char* state)
{
    if (!finiteFloats(state, BODY_SAVE_SIZE / static_cast<int>(sizeof(float))))
        return false;
    for (int row = 0; row < 4; ++row) {
        const int at = BODY_SAVE_MATRIX + (4 * row + 3) * static_cast<int>(sizeof(float));
        const float c = Record_Get<float>(state, at);
        if (std::fabs(c - (row == 3 ? 1.0f : 0.0f)) > SAVE_MATRIX_COLUMN_TOLERANCE)
            return false;
    }
    return savedRotation(state + BODY_SAVE_MATRIX);
}

void saveBodyState(const NewtonBody* body, unsigned char* state)
{
    PhysicsMatrix m;
    float v[3], w[3];
    NewtonBodyGetMatrix(body, m);
    NewtonBodyGetVelocity(body, v);
    NewtonBodyGetOmega(body, w);
    std::memcpy(state + BODY_SAVE_MATRIX, m, sizeof m);
    std::memcpy(state + BODY_SAVE_VELOCITY, v, sizeof v);
    std::memcpy(state + BODY_SAVE_OMEGA, w, sizeof w);
}

// The ragdoll's record size from its slots: boneCapacity x 48 + dynamicBoneCount x 88, taken
// from the same walk that writes and reads the entries. -1 (with a console line) when it does
// not fit in the host's int.
int ragdollRecordSize(const PhysicsRagdoll& ragdoll)
{
    int64_t size = 0;
    for (int i = 0; i < ragdoll.boneCapacity; ++i)
        size += entrySize(ragdoll.bones[i]);
    if (size > INT_MAX) {
        g_host.Con_PrintMessage(
            "PhysicsRagdoll_GetSaveSize: the record of entity %i is too large\n",
            ragdoll.entity ? ragdoll.entity->number : -1);
        return -1;
    }
    return static_cast<int>(size);
}

}  // namespace

int PhysicsRagdoll_GetSaveSize(PhysicsActor* entity)
{
    const PhysicsRagdoll* ragdoll = PhysicsRagdoll_Of(entity);
    if (!ragdoll)
        return 0;
    const int size = ragdollRecordSize(*ragdoll);
    return size < 0 ? 0 : size;
}

int PhysicsRagdoll_Save(PhysicsActor* entity, void* buffer)
{
    const PhysicsRagdoll* ragdoll = PhysicsRagdoll_Of(entity);
    if (!ragdoll || !buffer || ragdollRecordSize(*ragdoll) < 0)
        return 0;
    auto* entry = static_cast<unsigned char*>(buffer);
    for (int i = 0; i < ragdoll->boneCapacity; ++i) {
        const PhysicsRagdollBone& bone = ragdoll->bones[i];
        std::memcpy(entry + RAGDOLL_SAVE_LOCAL_MATRIX, bone.localMatrix, sizeof bone.localMatrix);
        // A dynamic bone without a body leaves the rest of its entry as it was.
        if (isDynamicEntry(bone) && bone.body)
            saveBodyState(bone.body, entry + RAGDOLL_SAVE_BODY_MATRIX);
        entry += entrySize(bone);
    }
    return 1;
}

int PhysicsRagdoll_Restore(PhysicsActor* entity, const void* buffer)
{
    PhysicsRagdoll* ragdoll = PhysicsRagdoll_Of(entity);
    if (!ragdoll || !buffer || ragdollRecordSize(*ragdoll) < 0)
        return 0;
    const auto* record = static_cast<const unsigned char*>(buffer);

    // Every entry is checked before any bone changes: a damaged record leaves the ragdoll whole.
    const unsigned char* entry = record;
    for (int i = 0; i < ragdoll->boneCapacity; ++i) {
        const PhysicsRagdollBone& bone = ragdoll->bones[i];
        const bool good = finiteFloats(entry + RAGDOLL_SAVE_LOCAL_MATRIX, 12) &&
                          (!isDynamicEntry(bone) || !bone.body ||
                           plausibleBodyState(entry + RAGDOLL_SAVE_BODY_MATRIX));
        if (!good) {
            g_host.Con_PrintMessage("PhysicsRagdoll_Restore: bad save record for entity %i at "
                                    "bone slot %i, nothing restored\n",
                                    entity->number, i);
            return 0;
        }
        entry += entrySize(bone);
    }

    // Slot order puts every parent first, so a bone that follows its parent finds it restored.
    entry = record;
    for (int i = 0; i < ragdoll->boneCapacity; ++i)
        entry += ragdoll->bones[i].Restore(entry);
    // The joints only once every pose is back: each is rebuilt at its bone's restored origin with
    // its pin turned by the restored pose of its joint parent.
    for (int i = 0; i < ragdoll->boneCapacity; ++i)
        ragdoll->bones[i].Rejoin();
    return 1;
}

int Physics_GetSaveSize(PhysicsActor* entity)
{
    if (!entity || !entity->physicsObject)
        return 0;
    if (entity->physicsState & PHYSICS_STATE_RAGDOLL)
        return PhysicsRagdoll_GetSaveSize(entity);
    return BODY_SAVE_SIZE;
}

int Physics_SaveBody(PhysicsActor* entity, void* buffer)
{
    if (!entity || !entity->physicsObject || !buffer)
        return 0;
    if (entity->physicsState & PHYSICS_STATE_RAGDOLL)
        return PhysicsRagdoll_Save(entity, buffer);
    saveBodyState(Physics_BodyOf(entity), static_cast<unsigned char*>(buffer));
    return 1;
}

int Physics_RestoreBody(PhysicsActor* entity, const void* buffer)
{
    if (!entity || !entity->physicsObject || !buffer)
        return 0;
    if (entity->physicsState & PHYSICS_STATE_RAGDOLL)
        return PhysicsRagdoll_Restore(entity, buffer);
    const auto* record = static_cast<const unsigned char*>(buffer);
    if (!plausibleBodyState(record)) {
        g_host.Con_PrintMessage(
            "Physics_RestoreBody: bad save record for entity %i, nothing restored\n",
            entity->number);
        return 0;
    }
    PhysicsMatrix m;
    float v[3], w[3];
    std::memcpy(m, record + BODY_SAVE_MATRIX, sizeof m);
    std::memcpy(v, record + BODY_SAVE_VELOCITY, sizeof v);
    std::memcpy(w, record + BODY_SAVE_OMEGA, sizeof w);
    const NewtonBody* body = Physics_BodyOf(entity);
    NewtonBodySetMatrix(body, m);
    NewtonBodySetVelocity(body, v);
    NewtonBodySetOmega(body, w);
    return 1;
}
