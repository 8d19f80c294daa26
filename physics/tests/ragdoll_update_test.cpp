// Ragdolls driven by their bodies: the update that reads the bones and writes the entity, the pose
// messages the host receives (when, where to and with what), the impulse, the move to another
// entity and the removal.
#include <cstring>

#include "baselib.h"
#include "module.h"
#include "ragdoll_fixture.h"

namespace {

using namespace ragdolltest;

class RagdollUpdate : public RagdollTest {
protected:
    // A ragdoll whose bodies sleep at once: a root of mass 0 (the library keeps it static) and a
    // static bone under it. The world steps once, so the static body reports sleep.
    PhysicsActor* sleeper()
    {
        const Vec3 lo = {-4, -4, -4}, hi = {4, 4, 4};
        PhysicsActor* e = entity({-1, 0}, {descriptor(0, 0, lo, hi, 0.0f)}, pose(3, 4, 40, 45));
        exports.Physics_CreateRigidBody(e);
        exports.Physics_Simulate(FRAME);
        clearLogs();
        return e;
    }

    // A falling ragdoll: two jointed boxes under the root's entity.
    PhysicsActor* faller()
    {
        const Vec3 lo = {-3, -3, -3}, hi = {3, 3, 3};
        PhysicsActor* e = entity({-1, 0}, {descriptor(0, 0, lo, hi, 0.5f), descriptor(1, 0, lo, hi, 0.5f)},
                                 pose(0, 0, 100));
        exports.Physics_CreateRigidBody(e);
        clearLogs();
        return e;
    }

    // Steps one frame and copies the ragdoll back, as the host does each frame.
    void frame(PhysicsActor* e)
    {
        exports.Physics_Simulate(FRAME);
        exports.Physics_BodyToEntity(e);
    }
};

// The seven floats a bone sends.
std::vector<float> boneFloats(const float w[3][4])
{
    float q[4];
    Lb_MatrixQuaternion(w, q);
    return {q[0], q[1], q[2], q[3], w[0][3], w[1][3], w[2][3]};
}

TEST_F(RagdollUpdate, TheFirstTwoUpdatesAlwaysSendThenASleepingRagdollIsSilent)
{
    PhysicsActor* e = sleeper();
    PhysicsRagdoll* r = ragdollOf(e);
    ASSERT_NE(r, nullptr);
    for (int update = 1; update <= 4; ++update) {
        SCOPED_TRACE(update);
        host.messages.clear();
        exports.Physics_BodyToEntity(e);
        if (update > 2) {
            EXPECT_TRUE(host.messages.empty());
            continue;
        }
        ASSERT_EQ(host.messages.size(), 1u);
        const testhost::HostMessage& m = host.messages[0];
        EXPECT_EQ(m.destination, PHYSICS_MSG_DEST_NORMAL);
        EXPECT_EQ(m.type, PHYSICS_MSG_POSE);
        EXPECT_EQ(m.zero, 0);
        // The awake root's position is the origin.
        EXPECT_NEAR(m.origin[0], 3.0f, 1e-3f);
        EXPECT_NEAR(m.origin[1], 4.0f, 1e-3f);
        EXPECT_NEAR(m.origin[2], 40.0f, 1e-3f);
        EXPECT_EQ(m.entityNumbers, std::vector<int>{e->number});
        EXPECT_EQ(m.counts, std::vector<int>{2});  // every slot, the static one too
        ASSERT_EQ(m.floats.size(), 14u);
        for (int b = 0; b < 2; ++b)
            expectNear(m.floats, 7 * b, boneFloats(r->bones[b].worldMatrix), 1e-3f);
        // The static bone stands 10 inches up its parent's z axis.
        EXPECT_NEAR(m.floats[7 + 6], 50.0f, 1e-3f);
    }
    EXPECT_EQ(r->bones[0].sendCounter, 0);
    EXPECT_EQ(r->bones[0].flags & BONE_ASLEEP, BONE_ASLEEP);
    // Every update writes the skeleton into the entity's world bone matrices.
    EXPECT_EQ(std::memcmp(e->worldBoneMatrices[1], r->bones[1].worldMatrix, sizeof(float[3][4])), 0);
    // The copy into the body drives the ragdoll the same way.
    host.messages.clear();
    exports.Physics_EntityToBody(e, 0);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(RagdollUpdate, WhileSuppressedNoPoseGoesOutTheCountersStayAndTheRootLeavesTheOrigin)
{
    PhysicsActor* e = faller();
    PhysicsRagdoll* r = ragdollOf(e);
    ASSERT_NE(r, nullptr);
    e->origin[0] = 77.0f;
    exports.Physics_SuppressRagdollMessages(1);
    for (int i = 0; i < 5; ++i)
        frame(e);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(r->bones[0].sendCounter, 2);
    EXPECT_EQ(r->bones[1].sendCounter, 2);
    EXPECT_EQ(e->origin[0], 77.0f);
    // Orientation and velocities are still written: it falls.
    EXPECT_LT(e->velocity[2], -10.0f);

    // The removal message goes out all the same.
    exports.Physics_DestroyRigidBody(e);
    ASSERT_EQ(host.messages.size(), 1u);
    const testhost::HostMessage& m = host.messages[0];
    EXPECT_EQ(m.destination, PHYSICS_MSG_DEST_WOKEN);
    EXPECT_EQ(m.type, PHYSICS_MSG_POSE);
    EXPECT_EQ(m.origin[0], 77.0f);
    EXPECT_EQ(m.entityNumbers, std::vector<int>{e->number});
    EXPECT_EQ(m.counts, std::vector<int>{0});
    EXPECT_TRUE(m.floats.empty());
    EXPECT_EQ(e->physicsObject, nullptr);
    EXPECT_EQ(e->physicsState, 0);
    // The message comes before any body goes.
    const std::vector<std::string> order = host.callsOf({"Msg_"});
    EXPECT_EQ(order.front().rfind("Msg_Begin(1,26,0,", 0), 0u);
}

TEST_F(RagdollUpdate, AStampThatComesToMatchForcesASleepingBoneAwakeOnceInItsLife)
{
    PhysicsActor* e = sleeper();
    PhysicsRagdoll* r = ragdollOf(e);
    ASSERT_NE(r, nullptr);
    host.stamp = 5;
    struct Step {
        int stamp;        // the entity's stamp at this update
        int destination;  // of the message, 0 for none
    };
    const Step steps[] = {
        {4, 2}, {4, 2},  // the first two always send; no match
        {4, 0},          // asleep
        {5, 1},          // comes to match: forced awake, read and sent to destination 1
        {5, 0},          // matches on: nothing
        {4, 0}, {5, 0},  // matches again: each bone is forced once only
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        SCOPED_TRACE(i + 1);
        host.messages.clear();
        e->physicsStamp = steps[i].stamp;
        exports.Physics_BodyToEntity(e);
        if (steps[i].destination == 0) {
            EXPECT_TRUE(host.messages.empty());
            continue;
        }
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].destination, steps[i].destination);
    }
    EXPECT_EQ(r->bones[0].flags & BONE_WAS_FORCED, BONE_WAS_FORCED);

