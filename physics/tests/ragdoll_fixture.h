// The fixture of the ragdoll tests: the module initialised against the recording host over a
// serialised floor, ragdoll entities with skeletons, bone matrices and descriptors, and the log of
// the ragdoll operations' calls into the Newton layer.
#ifndef PHYSICS_RAGDOLL_FIXTURE_H
#define PHYSICS_RAGDOLL_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "Newton.h"
#include "floor_tree.h"
#include "physics_testhost.h"
#include "ragdoll.h"
#include "ragdoll_calls.h"
#include "world.h"

namespace ragdolltest {

using Vec3 = std::array<float, 3>;
using ragdollcalls::Call;
constexpr float K = 0.0254f;   // inches to metres
constexpr float KI = 39.37f;   // metres to inches
constexpr float FRAME = 1.0f / 60.0f;
using physicstest::FLOOR_HALF;

struct Bone3x4 {
    float m[3][4];
};

// A host bone transform: a turn of `degrees` about the host's z axis, then the translation.
inline Bone3x4 pose(float x, float y, float z, float degrees = 0)
{
    const float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    return Bone3x4{{{c, -s, 0, x}, {s, c, 0, y}, {0, 0, 1, z}}};
}

inline RagdollBoneInfo descriptor(int bone, int flags, Vec3 mins, Vec3 maxs, float fraction = 0.25f,
                           Vec3 pin = {0, 0, 1}, float cone = 0.5f, float twist = 0.25f)
{
    RagdollBoneInfo info{};
    info.boneIndex = bone;
    info.shapeFlags = flags;
    for (int i = 0; i < 3; ++i) {
        info.mins[i] = mins[i];
        info.maxs[i] = maxs[i];
        info.jointPin[i] = pin[i];
    }
    info.massFraction = fraction;
    info.coneLimit = cone;
    info.twistLimit = twist;
    return info;
}

using physicstest::floorTree;

class RagdollTest : public testhost::PhysicsFixture {
protected:
    void SetUp() override
    {
        testhost::PhysicsFixture::SetUp();
        ASSERT_EQ(exports.Physics_Init(), 1);
        const std::vector<unsigned char> floor = floorTree();
        const float h = FLOOR_HALF;
        exports.NewtonCollide_RegisterTree(0, -h, -1, -h, h, 10, h, static_cast<int>(floor.size()),
                                           floor.data());
        exports.Physics_CreateWorld();
        // The switch outlives the world: a test that set it must not silence the next one.
        exports.Physics_SuppressRagdollMessages(0);
        clearLogs();
    }

    void TearDown() override
    {
        // Ragdolls go before the world, as the host removes its entities before it shuts down.
        for (PhysicsActor* e : made)
            if (e->physicsObject)
                exports.Physics_DestroyRigidBody(e);
        testhost::PhysicsFixture::TearDown();
        log.reset();
    }

    void clearLogs()
    {
        log.reset();
        host.calls.clear();
        host.lines.clear();
        host.errors.clear();
        host.messages.clear();
    }

    // A ragdoll entity of mass 60 whose model has the given bone parents and descriptors; roots
    // stand at `rootPose`, each other bone 10 inches above its parent.
    PhysicsActor* entity(const std::vector<int>& parents, const std::vector<RagdollBoneInfo>& infos,
                         Bone3x4 rootPose = pose(0, 0, 40))
    {
        PhysicsActor* e = host.addEntity(1 + static_cast<int>(made.size())).actor();
        e->modelIndex = 3;
        e->mass = 60.0f;
        e->linearDamping = 0.3f;
        for (int i = 0; i < 3; ++i)
            e->angularDamping[i] = 0.2f + 0.1f * static_cast<float>(i);
        e->gravityDirection[2] = -1.0f;
        e->physicsState = PHYSICS_STATE_RAGDOLL;
        e->physicsPending = PHYSICS_PENDING_MASS;
        testhost::ModelImage image;
        image.name("models/dummy");
        for (int p : parents)
            image.bone(p);
        for (const RagdollBoneInfo& info : infos)
            image.ragdollInfo(info);
        host.setModel(e, image);
        auto& local = locals.emplace_back(parents.size(), pose(0, 0, 10));
        auto& world = worlds.emplace_back(parents.size(), rootPose);
        e->localBoneMatrices = reinterpret_cast<float(*)[3][4]>(local.data());
        e->worldBoneMatrices = reinterpret_cast<float(*)[3][4]>(world.data());
        made.push_back(e);
        return e;
    }

    static PhysicsRagdoll* ragdollOf(const PhysicsActor* e) { return PhysicsRagdoll_Of(e); }

    static std::array<float, 4> massOf(const NewtonBody* b)
    {
        std::array<float, 4> m{};
        NewtonBodyGetMassMatrix(b, &m[0], &m[1], &m[2], &m[3]);
        return m;
    }

    ragdollcalls::Log& log = ragdollcalls::Log::get();
    std::vector<PhysicsActor*> made;
    std::deque<std::vector<Bone3x4>> locals, worlds;
};

inline void expectNear(const std::vector<float>& got, size_t from, const std::vector<float>& want,
                float tol = 1e-4f)
{
    ASSERT_GE(got.size(), from + want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[from + i], want[i], tol) << "element " << from + i;
}

// The physics form of a host pose, as the body is created with it.
inline std::vector<float> physicsOf(const Bone3x4& w)
{
    return {w.m[0][0], w.m[2][0], w.m[1][0], 0, w.m[0][2], w.m[2][2], w.m[1][2], 0,
            w.m[0][1], w.m[2][1], w.m[1][1], 0, w.m[0][3] * K, w.m[2][3] * K, w.m[1][3] * K, 1};
}

}  // namespace ragdolltest

#endif
