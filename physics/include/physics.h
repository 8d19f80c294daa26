// The physics module's public surface: the host's table of services, the module's table of game
// operations, the two exported entry points, and the host records that the module reads and
// writes by byte offset.
//
// Every layout here is the 32-bit x86 one the host uses (4-byte pointers). The records list only
// the fields the module touches; the host's records are larger, and the padding members stand for
// bytes that belong to the host.
#ifndef PHYSICS_H
#define PHYSICS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

// On Linux the entry points are the visible part of libphysics.so; physics.dll names them in its
// .def file.
#if defined(_WIN32)
#define PHYSICS_API
#else
#define PHYSICS_API __attribute__((visibility("default")))
#endif

static_assert(sizeof(void*) == 4, "the physics module's host layouts are 32-bit x86");
static_assert(sizeof(float) == 4 && sizeof(int) == 4, "host fields are 4 bytes");

// ---------------------------------------------------------------------------------------------
// Typed access to a host record by byte offset. The copies go through memcpy, so a record that
// the host keeps as plain bytes (or at any alignment) is read and written safely.

template <typename T>
inline T Record_Get(const void* record, int32_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof value);
    return value;
}

template <typename T>
inline void Record_Set(void* record, int32_t offset, const T& value)
{
    std::memcpy(static_cast<unsigned char*>(record) + offset, &value, sizeof value);
}

inline void Record_GetVec3(const void* record, int32_t offset, float out[3])
{
    std::memcpy(out, static_cast<const unsigned char*>(record) + offset, 3 * sizeof(float));
}

inline void Record_SetVec3(void* record, int32_t offset, const float v[3])
{
    std::memcpy(static_cast<unsigned char*>(record) + offset, v, 3 * sizeof(float));
}

// ---------------------------------------------------------------------------------------------
// HostCvar: the host's console-variable record. The module reads the float value of
// "sv_gravity" and the integer value of "phys_ragdollSelfCollide" through the pointers the
// lookup returned, at every use.

enum HostCvarOffset : int32_t {
    CVAR_TEXT = 4,
    CVAR_FLAGS = 12,
    CVAR_FLOAT_VALUE = 16,
    CVAR_INT_VALUE = 20,
    CVAR_MIN_SIZE = 24,
};

struct HostCvar {
    uint8_t host0[4];
    const char* text;  // text value, NUL-terminated
    uint8_t host8[4];
    int32_t flags;
    float floatValue;
    int32_t intValue;
};
static_assert(offsetof(HostCvar, text) == CVAR_TEXT);
static_assert(offsetof(HostCvar, flags) == CVAR_FLAGS);
static_assert(offsetof(HostCvar, floatValue) == CVAR_FLOAT_VALUE);
static_assert(offsetof(HostCvar, intValue) == CVAR_INT_VALUE);
static_assert(sizeof(HostCvar) == CVAR_MIN_SIZE);

// ---------------------------------------------------------------------------------------------
// PhysicsActor: the host's entity record. Its physics object (a body or a ragdoll) is owned by
// the module and hangs at ACTOR_PHYSICS_OBJECT.

enum PhysicsActorOffset : int32_t {
    ACTOR_NUMBER = 4,
    ACTOR_LOCAL_BONE_MATRICES = 112,
    ACTOR_WORLD_BONE_MATRICES = 116,
    ACTOR_PHYSICS_STATE = 124,
    ACTOR_PHYSICS_PENDING = 128,
    ACTOR_PHYSICS_OBJECT = 132,
    ACTOR_PHYSICS_STAMP = 136,
    ACTOR_OWNER = 156,
    ACTOR_MODEL_INDEX = 216,
    ACTOR_MINS = 220,
    ACTOR_MAXS = 232,
    ACTOR_SIZE = 244,
    ACTOR_ABS_MIN = 256,
    ACTOR_ABS_MAX = 268,
    ACTOR_ORIGIN = 280,
    ACTOR_ANGLES = 292,
    ACTOR_AXES = 316,  // A0 at 316, A1 at 328, A2 at 340
    ACTOR_AXIS0 = 316,
    ACTOR_AXIS1 = 328,
    ACTOR_AXIS2 = 340,
    ACTOR_VELOCITY = 388,
    ACTOR_ANGULAR_VELOCITY = 400,
    ACTOR_GRAVITY_DIRECTION = 436,
    ACTOR_FLUID_DENSITY = 472,
    ACTOR_FLUID_SURFACE_HEIGHT = 492,
    ACTOR_IN_FLUID = 500,
    ACTOR_SOLID = 520,
    ACTOR_CONTENTS = 524,
    ACTOR_TRACE_TAG = 540,
    ACTOR_POSE_HOLD = 688,
    ACTOR_FLAGS = 784,
    ACTOR_COLLISION_TYPE = 796,
    ACTOR_MASS = 800,
    ACTOR_LINEAR_DAMPING = 804,
    ACTOR_ANGULAR_DAMPING = 808,
    ACTOR_MIN_SIZE = 820,  // the bytes the module may touch; the host's record is larger
};