    // A stamp that has matched ever since creation never forces.
    PhysicsActor* f = sleeper();
    f->physicsStamp = 5;
    for (int i = 0; i < 6; ++i) {
        host.messages.clear();
        exports.Physics_BodyToEntity(f);
        EXPECT_EQ(host.messages.size(), i < 2 ? 1u : 0u) << i;
    }
    EXPECT_EQ(ragdollOf(f)->bones[0].flags & BONE_WAS_FORCED, 0);
}

TEST_F(RagdollUpdate, AnAwakeRootWritesTheEntitysPoseAndVelocitiesOnceItsFirstMessagesAreOut)
{
    struct Case {
        const char* name;
        int flags;
        int poseHold;
        bool pose;  // origin and orientation written
    };
    const Case cases[] = {
        {"angles", 0, 0, true},
        {"axes", ACTOR_FLAG_AXES, 0, true},
        {"hold flag without poseHold", ACTOR_FLAG_POSE_HOLD, 0, true},
        {"poseHold without the flag", 0, 1, true},
        {"pose held", ACTOR_FLAG_POSE_HOLD, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsActor* e = faller();
        PhysicsRagdoll* r = ragdollOf(e);
        ASSERT_NE(r, nullptr);
        e->flags = c.flags;
        e->poseHold = c.poseHold;
        e->origin[0] = 55.0f;
        e->angles[1] = 12.0f;
        e->axes[0][0] = 9.0f;
        // While the root still owes its messages, the origin stays.
        frame(e);
        frame(e);
        EXPECT_EQ(e->origin[0], 55.0f);
        frame(e);
        const PhysicsRagdollBone& root = r->bones[0];
        float v[3], w[3];
        NewtonBodyGetVelocity(root.body, v);
        NewtonBodyGetOmega(root.body, w);
        EXPECT_NEAR(e->velocity[0], v[0] * KI, 1e-3f);
        EXPECT_NEAR(e->velocity[1], v[2] * KI, 1e-3f);
        EXPECT_NEAR(e->velocity[2], v[1] * KI, 1e-3f);
        EXPECT_LT(e->velocity[2], -10.0f);
        EXPECT_NEAR(e->angularVelocity[0], -w[0] * KI, 1e-3f);
        EXPECT_NEAR(e->angularVelocity[1], -w[2] * KI, 1e-3f);
        EXPECT_NEAR(e->angularVelocity[2], -w[1] * KI, 1e-3f);
        if (!c.pose) {
            EXPECT_EQ(e->origin[0], 55.0f);
            EXPECT_EQ(e->angles[1], 12.0f);
            EXPECT_EQ(e->axes[0][0], 9.0f);
            continue;
        }
        EXPECT_NEAR(e->origin[0], root.worldMatrix[0][3], 1e-4f);
        EXPECT_NEAR(e->origin[2], root.worldMatrix[2][3], 1e-4f);
        EXPECT_LT(e->origin[2], 100.0f);
        if (c.flags & ACTOR_FLAG_AXES) {
            EXPECT_NEAR(e->axes[0][0], root.bodyMatrix[0], 1e-5f);
            EXPECT_EQ(e->angles[1], 12.0f);
        } else {
            EXPECT_NEAR(e->angles[1], 0.0f, 0.5f);  // it falls without turning
            EXPECT_EQ(e->axes[0][0], 9.0f);
        }
    }
}

TEST_F(RagdollUpdate, OfTwoAwakeRootsTheLaterWritesTheEntityAndGivesTheMessageOrigin)
{
    const Vec3 lo = {-3, -3, -3}, hi = {3, 3, 3};
    PhysicsActor* e = entity({-1, -1}, {descriptor(0, 0, lo, hi, 0.5f), descriptor(1, 0, lo, hi, 0.5f)});
    worlds.back()[0] = pose(-40, 0, 100);
    worlds.back()[1] = pose(40, 0, 100);
    exports.Physics_CreateRigidBody(e);
    PhysicsRagdoll* r = ragdollOf(e);
    ASSERT_NE(r, nullptr);
    for (int i = 0; i < 3; ++i) {
        host.messages.clear();
        frame(e);
    }
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NEAR(host.messages[0].origin[0], 40.0f, 1e-3f);
    EXPECT_NEAR(host.messages[0].origin[2], r->bones[1].worldMatrix[2][3], 1e-4f);
    EXPECT_NEAR(e->origin[0], 40.0f, 1e-3f);
}

TEST_F(RagdollUpdate, WithoutWorldBoneMatricesTheRootPoseAndTheMessageStillGoOut)
{
    PhysicsActor* e = faller();
    e->worldBoneMatrices = nullptr;
    for (int i = 0; i < 3; ++i) {
        host.messages.clear();
        frame(e);
        EXPECT_EQ(host.messages.size(), 1u);
    }
    EXPECT_LT(e->origin[2], 100.0f);
}

TEST_F(RagdollUpdate, AStaticBoneFollowsThePoseItsParentTookInTheSamePass)
{
    const Vec3 lo = {-3, -3, -3}, hi = {3, 3, 3};
    PhysicsActor* e = entity({-1, 0, 1}, {descriptor(0, 0, lo, hi)}, pose(0, 0, 100));
    exports.Physics_CreateRigidBody(e);
    PhysicsRagdoll* r = ragdollOf(e);
    ASSERT_NE(r, nullptr);
    // A sideways turn, so the static bones swing with it.
    const float omega[3] = {0, 0, 3};
    NewtonBodySetOmega(r->bones[0].body, omega);
    for (int i = 0; i < 20; ++i)
        frame(e);
    float expected[3][4];
    for (int b = 1; b < 3; ++b) {
        Lb_ConcatTransforms(r->bones[b - 1].worldMatrix, r->bones[b].localMatrix, expected);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) {
                EXPECT_FLOAT_EQ(r->bones[b].worldMatrix[i][j], expected[i][j]) << b;
                EXPECT_FLOAT_EQ(e->worldBoneMatrices[b][i][j], expected[i][j]) << b;
            }
    }
    EXPECT_GT(std::fabs(r->bones[2].worldMatrix[0][3]), 1.0f);  // it did swing
    EXPECT_EQ(r->bones[2].flags & ~BONE_STAMP_MATCHED, BONE_STATIC | BONE_ASLEEP);
}

