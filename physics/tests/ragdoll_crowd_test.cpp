// A crowd of ragdolls dropped together onto the floor, driven through the module's table as the
// game does (a step, then every ragdoll copied back): the figures fall onto each other and must
// all come to rest and stop sending pose messages within ten seconds, whatever their lean and whether
// the bones of one figure collide with each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "Newton.h"
#include "floor_tree.h"
#include "physics_testhost.h"
#include "ragdoll.h"
#include "ragdoll_crowd.h"

namespace {

using namespace ragdollcrowd;

struct Drop {
    float leanDegrees;
    bool selfCollide;  // "phys_ragdollSelfCollide" 1
};

void PrintTo(const Drop& d, std::ostream* os)
{
    *os << d.leanDegrees << " degrees" << (d.selfCollide ? ", self-collision on" : "");
}

class RagdollCrowd : public testhost::PhysicsFixture, public testing::WithParamInterface<Drop> {
protected:
    void SetUp() override
    {
        testhost::PhysicsFixture::SetUp();
        host.recordMemory = false;
        if (GetParam().selfCollide)
            host.setCvar("phys_ragdollSelfCollide", 1);
        ASSERT_EQ(exports.Physics_Init(), 1);
        physicstest::registerFloorTree(exports);
        exports.Physics_CreateWorld();
        exports.Physics_SuppressRagdollMessages(0);
    }

    void TearDown() override
    {
        for (PhysicsActor* e : crowd)
            if (e->physicsObject)
                exports.Physics_DestroyRigidBody(e);
        testhost::PhysicsFixture::TearDown();
    }

    void drop()
    {
        for (int i = 0; i < RAGDOLLS; ++i) {
            PhysicsActor* e = host.addEntity(1 + i).actor();
            setUp(e, i, figures[i], GetParam().leanDegrees);
            host.models[e] = modelImage();
            exports.Physics_CreateRigidBody(e);
            ASSERT_NE(PhysicsRagdoll_Of(e), nullptr) << i;
            crowd.push_back(e);
        }
    }

    // One frame of the host; the figures that sent a pose in it get `frame` as their last.
    void frame(int frame)
    {
        host.messages.clear();
        exports.Physics_Simulate(FRAME);
        for (PhysicsActor* e : crowd)
            exports.Physics_BodyToEntity(e);
        for (const testhost::HostMessage& m : host.messages)
            if (m.type == PHYSICS_MSG_POSE && !m.entityNumbers.empty() && m.entityNumbers[0] >= 1 &&
                m.entityNumbers[0] <= RAGDOLLS)
                lastSent[m.entityNumbers[0] - 1] = frame;
    }

    Figure figures[RAGDOLLS];
    std::vector<PhysicsActor*> crowd;
    int lastSent[RAGDOLLS];
};

// Which figures lie against which changes with the lean: a crowd that falls silent at one lean may
// not at the next, so the table drops it at several.
TEST_P(RagdollCrowd, TwentyFiguresDroppedTogetherAllFallSilentWithinTenSeconds)
{
    drop();
    std::fill(std::begin(lastSent), std::end(lastSent), -1);
    // A second past the ten: nothing may be sent in it.
    for (int f = 0; f < REST_FRAMES + 60; ++f)
        frame(f);
    for (int i = 0; i < RAGDOLLS; ++i) {
        EXPECT_GE(lastSent[i], 1) << "figure " << i << " never moved";
        EXPECT_LT(lastSent[i], REST_FRAMES) << "figure " << i << " still moving";
        const PhysicsRagdoll* r = PhysicsRagdoll_Of(crowd[i]);
        for (int b = 0; b < BONES; ++b) {
            EXPECT_NE(NewtonBodyGetSleepState(r->bones[b].body), 0) << "figure " << i << " bone " << b;
            // At rest on the floor, none through it.
            EXPECT_GT(r->bones[b].worldMatrix[2][3], 0.0f) << "figure " << i << " bone " << b;
            EXPECT_LT(r->bones[b].worldMatrix[2][3], 30.0f) << "figure " << i << " bone " << b;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Drops, RagdollCrowd,
                         testing::Values(Drop{LEAN_DEGREES, false}, Drop{20, false}, Drop{30, false},
                                         Drop{LEAN_DEGREES, true}),
                         [](const testing::TestParamInfo<Drop>& info) {
                             return "Lean" + std::to_string(static_cast<int>(info.param.leanDegrees)) +
                                    (info.param.selfCollide ? "SelfCollide" : "");
                         });

}  // namespace