// Bits of PhysicsActor::physicsState.
enum PhysicsStateBits : int32_t {
    PHYSICS_STATE_STOPPED = 0x1,  // set and cleared by the module
    PHYSICS_STATE_STATIC = 0x2,   // set by the host: the body gets mass 0
    PHYSICS_STATE_RAGDOLL = 0x4,  // set by the host: physicsObject is a PhysicsRagdoll
};

// Bits of PhysicsActor::physicsPending, set by the host.
enum PhysicsPendingBits : int32_t {
    PHYSICS_PENDING_MASS = 0x1,   // mass or damping changed
    PHYSICS_PENDING_SHAPE = 0x2,  // shape changed
};

// Bits of PhysicsActor::flags that the module tests.
enum PhysicsActorFlags : int32_t {
    ACTOR_FLAG_POSE_HOLD = 0x1,              // with poseHold, a ragdoll root leaves the pose alone
    ACTOR_FLAG_RAGDOLL_BLOCK = 0x80,         // keeps ragdolls off (both ragdoll masks)
    ACTOR_FLAG_RAGDOLL_BLOCK_LOOSE = 0x1000, // keeps ragdolls off while poseHold is 0
    ACTOR_FLAG_BUOYANT = 0x8000,             // buoyancy applies while inFluid is non-zero
    ACTOR_FLAG_TRACE_REQUIRED = 0x40000,     // required by trace mask bit 0x10
    ACTOR_FLAG_TRACE_EXCLUDED = 0x100000,    // excluded by trace mask bit 0x20
    ACTOR_FLAG_AXES = 0x10000000,            // orientation is held in axes instead of angles
};

// The ragdoll contact masks: the other entity's flags tested against a ragdoll.
enum PhysicsRagdollMasks : int32_t {
    RAGDOLL_MASK_POSE_HELD = ACTOR_FLAG_POSE_HOLD | ACTOR_FLAG_RAGDOLL_BLOCK,  // poseHold != 0
    RAGDOLL_MASK_FREE = ACTOR_FLAG_POSE_HOLD | ACTOR_FLAG_RAGDOLL_BLOCK | ACTOR_FLAG_RAGDOLL_BLOCK_LOOSE,
};
static_assert(RAGDOLL_MASK_POSE_HELD == 0x81 && RAGDOLL_MASK_FREE == 0x1081);