TEST_F(RagdollUpdate, TheImpulseGoesToTheFirstRootAndOnlyWhenItHasABody)
{
    const Vec3 lo = {-3, -3, -3}, hi = {3, 3, 3};
    PhysicsActor* e = faller();
    PhysicsRagdoll* r = ragdollOf(e);
    const float dv[3] = {10, 20, 30}, at[3] = {1, 2, 3};
    exports.Physics_ApplyImpulse(e, dv, at);
    std::vector<Call> calls = log.of("NewtonBodyAddImpulse");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].target, r->bones[0].body);
    expectNear(calls[0].floats, 0, {10 * K, 30 * K, 20 * K, 1 * K, 3 * K, 2 * K}, 1e-6f);

    // The first root is static (no descriptor, parent -2): the later root with a body gets nothing.
    PhysicsActor* f = entity({-2, -1}, {descriptor(1, 0, lo, hi)});
    exports.Physics_CreateRigidBody(f);
    ASSERT_NE(ragdollOf(f), nullptr);
    ASSERT_NE(ragdollOf(f)->bones[1].body, nullptr);
    log.reset();
    exports.Physics_ApplyImpulse(f, dv, at);
    EXPECT_TRUE(log.of("NewtonBodyAddImpulse").empty());
}

TEST_F(RagdollUpdate, ATransferMovesTheRagdollItsBodiesAndItsStateToTheOtherEntity)
{
    PhysicsActor* from = faller();
    PhysicsRagdoll* r = ragdollOf(from);
    ASSERT_NE(r, nullptr);
    from->physicsPending = PHYSICS_PENDING_SHAPE;
    PhysicsActor* to = host.addEntity(40).actor();
    made.push_back(to);
    exports.Physics_TransferBody(from, to);
    EXPECT_EQ(from->physicsObject, nullptr);
    EXPECT_EQ(to->physicsObject, r);
    EXPECT_EQ(to->physicsState, PHYSICS_STATE_RAGDOLL);
    EXPECT_EQ(to->physicsPending, PHYSICS_PENDING_SHAPE);
    EXPECT_EQ(r->entity, to);
    for (int i = 0; i < r->boneCapacity; ++i) {
        EXPECT_EQ(r->bones[i].entity, to);
        EXPECT_EQ(NewtonBodyGetUserData(r->bones[i].body), to);
    }
    EXPECT_EQ(log.of("NewtonBodySetUserData").size(), 2u);
    // The new owner is the one that updates and is named in the message.
    host.messages.clear();
    exports.Physics_BodyToEntity(to);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].entityNumbers, std::vector<int>{40});
}

