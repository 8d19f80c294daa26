// One ragdoll of the crowd dropped alone through the module's table: it must fall silent in the pose it
// comes to rest in, not freeze at a turning point or as it starts to tip over. The rest pose is the one
// the same drop reaches when the figure is kept awake for the same ten seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "Newton.h"
#include "floor_fixture.h"
#include "ragdoll.h"
#include "ragdoll_crowd.h"

namespace {

using namespace ragdollcrowd;

struct Drop {
    int place;  // the figure's place in the crowd's grid, which decides where over the floor it lands
    float leanDegrees;
};

void PrintTo(const Drop& d, std::ostream* os)
{
    *os << "place " << d.place << ", " << d.leanDegrees << " degrees";
}

struct Pose {
    Bone3x4 bones[BONES];
    int lastSent = -1;  // the last frame with a pose message
};

// The angle in degrees that turns the rotation of a into that of b.
float turnDegrees(const Bone3x4& a, const Bone3x4& b)
{
    float trace = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            trace += a.m[i][j] * b.m[i][j];
    return std::acos(std::max(-1.0f, std::min(1.0f, (trace - 1) / 2))) * 180.0f / 3.14159265f;
}

class RagdollRest : public physicstest::FloorFixture, public testing::WithParamInterface<Drop> {
protected:

    // The drop in a world of its own for `frames` frames, its bones woken before every step when
    // `keepAwake`; the pose after the last frame.
    Pose play(bool keepAwake, int frames)
    {
        exports.Physics_CreateWorld();
        exports.Physics_SuppressRagdollMessages(0);
        Figure figure;
        PhysicsActor* e = host.addEntity(++entities).actor();
        setUp(e, GetParam().place, figure, GetParam().leanDegrees);
        host.models[e] = modelImage();
        exports.Physics_CreateRigidBody(e);
        const PhysicsRagdoll* r = PhysicsRagdoll_Of(e);
        Pose pose;
        if (!r) {
            ADD_FAILURE() << "no ragdoll";
            return pose;
        }
        for (int f = 0; f < frames; ++f) {
            if (keepAwake)
                for (int b = 0; b < BONES; ++b)
                    NewtonBodySetFreezeState(r->bones[b].body, 0);
            host.messages.clear();
            exports.Physics_Simulate(FRAME);
            exports.Physics_BodyToEntity(e);
            for (const testhost::HostMessage& m : host.messages)
                if (m.type == PHYSICS_MSG_POSE)
                    pose.lastSent = f;
        }
        for (int b = 0; b < BONES; ++b)
            std::memcpy(&pose.bones[b], r->bones[b].worldMatrix, sizeof(Bone3x4));
        exports.Physics_DestroyRigidBody(e);
        return pose;
    }

    int entities = 0;
};

// Upright, the figure lands on its legs and slowly topples: a sleep rule that takes the slow start of
// the fall for rest leaves it standing half tipped, inches and degrees from where it comes to lie.
TEST_P(RagdollRest, FallsSilentInThePoseItComesToRestIn)
{
    const Pose silent = play(false, REST_FRAMES + 60);
    EXPECT_GE(silent.lastSent, 1) << "never moved";
    EXPECT_LT(silent.lastSent, REST_FRAMES) << "still moving";
    // Kept awake, the layer's bodies still creep by a few hundredths of an inch a second.
    const Pose rested = play(true, REST_FRAMES);
    for (int b = 0; b < BONES; ++b) {
        float d2 = 0;
        for (int k = 0; k < 3; ++k) {
            const float d = silent.bones[b].m[k][3] - rested.bones[b].m[k][3];
            d2 += d * d;
        }
        EXPECT_LT(std::sqrt(d2), 0.5f) << "bone " << b << " inches from its rest";
        EXPECT_LT(turnDegrees(silent.bones[b], rested.bones[b]), 2.0f)
            << "bone " << b << " degrees from its rest";
    }
}

INSTANTIATE_TEST_SUITE_P(Drops, RagdollRest,
                         testing::Values(Drop{0, 0}, Drop{2, 0}, Drop{4, 0}, Drop{10, 0}, Drop{11, 0},
                                         Drop{14, 0}, Drop{15, 0}, Drop{18, 0}, Drop{19, 0}, Drop{1, 10},
                                         Drop{0, 40}, Drop{4, 40}, Drop{0, 25}, Drop{4, 25}, Drop{12, 25}),
                         [](const testing::TestParamInfo<Drop>& info) {
                             return "Place" + std::to_string(info.param.place) + "Lean" +
                                    std::to_string(static_cast<int>(info.param.leanDegrees));
                         });

}  // namespace