struct PhysicsActor {
    uint8_t host0[4];
    int32_t number;
    uint8_t host8[104];
    float (*localBoneMatrices)[3][4];  // one parent-relative transform per skeleton bone
    float (*worldBoneMatrices)[3][4];  // one world transform per skeleton bone
    uint8_t host120[4];
    int32_t physicsState;    // PhysicsStateBits
    int32_t physicsPending;  // PhysicsPendingBits
    void* physicsObject;     // a body, or a PhysicsRagdoll under PHYSICS_STATE_RAGDOLL
    int32_t physicsStamp;
    uint8_t host140[16];
    PhysicsActor* owner;
    uint8_t host160[56];
    int32_t modelIndex;  // > 0: Ent_GetModel; < 0: registered tree number -modelIndex
    float mins[3];       // inches, relative to the origin
    float maxs[3];
    float size[3];
    float absMin[3];  // inches, world space
    float absMax[3];
    float origin[3];  // inches, host axes
    float angles[3];  // pitch, yaw, roll in degrees
    uint8_t host304[12];
    float axes[3][3];  // A0, A1, A2 in host axes, used under ACTOR_FLAG_AXES
    uint8_t host352[36];
    float velocity[3];         // inches per second, host axes
    float angularVelocity[3];  // host convention
    uint8_t host412[24];
    float gravityDirection[3];  // host axes
    uint8_t host448[24];
    float fluidDensity;
    uint8_t host476[16];
    float fluidSurfaceHeight;  // inches
    uint8_t host496[4];
    int32_t inFluid;
    uint8_t host504[16];
    int32_t solid;
    int32_t contents;
    uint8_t host528[12];
    int32_t traceTag;
    uint8_t host544[144];
    int32_t poseHold;
    uint8_t host692[92];
    int32_t flags;  // PhysicsActorFlags
    uint8_t host788[8];
    int32_t collisionType;  // shape kind 0 to 10
    float mass;
    float linearDamping;
    float angularDamping[3];
};
static_assert(offsetof(PhysicsActor, number) == ACTOR_NUMBER);
static_assert(offsetof(PhysicsActor, localBoneMatrices) == ACTOR_LOCAL_BONE_MATRICES);
static_assert(offsetof(PhysicsActor, worldBoneMatrices) == ACTOR_WORLD_BONE_MATRICES);
static_assert(offsetof(PhysicsActor, physicsState) == ACTOR_PHYSICS_STATE);
static_assert(offsetof(PhysicsActor, physicsPending) == ACTOR_PHYSICS_PENDING);
static_assert(offsetof(PhysicsActor, physicsObject) == ACTOR_PHYSICS_OBJECT);
static_assert(offsetof(PhysicsActor, physicsStamp) == ACTOR_PHYSICS_STAMP);
static_assert(offsetof(PhysicsActor, owner) == ACTOR_OWNER);
static_assert(offsetof(PhysicsActor, modelIndex) == ACTOR_MODEL_INDEX);
static_assert(offsetof(PhysicsActor, mins) == ACTOR_MINS);
static_assert(offsetof(PhysicsActor, maxs) == ACTOR_MAXS);
static_assert(offsetof(PhysicsActor, size) == ACTOR_SIZE);
static_assert(offsetof(PhysicsActor, absMin) == ACTOR_ABS_MIN);
static_assert(offsetof(PhysicsActor, absMax) == ACTOR_ABS_MAX);
static_assert(offsetof(PhysicsActor, origin) == ACTOR_ORIGIN);
static_assert(offsetof(PhysicsActor, angles) == ACTOR_ANGLES);
static_assert(offsetof(PhysicsActor, axes) == ACTOR_AXES);
static_assert(offsetof(PhysicsActor, axes[1]) == ACTOR_AXIS1);
static_assert(offsetof(PhysicsActor, axes[2]) == ACTOR_AXIS2);
static_assert(offsetof(PhysicsActor, velocity) == ACTOR_VELOCITY);
static_assert(offsetof(PhysicsActor, angularVelocity) == ACTOR_ANGULAR_VELOCITY);
static_assert(offsetof(PhysicsActor, gravityDirection) == ACTOR_GRAVITY_DIRECTION);
static_assert(offsetof(PhysicsActor, fluidDensity) == ACTOR_FLUID_DENSITY);
static_assert(offsetof(PhysicsActor, fluidSurfaceHeight) == ACTOR_FLUID_SURFACE_HEIGHT);
static_assert(offsetof(PhysicsActor, inFluid) == ACTOR_IN_FLUID);
static_assert(offsetof(PhysicsActor, solid) == ACTOR_SOLID);
static_assert(offsetof(PhysicsActor, contents) == ACTOR_CONTENTS);
static_assert(offsetof(PhysicsActor, traceTag) == ACTOR_TRACE_TAG);
static_assert(offsetof(PhysicsActor, poseHold) == ACTOR_POSE_HOLD);
static_assert(offsetof(PhysicsActor, flags) == ACTOR_FLAGS);
static_assert(offsetof(PhysicsActor, collisionType) == ACTOR_COLLISION_TYPE);
static_assert(offsetof(PhysicsActor, mass) == ACTOR_MASS);
static_assert(offsetof(PhysicsActor, linearDamping) == ACTOR_LINEAR_DAMPING);
static_assert(offsetof(PhysicsActor, angularDamping) == ACTOR_ANGULAR_DAMPING);
static_assert(sizeof(PhysicsActor) == ACTOR_MIN_SIZE);

// ---------------------------------------------------------------------------------------------
// HostModelHeader: the host's model image. Every offset stored inside it counts from its start.

enum HostModelOffset : int32_t {
    MODEL_NAME = 44,
    MODEL_BONE_COUNT = 168,
    MODEL_BONE_OFFSET = 172,
    MODEL_RAGDOLL_INFO_COUNT = 244,
    MODEL_RAGDOLL_INFO_OFFSET = 248,
    MODEL_HULL_OFFSET = 252,
    MODEL_HULL_LENGTH = 256,
    MODEL_MIN_SIZE = 260,
    MODEL_NAME_SIZE = MODEL_BONE_COUNT - MODEL_NAME,  // room before the next field
};