TEST_F(RagdollUpdate, ABoneWhoseBodyWasNotMadeFollowsItsParentAndNeverKeepsTheRagdollAwake)
{
    const Vec3 lo = {-3, -3, -3}, hi = {3, 3, 3};
    log.failCreateBodyAt = 0;  // the root's
    PhysicsActor* e = entity({-1, 0}, {descriptor(1, 0, lo, hi)});
    exports.Physics_CreateRigidBody(e);
    PhysicsRagdoll* r = ragdollOf(e);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->bones[0].body, nullptr);
    const float dv[3] = {0, 0, 10}, at[3] = {0, 0, 40};
    exports.Physics_ApplyImpulse(e, dv, at);
    EXPECT_TRUE(log.of("NewtonBodyAddImpulse").empty());
    // Bone 1 is awake and sent; the root without a body writes nothing into the entity.
    e->origin[2] = 5.0f;
    for (int i = 0; i < 3; ++i)
        frame(e);
    EXPECT_EQ(r->bones[0].flags & BONE_ASLEEP, BONE_ASLEEP);
    EXPECT_EQ(e->origin[2], 5.0f);
    EXPECT_FALSE(host.messages.empty());
}

}  // namespace

namespace {

PhysicsActor* g_doomed = nullptr;
int g_touches = 0;

// The host removing the ragdoll's entity as soon as it touches something.
void destroyOnTouch(PhysicsActor* a, PhysicsActor* b)
{
    ++g_touches;
    if (g_doomed && (a == g_doomed || b == g_doomed)) {
        PhysicsActor* e = g_doomed;
        g_doomed = nullptr;
        g_exports.Physics_DestroyRigidBody(e);
    }
}

TEST_F(RagdollUpdate, TheHostMayDestroyTheRagdollFromATouchInsideTheStep)
{
    // The root sits 6 inches above the floor, so it lands within a few frames.
    const Vec3 lo = {-3, -3, -3}, hi = {3, 3, 3};
    PhysicsActor* e = entity({-1, 0, 1}, {descriptor(0, 0, lo, hi), descriptor(1, 0, lo, hi),
                                          descriptor(2, 0, lo, hi)},
                             pose(0, 0, 6));
    exports.Physics_CreateRigidBody(e);
    ASSERT_NE(ragdollOf(e), nullptr);
    void (*saved)(PhysicsActor*, PhysicsActor*) = g_host.Ent_Touch;
    g_host.Ent_Touch = destroyOnTouch;
    g_doomed = e;
    g_touches = 0;
    for (int i = 0; i < 60 && e->physicsObject; ++i)
        exports.Physics_Simulate(FRAME);
    // It went from inside the step; the world steps on without it.
    EXPECT_EQ(e->physicsObject, nullptr);
    EXPECT_GT(g_touches, 0);
    for (int i = 0; i < 10; ++i)
        exports.Physics_Simulate(FRAME);
    g_host.Ent_Touch = saved;
    g_doomed = nullptr;
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back().counts, std::vector<int>{0});
}

}  // namespace

