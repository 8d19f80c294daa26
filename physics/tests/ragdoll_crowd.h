// A crowd of ragdolls as the game drops them: twenty five-bone figures (a box pelvis, a capsule
// spine, a sphere head and two capsule legs on ball joints with cone limits) in a 10 x 2 grid 60
// inches apart, each pelvis 60 inches up and leaning 25 degrees (or as told), over the 20 m floor. Shared by the
// scene test, which drives it through the recording host, and the ragdoll benchmark, which drives
// it through a quiet one; both need only the host's records of physics.h.
#ifndef PHYSICS_RAGDOLL_CROWD_H
#define PHYSICS_RAGDOLL_CROWD_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "physics.h"

namespace ragdollcrowd {

constexpr int BONES = 5;
constexpr int COLUMNS = 10, ROWS = 2;
constexpr int RAGDOLLS = COLUMNS * ROWS;
constexpr float SPACING = 60.0f;     // inches between pelvises
constexpr float PELVIS_HEIGHT = 60.0f;
constexpr float LEAN_DEGREES = 25.0f;
constexpr float MASS = 60.0f;
constexpr float FRAME = 1.0f / 60.0f;
// Frames within which every figure of the crowd lies still (10 s).
constexpr int REST_FRAMES = 600;

struct Bone3x4 {
    float m[3][4];
};

// The skeleton: the pelvis is the root, the spine and both legs hang from it, the head from the spine.
constexpr int PARENTS[BONES] = {-1, 0, 1, 0, 0};

// Each bone's pose in its parent's frame (host axes, inches).
inline Bone3x4 localPose(int bone)
{
    static const float offsets[BONES][3] = {{0, 0, 0}, {0, 0, 4}, {0, 0, 20}, {0, 4, -4}, {0, -4, -4}};
    Bone3x4 b{{{1, 0, 0, offsets[bone][0]}, {0, 1, 0, offsets[bone][1]}, {0, 0, 1, offsets[bone][2]}}};
    return b;
}

// The pelvis of figure i (column-major in the grid), turned about the host's y axis by the lean.
inline Bone3x4 pelvisPose(int i, float leanDegrees = LEAN_DEGREES)
{
    const float x = (static_cast<float>(i % COLUMNS) - (COLUMNS - 1) / 2.0f) * SPACING;
    const float y = (static_cast<float>(i / COLUMNS) - (ROWS - 1) / 2.0f) * SPACING;
    const float a = leanDegrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    Bone3x4 b{{{c, 0, s, x}, {0, 1, 0, y}, {-s, 0, c, PELVIS_HEIGHT}}};
    return b;
}

inline RagdollBoneInfo descriptor(int bone, int flags, const float (&mins)[3], const float (&maxs)[3],
                                  float fraction, float cone)
{
    RagdollBoneInfo info{};
    info.boneIndex = bone;
    info.shapeFlags = flags;
    std::memcpy(info.mins, mins, sizeof info.mins);
    std::memcpy(info.maxs, maxs, sizeof info.maxs);
    info.massFraction = fraction;
    // Spine and head turn about the axis up their bone, the legs about the one down theirs.
    info.jointPin[2] = bone >= 3 ? -1.0f : 1.0f;
    info.coneLimit = cone;
    info.twistLimit = bone == 0 ? 0.0f : 0.3f;
    return info;
}

inline std::vector<RagdollBoneInfo> descriptors()
{
    return {descriptor(0, 0, {-4, -7, -4}, {4, 7, 4}, 0.3f, 0.0f),
            descriptor(1, RAGDOLL_SHAPE_CAPSULE, {-4, -5, 0}, {4, 5, 18}, 0.25f, 0.5f),
            descriptor(2, RAGDOLL_SHAPE_ELLIPSOID, {-4.5f, -4.5f, 0}, {4.5f, 4.5f, 9}, 0.1f, 0.6f),
            descriptor(3, RAGDOLL_SHAPE_CAPSULE, {-3, -3, -32}, {3, 3, 0}, 0.175f, 0.6f),
            descriptor(4, RAGDOLL_SHAPE_CAPSULE, {-3, -3, -32}, {3, 3, 0}, 0.175f, 0.6f)};
}

// The model image the host hands out for every figure: header, skeleton, descriptors.
inline std::vector<unsigned char> modelImage()
{
    const std::vector<RagdollBoneInfo> infos = descriptors();
    const int boneOffset = MODEL_MIN_SIZE;
    const int infoOffset = boneOffset + SKELETON_BONE_STRIDE * BONES;
    std::vector<unsigned char> image(static_cast<size_t>(infoOffset) + sizeof(RagdollBoneInfo) * infos.size());
    HostModelHeader header{};
    std::strcpy(header.name, "models/crowd");
    header.boneCount = BONES;
    header.boneOffset = boneOffset;
    header.ragdollInfoCount = static_cast<int32_t>(infos.size());
    header.ragdollInfoOffset = infoOffset;
    std::memcpy(image.data(), &header, sizeof header);
    for (int i = 0; i < BONES; ++i) {
        HostSkeletonBone bone{};
        bone.parent = PARENTS[i];
        std::memcpy(image.data() + boneOffset + SKELETON_BONE_STRIDE * i, &bone, sizeof bone);
    }
    std::memcpy(image.data() + infoOffset, infos.data(), sizeof(RagdollBoneInfo) * infos.size());
    return image;
}

// One figure's bone matrices, which its entity points to.
struct Figure {
    Bone3x4 local[BONES];
    Bone3x4 world[BONES];
};

// Makes entity e figure i of the crowd: ragdoll state, mass, gravity and its bone matrices in f
// (the world matrices start at the pelvis's pose; the module places the other bones itself). The
// host still has to hand out modelImage() for it, and then create its body.
inline void setUp(PhysicsActor* e, int i, Figure& f, float leanDegrees = LEAN_DEGREES)
{
    for (int b = 0; b < BONES; ++b) {
        f.local[b] = localPose(b);
        f.world[b] = pelvisPose(i, leanDegrees);
    }
    const Bone3x4 pelvis = pelvisPose(i, leanDegrees);
    for (int k = 0; k < 3; ++k)
        e->origin[k] = pelvis.m[k][3];
    e->modelIndex = 1;
    e->mass = MASS;
    e->linearDamping = 0.1f;
    for (float& d : e->angularDamping)
        d = 0.1f;
    e->gravityDirection[2] = -1.0f;
    e->solid = 2;
    e->physicsState = PHYSICS_STATE_RAGDOLL;
    e->physicsPending = PHYSICS_PENDING_MASS;
    e->localBoneMatrices = reinterpret_cast<float(*)[3][4]>(&f.local[0]);
    e->worldBoneMatrices = reinterpret_cast<float(*)[3][4]>(&f.world[0]);
}

}  // namespace ragdollcrowd

#endif