struct HostModelHeader {
    uint8_t host0[44];
    char name[MODEL_NAME_SIZE];  // NUL-terminated
    int32_t boneCount;
    int32_t boneOffset;  // first HostSkeletonBone
    uint8_t host176[68];
    int32_t ragdollInfoCount;
    int32_t ragdollInfoOffset;  // first RagdollBoneInfo
    int32_t hullOffset;         // serialised collision hull
    int32_t hullLength;         // 0 when the model has none
};
static_assert(offsetof(HostModelHeader, name) == MODEL_NAME);
static_assert(offsetof(HostModelHeader, boneCount) == MODEL_BONE_COUNT);
static_assert(offsetof(HostModelHeader, boneOffset) == MODEL_BONE_OFFSET);
static_assert(offsetof(HostModelHeader, ragdollInfoCount) == MODEL_RAGDOLL_INFO_COUNT);
static_assert(offsetof(HostModelHeader, ragdollInfoOffset) == MODEL_RAGDOLL_INFO_OFFSET);
static_assert(offsetof(HostModelHeader, hullOffset) == MODEL_HULL_OFFSET);
static_assert(offsetof(HostModelHeader, hullLength) == MODEL_HULL_LENGTH);
static_assert(sizeof(HostModelHeader) == MODEL_MIN_SIZE);

// HostSkeletonBone: bone i lies at boneOffset + SKELETON_BONE_STRIDE * i. Parents come before
// their children; a root's parent is negative.
enum HostSkeletonBoneOffset : int32_t {
    SKELETON_BONE_PARENT = 32,
    SKELETON_BONE_STRIDE = 112,
};

struct HostSkeletonBone {
    uint8_t host0[32];
    int32_t parent;
    uint8_t host36[76];
};
static_assert(offsetof(HostSkeletonBone, parent) == SKELETON_BONE_PARENT);
static_assert(sizeof(HostSkeletonBone) == SKELETON_BONE_STRIDE);

// RagdollBoneInfo: descriptor j lies at ragdollInfoOffset + RAGDOLL_INFO_STRIDE * j.
enum RagdollBoneInfoOffset : int32_t {
    RAGDOLL_INFO_BONE_INDEX = 0,
    RAGDOLL_INFO_SHAPE_FLAGS = 4,
    RAGDOLL_INFO_MINS = 8,
    RAGDOLL_INFO_MAXS = 20,
    RAGDOLL_INFO_MASS_FRACTION = 32,
    RAGDOLL_INFO_JOINT_PIN = 36,
    RAGDOLL_INFO_CONE_LIMIT = 48,
    RAGDOLL_INFO_TWIST_LIMIT = 52,
    RAGDOLL_INFO_STRIDE = 56,
};

// Bits of RagdollBoneInfo::shapeFlags; neither bit makes a box.
enum RagdollShapeFlags : int32_t {
    RAGDOLL_SHAPE_CAPSULE = 0x1,    // wins over the ellipsoid bit
    RAGDOLL_SHAPE_ELLIPSOID = 0x2,  // a sphere when the bounds are a cube
};

struct RagdollBoneInfo {
    int32_t boneIndex;
    int32_t shapeFlags;  // RagdollShapeFlags
    float mins[3];       // bone frame, inches, host axes
    float maxs[3];
    float massFraction;  // share of PhysicsActor::mass
    float jointPin[3];   // host axes, in the frame of the bone the joint attaches to
    float coneLimit;     // radians
    float twistLimit;    // radians
};
static_assert(offsetof(RagdollBoneInfo, boneIndex) == RAGDOLL_INFO_BONE_INDEX);
static_assert(offsetof(RagdollBoneInfo, shapeFlags) == RAGDOLL_INFO_SHAPE_FLAGS);
static_assert(offsetof(RagdollBoneInfo, mins) == RAGDOLL_INFO_MINS);
static_assert(offsetof(RagdollBoneInfo, maxs) == RAGDOLL_INFO_MAXS);
static_assert(offsetof(RagdollBoneInfo, massFraction) == RAGDOLL_INFO_MASS_FRACTION);
static_assert(offsetof(RagdollBoneInfo, jointPin) == RAGDOLL_INFO_JOINT_PIN);
static_assert(offsetof(RagdollBoneInfo, coneLimit) == RAGDOLL_INFO_CONE_LIMIT);
static_assert(offsetof(RagdollBoneInfo, twistLimit) == RAGDOLL_INFO_TWIST_LIMIT);
static_assert(sizeof(RagdollBoneInfo) == RAGDOLL_INFO_STRIDE);

// ---------------------------------------------------------------------------------------------
// PhysicsTraceResult: the host's trace record. The trace writes bytes 0 to 1 and 4 to 51.

enum PhysicsTraceResultOffset : int32_t {
    TRACE_ALL_SOLID = 0,
    TRACE_START_SOLID = 1,
    TRACE_FRACTION = 4,
    TRACE_END_POS = 8,
    TRACE_PLANE_NORMAL = 20,
    TRACE_PLANE_DIST = 32,
    TRACE_TRACE_TAG = 36,
    TRACE_CONTENTS = 40,
    TRACE_ENTITY_NUM = 44,
    TRACE_RESERVED = 48,
    TRACE_MIN_SIZE = 52,
};