namespace {

TEST_F(RagdollUpdate, EveryBlockOfTheLibraryIsGivenBackByDestructionOrByAClearOfTheWorld)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "destroyed" : "cleared");
        PhysicsActor* e = faller();
        PhysicsRagdoll* r = ragdollOf(e);
        ASSERT_NE(r, nullptr);
        for (int i = 0; i < 10; ++i)
            frame(e);
        if (round == 0) {
            exports.Physics_DestroyRigidBody(e);
        } else {
            // A clear takes every body and joint and leaves the ragdoll to the entity, which the
            // host drops with the level; here the test frees what is left of it.
            exports.Physics_ClearWorld();
            for (int i = 0; i < r->boneCapacity; ++i)
                r->bones[i].body = nullptr, r->bones[i].joint = nullptr;
            delete r;
            e->physicsObject = nullptr;
        }
        exports.Physics_Shutdown();
        EXPECT_EQ(host.liveBlocks(PHYSICS_TAG_LIBRARY), 0);
        ASSERT_EQ(exports.Physics_Init(), 1);
        const std::vector<unsigned char> floor = floorTree();
        exports.NewtonCollide_RegisterTree(0, -FLOOR_HALF, -1, -FLOOR_HALF, FLOOR_HALF, 10, FLOOR_HALF,
                                           static_cast<int>(floor.size()), floor.data());
        exports.Physics_CreateWorld();
    }
}

}  // namespace

namespace {

TEST_F(RagdollUpdate, ADroppedRagdollComesToRestOnTheFloorAndFallsSilent)
{
    // Three 6-inch boxes in a row 10 inches apart, the root 20 inches up; the host copies the
    // ragdoll back every frame.
    const Vec3 lo = {-3, -3, -3}, hi = {3, 3, 3};
    PhysicsActor* e = entity({-1, 0, 1}, {descriptor(0, 0, lo, hi, 0.5f), descriptor(1, 0, lo, hi),
                                          descriptor(2, 0, lo, hi)},
                             pose(0, 0, 20));
    for (Bone3x4& local : locals.back())
        local = pose(10, 0, 0);
    exports.Physics_CreateRigidBody(e);
    ASSERT_NE(ragdollOf(e), nullptr);
    int sent = 0, lastSent = -1;
    for (int f = 0; f < 300; ++f) {
        host.messages.clear();
        frame(e);
        if (!host.messages.empty()) {
            ++sent;
            lastSent = f;
            EXPECT_EQ(host.messages[0].counts, std::vector<int>{3});
        }
    }
    EXPECT_GT(sent, 10);             // it was reported while it fell
    EXPECT_LT(lastSent, 240);        // and has been silent for the last seconds
    EXPECT_NEAR(e->origin[2], 3.0f, 0.5f);  // the root box lies on the floor
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(NewtonBodyGetSleepState(ragdollOf(e)->bones[i].body), 0) << i;
}

}  // namespace