enum PhysicsTraceValues : int32_t {
    TRACE_ENTITY_NONE = 1023,            // entityNum when nothing is hit
    TRACE_CONTENTS_DEFAULT = 0x9000401,  // contents when the trace hits no entity
    TRACE_RESERVED_VALUE = -1,           // every trace writes it
};

struct PhysicsTraceResult {
    uint8_t allSolid;
    uint8_t startSolid;
    uint8_t host2[2];
    float fraction;  // 1.0 when nothing is hit
    float endPos[3];       // inches, host axes
    float planeNormal[3];  // host axes
    float planeDist;
    int32_t traceTag;
    int32_t contents;
    int32_t entityNum;
    int32_t reserved;
};
static_assert(offsetof(PhysicsTraceResult, allSolid) == TRACE_ALL_SOLID);
static_assert(offsetof(PhysicsTraceResult, startSolid) == TRACE_START_SOLID);
static_assert(offsetof(PhysicsTraceResult, fraction) == TRACE_FRACTION);
static_assert(offsetof(PhysicsTraceResult, endPos) == TRACE_END_POS);
static_assert(offsetof(PhysicsTraceResult, planeNormal) == TRACE_PLANE_NORMAL);
static_assert(offsetof(PhysicsTraceResult, planeDist) == TRACE_PLANE_DIST);
static_assert(offsetof(PhysicsTraceResult, traceTag) == TRACE_TRACE_TAG);
static_assert(offsetof(PhysicsTraceResult, contents) == TRACE_CONTENTS);
static_assert(offsetof(PhysicsTraceResult, entityNum) == TRACE_ENTITY_NUM);
static_assert(offsetof(PhysicsTraceResult, reserved) == TRACE_RESERVED);
static_assert(sizeof(PhysicsTraceResult) == TRACE_MIN_SIZE);

// ---------------------------------------------------------------------------------------------
// Save records: the dynamic state of an entity's physics object, which the host keeps inside the
// entity's own save data. 32-bit floats in the host's byte order, no header, count or version:
// the object that reads a record back must have been made the same way as the one that wrote it.
// Body matrices are as NewtonBodyGetMatrix gives them and velocities are in the physics world's
// units and axes.

// A plain body's record.
enum PhysicsBodySaveOffset : int32_t {
    BODY_SAVE_MATRIX = 0,
    BODY_SAVE_VELOCITY = 64,
    BODY_SAVE_OMEGA = 76,
    BODY_SAVE_SIZE = 88,
};

struct PhysicsBodySaveRecord {
    float matrix[16];  // rows 0 to 2 the rotation, row 3 the position in metres and 1
    float velocity[3];
    float omega[3];
};
static_assert(offsetof(PhysicsBodySaveRecord, matrix) == BODY_SAVE_MATRIX);
static_assert(offsetof(PhysicsBodySaveRecord, velocity) == BODY_SAVE_VELOCITY);
static_assert(offsetof(PhysicsBodySaveRecord, omega) == BODY_SAVE_OMEGA);
static_assert(sizeof(PhysicsBodySaveRecord) == BODY_SAVE_SIZE);

// A ragdoll's record: one entry per bone slot in slot order, no gaps. A static bone's entry is
// its localMatrix alone; every other bone's entry adds its body's state (left as it was in the
// buffer, and ignored, for a bone without a body).
enum PhysicsRagdollSaveOffset : int32_t {
    RAGDOLL_SAVE_LOCAL_MATRIX = 0,  // 12 floats, host 3x4 layout, translation in inches
    RAGDOLL_SAVE_STATIC_SIZE = 48,
    RAGDOLL_SAVE_BODY_MATRIX = 48,
    RAGDOLL_SAVE_VELOCITY = 112,
    RAGDOLL_SAVE_OMEGA = 124,
    RAGDOLL_SAVE_DYNAMIC_SIZE = 136,
};

struct PhysicsRagdollSaveEntry {
    float localMatrix[3][4];
    PhysicsBodySaveRecord body;  // dynamic bones only
};
static_assert(offsetof(PhysicsRagdollSaveEntry, localMatrix) == RAGDOLL_SAVE_LOCAL_MATRIX);
static_assert(sizeof(PhysicsRagdollSaveEntry::localMatrix) == RAGDOLL_SAVE_STATIC_SIZE);
static_assert(offsetof(PhysicsRagdollSaveEntry, body) == RAGDOLL_SAVE_BODY_MATRIX);
static_assert(offsetof(PhysicsRagdollSaveEntry, body.velocity) == RAGDOLL_SAVE_VELOCITY);
static_assert(offsetof(PhysicsRagdollSaveEntry, body.omega) == RAGDOLL_SAVE_OMEGA);
static_assert(sizeof(PhysicsRagdollSaveEntry) == RAGDOLL_SAVE_DYNAMIC_SIZE);

// ---------------------------------------------------------------------------------------------
// PhysicsHostTable: the host's services, given to Initialize. Its size, then 27 slots, slot k at
// byte 4k. The module calls 15 of them; the reserved ones are copied and never called.
// Bool-like results are int and tested for non-zero.

enum { PHYSICS_HOST_TABLE_SIZE = 112 };

struct PhysicsHostTable {
    int32_t size;  // must be PHYSICS_HOST_TABLE_SIZE
    void (*Com_ReportError)(int level, const char* format, ...);
    void* (*Mem_AllocTagged)(int size, int tag, const char* name, int zero);
    void (*Mem_FreeBlock)(void* block);
    void* reserved4;
    void (*Con_PrintMessage)(const char* format, ...);
    void* reserved6;
    void* reserved7;
    HostCvar* (*Cvar_Lookup)(const char* name);
    void* reserved9;
    void* reserved10;
    void (*Msg_Begin)(int destination, int type, int zero, const float origin[3]);
    void (*Msg_WriteCount)(int value);
    void* reserved13;
    void (*Msg_WriteEntityNumber)(int number);
    void* reserved15;
    void* reserved16;
    void (*Msg_WriteFloat)(float value);
    void* reserved18;
    void* reserved19;
    void* reserved20;
    void (*Msg_End)(void);
    void* reserved22;
    PhysicsActor* (*Ent_ForNumber)(int number);
    HostModelHeader* (*Ent_GetModel)(PhysicsActor* entity);
    void (*Ent_Touch)(PhysicsActor* a, PhysicsActor* b);
    int (*Ent_ShouldCollide)(PhysicsActor* a, PhysicsActor* b);
    int (*Com_CurrentStamp)(void);
};
static_assert(offsetof(PhysicsHostTable, Com_ReportError) == 4);
static_assert(offsetof(PhysicsHostTable, Mem_AllocTagged) == 8);
static_assert(offsetof(PhysicsHostTable, Mem_FreeBlock) == 12);
static_assert(offsetof(PhysicsHostTable, reserved4) == 16);
static_assert(offsetof(PhysicsHostTable, Con_PrintMessage) == 20);
static_assert(offsetof(PhysicsHostTable, reserved6) == 24);
static_assert(offsetof(PhysicsHostTable, reserved7) == 28);
static_assert(offsetof(PhysicsHostTable, Cvar_Lookup) == 32);
static_assert(offsetof(PhysicsHostTable, reserved9) == 36);
static_assert(offsetof(PhysicsHostTable, reserved10) == 40);
static_assert(offsetof(PhysicsHostTable, Msg_Begin) == 44);
static_assert(offsetof(PhysicsHostTable, Msg_WriteCount) == 48);
static_assert(offsetof(PhysicsHostTable, reserved13) == 52);
static_assert(offsetof(PhysicsHostTable, Msg_WriteEntityNumber) == 56);
static_assert(offsetof(PhysicsHostTable, reserved15) == 60);
static_assert(offsetof(PhysicsHostTable, reserved16) == 64);
static_assert(offsetof(PhysicsHostTable, Msg_WriteFloat) == 68);
static_assert(offsetof(PhysicsHostTable, reserved18) == 72);
static_assert(offsetof(PhysicsHostTable, reserved19) == 76);
static_assert(offsetof(PhysicsHostTable, reserved20) == 80);
static_assert(offsetof(PhysicsHostTable, Msg_End) == 84);
static_assert(offsetof(PhysicsHostTable, reserved22) == 88);
static_assert(offsetof(PhysicsHostTable, Ent_ForNumber) == 92);
static_assert(offsetof(PhysicsHostTable, Ent_GetModel) == 96);
static_assert(offsetof(PhysicsHostTable, Ent_Touch) == 100);
static_assert(offsetof(PhysicsHostTable, Ent_ShouldCollide) == 104);
static_assert(offsetof(PhysicsHostTable, Com_CurrentStamp) == 108);
static_assert(sizeof(PhysicsHostTable) == PHYSICS_HOST_TABLE_SIZE);

// Values the module passes to the host's services.
enum PhysicsHostValues : int32_t {
    PHYSICS_ERROR_LEVEL = 1,      // Com_ReportError level of both consistency errors
    PHYSICS_TAG_LIBRARY = 17,     // Mem_AllocTagged tag of the physics library's blocks
    PHYSICS_TAG_TREES = 1,        // Mem_AllocTagged tag of the tree registry
    PHYSICS_MSG_POSE = 26,        // Msg_Begin type of the ragdoll pose message
    PHYSICS_MSG_DEST_WOKEN = 1,   // pose message destination when a bone was forced awake
    PHYSICS_MSG_DEST_NORMAL = 2,  // pose message destination otherwise
};

// ---------------------------------------------------------------------------------------------
// PhysicsExports: the module's 22 game operations, filled by Initialize. Bool-like arguments
// and results are int (non-zero is true).

enum { PHYSICS_EXPORTS_SIZE = 92 };

struct PhysicsExports {
    int32_t size;  // always PHYSICS_EXPORTS_SIZE
    int (*Physics_Init)(void);
    void (*Physics_Shutdown)(void);
    void (*Physics_ClearWorld)(void);
    void (*Physics_Simulate)(float seconds);
    void (*NewtonCollide_RegisterTree)(int id, float minX, float minY, float minZ, float maxX,
                                       float maxY, float maxZ, int length, const void* data);
    void (*Physics_CreateWorld)(void);
    void (*Physics_CreateRigidBody)(PhysicsActor* entity);
    void (*Physics_UpdateRigidBody)(PhysicsActor* entity);
    void (*Physics_DestroyRigidBody)(PhysicsActor* entity);
    void (*Physics_BodyToEntity)(PhysicsActor* entity);
    void (*Physics_EntityToBody)(PhysicsActor* entity, int stop);
    void (*Physics_WakeBodiesNear)(PhysicsActor* entity);
    void (*Physics_ApplyImpulse)(PhysicsActor* entity, const float deltaVelocity[3],
                                 const float point[3]);
    void (*Physics_EntityToBodyAndWake)(PhysicsActor* entity);
    void (*Physics_AnglesToAxes)(PhysicsActor* entity);
    void (*Physics_Trace)(PhysicsTraceResult* result, float startX, float startY, float startZ,
                          float minsX, float minsY, float minsZ, float maxsX, float maxsY,
                          float maxsZ, float endX, float endY, float endZ, int passEntity,
                          int passEntity2, int mask);
    void (*Physics_SuppressRagdollMessages)(int suppress);
    void (*Physics_SetContinuousCollision)(PhysicsActor* entity, int state);
    void (*Physics_TransferBody)(PhysicsActor* from, PhysicsActor* to);
    int (*Physics_GetSaveSize)(PhysicsActor* entity);
    int (*Physics_SaveBody)(PhysicsActor* entity, void* buffer);
    int (*Physics_RestoreBody)(PhysicsActor* entity, const void* buffer);
};
static_assert(offsetof(PhysicsExports, Physics_Init) == 4);
static_assert(offsetof(PhysicsExports, Physics_Shutdown) == 8);
static_assert(offsetof(PhysicsExports, Physics_ClearWorld) == 12);
static_assert(offsetof(PhysicsExports, Physics_Simulate) == 16);
static_assert(offsetof(PhysicsExports, NewtonCollide_RegisterTree) == 20);
static_assert(offsetof(PhysicsExports, Physics_CreateWorld) == 24);
static_assert(offsetof(PhysicsExports, Physics_CreateRigidBody) == 28);
static_assert(offsetof(PhysicsExports, Physics_UpdateRigidBody) == 32);
static_assert(offsetof(PhysicsExports, Physics_DestroyRigidBody) == 36);
static_assert(offsetof(PhysicsExports, Physics_BodyToEntity) == 40);
static_assert(offsetof(PhysicsExports, Physics_EntityToBody) == 44);
static_assert(offsetof(PhysicsExports, Physics_WakeBodiesNear) == 48);
static_assert(offsetof(PhysicsExports, Physics_ApplyImpulse) == 52);
static_assert(offsetof(PhysicsExports, Physics_EntityToBodyAndWake) == 56);
static_assert(offsetof(PhysicsExports, Physics_AnglesToAxes) == 60);
static_assert(offsetof(PhysicsExports, Physics_Trace) == 64);
static_assert(offsetof(PhysicsExports, Physics_SuppressRagdollMessages) == 68);
static_assert(offsetof(PhysicsExports, Physics_SetContinuousCollision) == 72);
static_assert(offsetof(PhysicsExports, Physics_TransferBody) == 76);
static_assert(offsetof(PhysicsExports, Physics_GetSaveSize) == 80);
static_assert(offsetof(PhysicsExports, Physics_SaveBody) == 84);
static_assert(offsetof(PhysicsExports, Physics_RestoreBody) == 88);
static_assert(sizeof(PhysicsExports) == PHYSICS_EXPORTS_SIZE);

// ---------------------------------------------------------------------------------------------
// PhysicsExExports: the collision-building operations, filled by InitializeEx. They work in a
// tool world of their own, in physics units and axes (metres, y up), and call no host service.

// A shape of the tool world, as the Newton library's collision handle.
struct NewtonCollision;

// The library's stream callbacks: one piece of output, or fill `buffer` with the next bytes.
typedef void (*PhysicsExSerializeFn)(void* handle, const void* buffer, int size);
typedef void (*PhysicsExDeserializeFn)(void* handle, void* buffer, int size);
// One polygon of a shape: vertexCount points of 3 floats each, and its face id.
typedef void (*PhysicsExPolygonFn)(void* userData, int vertexCount, const float* vertices, int faceId);

enum {
    PHYSICS_EX_EXPORTS_SIZE = 60,
    PHYSICS_EX_MAX_SHAPES = 32,  // primitives listed for one shape
};

struct PhysicsExExports {
    int32_t size;  // always PHYSICS_EX_EXPORTS_SIZE
    void (*PhysicsEx_Shutdown)(void);
    int (*PhysicsEx_BeginTree)(void);
    int (*PhysicsEx_AddTreeFace)(int vertexCount, int strideInBytes, const float* vertices,
                                 int faceAttribute);
    int (*PhysicsEx_EndTree)(PhysicsExSerializeFn callback, void* handle);
    int (*PhysicsEx_ResetShapes)(void);
    int (*PhysicsEx_AddBox)(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
    int (*PhysicsEx_AddSphere)(float x, float y, float z, float radius);
    int (*PhysicsEx_AddCylinder)(float centreX, float centreY, float centreZ, float axisX,
                                 float axisY, float axisZ, float radius, float height);
    int (*PhysicsEx_AddCapsule)(float centreX, float centreY, float centreZ, float axisX,
                                float axisY, float axisZ, float radius, float height);
    int (*PhysicsEx_AddConvexHull)(int pointCount, const float* points);
    int (*PhysicsEx_SerializeShapes)(PhysicsExSerializeFn callback, void* handle);
    NewtonCollision* (*PhysicsEx_Deserialize)(PhysicsExDeserializeFn callback, void* handle);
    void (*PhysicsEx_ReleaseCollision)(NewtonCollision* shape);
    void (*PhysicsEx_ForEachPolygon)(NewtonCollision* shape, const float matrix[16],
                                     PhysicsExPolygonFn callback, void* userData);
};
static_assert(offsetof(PhysicsExExports, PhysicsEx_Shutdown) == 4);
static_assert(offsetof(PhysicsExExports, PhysicsEx_BeginTree) == 8);
static_assert(offsetof(PhysicsExExports, PhysicsEx_AddTreeFace) == 12);
static_assert(offsetof(PhysicsExExports, PhysicsEx_EndTree) == 16);
static_assert(offsetof(PhysicsExExports, PhysicsEx_ResetShapes) == 20);
static_assert(offsetof(PhysicsExExports, PhysicsEx_AddBox) == 24);
static_assert(offsetof(PhysicsExExports, PhysicsEx_AddSphere) == 28);
static_assert(offsetof(PhysicsExExports, PhysicsEx_AddCylinder) == 32);
static_assert(offsetof(PhysicsExExports, PhysicsEx_AddCapsule) == 36);
static_assert(offsetof(PhysicsExExports, PhysicsEx_AddConvexHull) == 40);
static_assert(offsetof(PhysicsExExports, PhysicsEx_SerializeShapes) == 44);
static_assert(offsetof(PhysicsExExports, PhysicsEx_Deserialize) == 48);
static_assert(offsetof(PhysicsExExports, PhysicsEx_ReleaseCollision) == 52);
static_assert(offsetof(PhysicsExExports, PhysicsEx_ForEachPolygon) == 56);
static_assert(sizeof(PhysicsExExports) == PHYSICS_EX_EXPORTS_SIZE);

// ---------------------------------------------------------------------------------------------
// Entry points, exported by name.

extern "C" {
// Keeps a copy of the host's table and fills `out` with the game operations. Returns 1, or 0
// (writing nothing) when either pointer is null or the table's size is not 112.
PHYSICS_API int Initialize(const PhysicsHostTable* host, PhysicsExports* out);
// Fills `out` with the collision-building operations and makes the tool world; 1 when the tool
// world exists afterwards. A null `out` gets 0 and changes nothing.
PHYSICS_API int InitializeEx(PhysicsExExports* out);
}

#endif
