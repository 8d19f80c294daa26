// Ragdolls built from a model's skeleton and descriptors: what the module asks of the Newton layer
// (shapes, bodies, joints and their order) from the call log, what the bones become from the
// ragdoll itself, and what the host sees from its recorded calls.
#include "ragdoll_fixture.h"

namespace {

using namespace ragdolltest;
using ragdollcalls::Call;

TEST_F(RagdollTest, WithoutDescriptorsRootsOfParentMinusOneGetTheCubeAndTheRestIsStatic)
{
    // Bone 2 is a root of parent -2: without a descriptor it stays static.
    PhysicsActor* e = entity({-1, 0, -2, 1}, {}, pose(5, 6, 40, 30));
    exports.Physics_CreateRigidBody(e);
    PhysicsRagdoll* r = ragdollOf(e);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(e->physicsObject, r);
    EXPECT_EQ(e->physicsState, PHYSICS_STATE_RAGDOLL);  // as the host set it
    EXPECT_EQ(e->physicsPending, 0);
    EXPECT_EQ(r->boneCapacity, 4);
    EXPECT_EQ(r->boneCount, 4);
    EXPECT_EQ(r->dynamicBoneCount, 1);
    EXPECT_EQ(r->newtonWorld, g_world);
    EXPECT_EQ(r->entity, e);
    ASSERT_EQ(host.lines.size(), 1u);
    EXPECT_EQ(host.lines[0], "Ragdoll for \"models/dummy\": 1 dynamic bone(s), 3 static bone(s)\n");

    // One cube of one metre, no offset, one body at the root's pose with the entity's full mass.
    const std::vector<Call> boxes = log.of("NewtonCreateBox");
    ASSERT_EQ(boxes.size(), 1u);
    expectNear(boxes[0].floats, 0, {1, 1, 1, 0});
    expectNear(boxes[0].floats, 4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    const std::vector<Call> bodies = log.of("NewtonCreateBody");
    ASSERT_EQ(bodies.size(), 1u);
    expectNear(bodies[0].floats, 0, physicsOf(pose(5, 6, 40, 30)));
    const NewtonBody* root = r->bones[0].body;
    ASSERT_NE(root, nullptr);
    const std::array<float, 4> mass = massOf(root);
    EXPECT_NEAR(mass[0], 60.0f, 1e-4f);
    EXPECT_NEAR(mass[1], 10.0f, 1e-3f);  // 60 x 1/6
    EXPECT_EQ(NewtonBodyGetUserData(root), e);
    // The shape reference was given back once the body held it, and the cache was flushed last.
    EXPECT_EQ(log.of("NewtonReleaseCollision").size(), 1u);
    ASSERT_FALSE(log.calls.empty());
    EXPECT_EQ(log.calls.back().name, "NewtonInvalidateCache");

    // Bone set-up gives 0.1 dampings. The entity's go to the last root in skeleton order, here
    // the static bone 2, which has no body to take them.
    const std::vector<Call> linear = log.of("NewtonBodySetLinearDamping");
    ASSERT_EQ(linear.size(), 1u);
    EXPECT_FLOAT_EQ(linear[0].floats[0], 0.1f);
    const std::vector<Call> angular = log.of("NewtonBodySetAngularDamping");
    ASSERT_EQ(angular.size(), 1u);
    expectNear(angular[0].floats, 0, {0.1f, 0.1f, 0.1f});
    const std::vector<Call> groups = log.of("NewtonBodySetMaterialGroupID");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_NE(groups[0].floats[0], 0.0f);  // the ragdoll group, not the default one
    EXPECT_TRUE(log.of("NewtonConstraintCreateBall").empty());

    // Slots: the static ones follow their parents; a static root keeps its world pose.
    const PhysicsRagdollBone* b = r->bones;
    EXPECT_EQ(b[0].flags, 0);
    EXPECT_EQ(b[0].sendCounter, 2);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(b[i].flags, BONE_STATIC | BONE_ASLEEP) << i;
        EXPECT_EQ(b[i].body, nullptr);
        EXPECT_EQ(b[i].joint, nullptr);
        EXPECT_EQ(b[i].index, i);
        EXPECT_EQ(b[i].sendCounter, 2);
    }
    EXPECT_EQ(b[1].parent, &b[0]);
    EXPECT_EQ(b[2].parent, nullptr);
    EXPECT_EQ(b[3].parent, &b[1]);
    // Bone 3: root turned 30 degrees, then 10 + 10 inches up its z axis.
    EXPECT_NEAR(b[3].worldMatrix[2][3], 60.0f, 1e-4f);
    EXPECT_NEAR(b[3].worldMatrix[0][3], 5.0f, 1e-4f);
    EXPECT_NEAR(b[3].worldMatrix[0][0], std::cos(30 * 3.14159265f / 180), 1e-5f);
    EXPECT_NEAR(b[2].worldMatrix[1][3], 6.0f, 1e-5f);
}

TEST_F(RagdollTest, ADescriptorPicksTheShapeAndItsPlaceInTheBoneFrame)
{
    // Physics sizes (x, y, z) from host bounds: host (x, y, z) is physics (x, z, y), in metres.
    auto bounds = [](Vec3 lo, Vec3 hi) {
        return std::make_pair(Vec3{lo[0] * KI, lo[2] * KI, lo[1] * KI},
                              Vec3{hi[0] * KI, hi[2] * KI, hi[1] * KI});
    };
    struct Case {
        const char* name;
        int flags;
        Vec3 lo, hi;          // physics axes, metres
        const char* maker;
        std::vector<float> args;  // the maker's sizes
        int axis;                 // the capsule's own x axis lies along this body axis (-1: no turn)
    };
    const Case cases[] = {
        {"capsule along x", 1, {-1, -1, -0.5f}, {1, 1, 0.5f}, "NewtonCreateCapsule", {1, 2}, 0},
        {"capsule along y", 1, {0, 0, 0}, {1, 2, 2}, "NewtonCreateCapsule", {1, 2}, 1},
        {"capsule along z", 1, {0, 0, 0}, {1, 1, 2}, "NewtonCreateCapsule", {0.5f, 2}, 2},
        {"capsule wins over ellipsoid", 3, {0, 0, 0}, {1, 1, 2}, "NewtonCreateCapsule", {0.5f, 2}, 2},
        {"ellipsoid", 2, {0, 0, 0}, {1, 2, 3}, "NewtonCreateSphere", {0.5f, 1, 1.5f}, -1},
        {"box", 0, {-0.5f, 0, 1}, {0.5f, 0.25f, 2}, "NewtonCreateBox", {1, 0.25f, 1}, -1},
        {"box of other bits", 4, {0, 0, 0}, {1, 1, 1}, "NewtonCreateBox", {1, 1, 1}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.reset();
        const auto [lo, hi] = bounds(c.lo, c.hi);
        const RagdollBoneInfo info = descriptor(0, c.flags, lo, hi);
        NewtonCollision* shape = PhysicsRagdoll_CreateBoneShape(&info, g_world, -1);
        ASSERT_NE(shape, nullptr);
        NewtonReleaseCollision(g_world, shape);
        ASSERT_EQ(log.calls.size(), 2u);
        const Call& call = log.calls[0];
        EXPECT_EQ(call.name, c.maker);
        expectNear(call.floats, 0, c.args, 1e-5f);
        const size_t id = c.args.size();
        EXPECT_EQ(call.floats[id], 0.0f);  // shape id
        // The offset: translated to the centre of the bounds; a capsule turned onto its axis.
        const std::vector<float>& m = call.floats;
        const size_t o = id + 1;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(m[o + 12 + i], (c.lo[i] + c.hi[i]) * 0.5f, 1e-5f);
        const int along = c.axis < 0 ? 0 : c.axis;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(std::fabs(m[o + i]), i == along ? 1.0f : 0.0f, 1e-6f) << "row 0, " << i;
    }
}

TEST_F(RagdollTest, OnlyTheFirstDescriptorOfABoneCountsAndItsFractionScalesTheMass)
{
    const Vec3 lo = {-4, -4, -4}, hi = {4, 4, 4};
    PhysicsActor* e = entity({-1, 0}, {descriptor(1, 0, lo, hi, 0.5f), descriptor(0, 2, lo, hi, 0.25f),
                                       descriptor(1, 1, lo, hi, 0.75f)});
    exports.Physics_CreateRigidBody(e);
    PhysicsRagdoll* r = ragdollOf(e);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->dynamicBoneCount, 2);
    EXPECT_NEAR(massOf(r->bones[0].body)[0], 15.0f, 1e-4f);
    EXPECT_NEAR(massOf(r->bones[1].body)[0], 30.0f, 1e-4f);
    // Bone 0 is the ellipsoid (a sphere here), bone 1 the box of the first descriptor.
    const std::vector<std::string> makers = [&] {
        std::vector<std::string> out;
        for (const Call& c : log.calls)
            if (c.name.rfind("NewtonCreate", 0) == 0 && c.name != "NewtonCreateBody")
                out.push_back(c.name);
        return out;
    }();
    EXPECT_EQ(makers, (std::vector<std::string>{"NewtonCreateSphere", "NewtonCreateBox"}));
    ASSERT_EQ(host.lines.size(), 1u);
    EXPECT_EQ(host.lines[0], "Ragdoll for \"models/dummy\": 2 dynamic bone(s), 0 static bone(s)\n");

    // A fraction of 0 gives a body of no mass: the library keeps it static.
    PhysicsActor* still = entity({-1}, {descriptor(0, 0, lo, hi, 0.0f)});
    exports.Physics_CreateRigidBody(still);
    ASSERT_NE(ragdollOf(still), nullptr);
    const NewtonBody* b = ragdollOf(still)->bones[0].body;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(massOf(b)[0], 0.0f);
}

TEST_F(RagdollTest, ADynamicBoneIsJointedToTheNearestAncestorWithABodyAlongItsTurnedPin)
{
    // 0 root box, turned 90 degrees about the host's z; 1 static; 2 a box under it, jointed to 0.
    const Vec3 lo = {-4, -4, 0}, hi = {4, 4, 8};
    PhysicsActor* e = entity({-1, 0, 1}, {descriptor(0, 0, lo, hi, 0.5f),
                                          descriptor(2, 0, lo, hi, 0.25f, {1, 0, 0}, 0.6f, 0.3f)},
                             pose(10, 20, 30, 90));
    exports.Physics_CreateRigidBody(e);
    PhysicsRagdoll* r = ragdollOf(e);
    ASSERT_NE(r, nullptr);
    PhysicsRagdollBone* b = r->bones;
    EXPECT_EQ(b[0].jointParent, nullptr);
    EXPECT_EQ(b[0].joint, nullptr);
    EXPECT_EQ(b[1].flags, BONE_STATIC | BONE_ASLEEP);
    EXPECT_EQ(b[2].jointParent, &b[0]);
    ASSERT_NE(b[2].joint, nullptr);
    EXPECT_EQ(NewtonJointGetBody0(b[2].joint), b[2].body);
    EXPECT_EQ(NewtonJointGetBody1(b[2].joint), b[0].body);

    // Bone 2 stands 20 inches up the root's z axis: host (10, 20, 50).
    const std::vector<Call> balls = log.of("NewtonConstraintCreateBall");
    ASSERT_EQ(balls.size(), 1u);
    expectNear(balls[0].floats, 0, {10 * K, 50 * K, 20 * K});
    // The pin (1, 0, 0) of the root's frame is host (0, 1, 0) in the world: library (0, 0, 1).
    const std::vector<Call> limits = log.of("NewtonBallSetConeLimits");
    ASSERT_EQ(limits.size(), 1u);
    EXPECT_EQ(limits[0].target, b[2].joint);
    expectNear(limits[0].floats, 0, {0, 0, 1, 0.6f, 0.3f}, 1e-5f);
    expectNear({b[2].jointPin[0], b[2].jointPin[1], b[2].jointPin[2]}, 0, {1, 0, 0});
    // Collision between the two off, stiffness 0.8, then the limits.
    std::vector<std::string> jointCalls;
    for (const Call& c : log.calls)
        if (c.target == b[2].joint)
            jointCalls.push_back(c.name);
    EXPECT_EQ(jointCalls, (std::vector<std::string>{"NewtonJointSetCollisionState", "NewtonJointSetStiffness",
                                                    "NewtonBallSetConeLimits"}));
    EXPECT_EQ(log.of("NewtonJointSetCollisionState")[0].floats[0], 0.0f);
    EXPECT_FLOAT_EQ(log.of("NewtonJointSetStiffness")[0].floats[0], 0.8f);
    EXPECT_EQ(NewtonJointGetCollisionState(b[2].joint), 0);

    // The root body, set up with 0.1 dampings, ends with the entity's.
    std::vector<Call> linear, angular;
    for (const Call& c : log.calls) {
        if (c.target == b[0].body && c.name == "NewtonBodySetLinearDamping")
            linear.push_back(c);
        if (c.target == b[0].body && c.name == "NewtonBodySetAngularDamping")
            angular.push_back(c);
    }
    ASSERT_EQ(linear.size(), 2u);
    EXPECT_FLOAT_EQ(linear[0].floats[0], 0.1f);
    EXPECT_FLOAT_EQ(linear[1].floats[0], 0.3f);
    ASSERT_EQ(angular.size(), 2u);
    expectNear(angular[0].floats, 0, {0.1f, 0.1f, 0.1f});
    expectNear(angular[1].floats, 0, {0.2f, 0.3f, 0.4f});
}

TEST_F(RagdollTest, RejoinRebuildsTheJointAtTheBonesPresentOrigin)
{
    const Vec3 lo = {-4, -4, 0}, hi = {4, 4, 8};
    PhysicsActor* e = entity({-1, 0}, {descriptor(0, 0, lo, hi), descriptor(1, 0, lo, hi, 0.5f, {0, 1, 0})});
    exports.Physics_CreateRigidBody(e);
    PhysicsRagdollBone* b = ragdollOf(e)->bones;
    NewtonJoint* old = b[1].joint;
    ASSERT_NE(old, nullptr);
    log.reset();
    b[1].worldMatrix[0][3] = 12.0f;  // as a restore would leave it
    b[1].Rejoin();
    ASSERT_GE(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[0].name, "NewtonDestroyJoint");
    EXPECT_EQ(log.calls[0].target, old);
    const std::vector<Call> balls = log.of("NewtonConstraintCreateBall");
    ASSERT_EQ(balls.size(), 1u);
    expectNear(balls[0].floats, 0, {12 * K, 50 * K, 0});
    EXPECT_EQ(b[1].jointParent, &b[0]);
    expectNear(log.of("NewtonBallSetConeLimits")[0].floats, 0, {0, 0, 1, 0.5f, 0.25f}, 1e-5f);

    // A root has no joint parent: Rejoin makes nothing.
    log.reset();
    b[0].Rejoin();
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(RagdollTest, NoModelNoBoneMatricesOrNoModelIndexMakeNoRagdollAndSayNothing)
{
    struct Case {
        const char* name;
        void (*spoil)(PhysicsActor*, testhost::PhysicsHost&);
    };
    const Case cases[] = {
        {"model index 0", [](PhysicsActor* e, testhost::PhysicsHost&) { e->modelIndex = 0; }},
        {"negative model index", [](PhysicsActor* e, testhost::PhysicsHost&) { e->modelIndex = -2; }},
        {"no local matrices", [](PhysicsActor* e, testhost::PhysicsHost&) { e->localBoneMatrices = nullptr; }},
        {"no world matrices", [](PhysicsActor* e, testhost::PhysicsHost&) { e->worldBoneMatrices = nullptr; }},
        {"no model", [](PhysicsActor* e, testhost::PhysicsHost& h) { h.models.erase(e); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsActor* e = entity({-1, 0}, {});
        c.spoil(e, host);
        clearLogs();
        exports.Physics_CreateRigidBody(e);
        EXPECT_EQ(e->physicsObject, nullptr);
        EXPECT_TRUE(host.lines.empty()) << host.console;
        EXPECT_TRUE(log.of("NewtonCreateBody").empty());
    }
}

TEST_F(RagdollTest, ASkeletonOutOfOrderIsReportedAndLeavesNoRagdollOrBodies)
{
    // Bone 1 names bone 2 as its parent, which comes after it.
    const Vec3 lo = {-4, -4, 0}, hi = {4, 4, 8};
    PhysicsActor* e = entity({-1, 2, 0}, {descriptor(0, 0, lo, hi), descriptor(1, 0, lo, hi)});
    exports.Physics_CreateRigidBody(e);
    EXPECT_EQ(e->physicsObject, nullptr);
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], "PhysicsRagdoll::AddBone: error in skeleton!\n");
    EXPECT_EQ(host.callsOf({"Com_ReportError"}).size(), 1u);
    EXPECT_NE(host.callsOf({"Com_ReportError(1,"}).size(), 0u);
    EXPECT_TRUE(host.lines.empty()) << host.console;  // no summary line
    // The root's body went again, and both shapes were given back (the refused bone got none).
    EXPECT_EQ(log.of("NewtonCreateBody").size(), 1u);
    EXPECT_EQ(log.of("NewtonDestroyBody").size(), 1u);
    EXPECT_EQ(log.of("NewtonReleaseCollision").size(), 2u);
}

TEST_F(RagdollTest, ABadModelImageIsReportedAndMakesNoRagdoll)
{
    struct Case {
        const char* name;
        int boneCount, boneOffset, infoCount, infoOffset;
    };
    const Case cases[] = {
        {"negative bone count", -1, MODEL_MIN_SIZE, 0, MODEL_MIN_SIZE},
        {"bones inside the header", 2, 8, 0, MODEL_MIN_SIZE},
        {"bones past the end of the address range", 20000000, MODEL_MIN_SIZE, 0, MODEL_MIN_SIZE},
        {"negative descriptor count", 2, MODEL_MIN_SIZE, -3, MODEL_MIN_SIZE},
        {"descriptors at a negative offset", 2, MODEL_MIN_SIZE, 1, -56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsActor* e = entity({-1, 0}, {});
        HostModelHeader* model = reinterpret_cast<HostModelHeader*>(host.models[e].data());
        model->boneCount = c.boneCount;
        model->boneOffset = c.boneOffset;
        model->ragdollInfoCount = c.infoCount;
        model->ragdollInfoOffset = c.infoOffset;
        clearLogs();
        exports.Physics_CreateRigidBody(e);
        EXPECT_EQ(e->physicsObject, nullptr);
        ASSERT_EQ(host.lines.size(), 1u);
        EXPECT_EQ(host.lines[0].rfind("PhysicsRagdoll_Create: bad skeleton", 0), 0u) << host.lines[0];
        EXPECT_TRUE(log.of("NewtonCreateBody").empty());
    }
}

TEST_F(RagdollTest, ShapesOrBodiesTheLibraryCannotMakeLeaveTheBoneWithoutABody)
{
    const Vec3 lo = {-4, -4, 0}, hi = {4, 4, 8};
    // No shapes at all: every bone is static and none counts as dynamic.
    log.failShapes = true;
    PhysicsActor* e = entity({-1, 0}, {descriptor(1, 0, lo, hi)});
    exports.Physics_CreateRigidBody(e);
    ASSERT_NE(ragdollOf(e), nullptr);
    EXPECT_EQ(ragdollOf(e)->dynamicBoneCount, 0);
    EXPECT_EQ(ragdollOf(e)->bones[0].flags, BONE_STATIC | BONE_ASLEEP);
    EXPECT_EQ(host.lines.back(), "Ragdoll for \"models/dummy\": 0 dynamic bone(s), 2 static bone(s)\n");

    // The root's body is refused: it counts as dynamic but has no body, and its child has nothing
    // to be jointed to.
    log.reset();
    log.failCreateBodyAt = 0;
    PhysicsActor* f = entity({-1, 0}, {descriptor(1, 0, lo, hi)});
    exports.Physics_CreateRigidBody(f);
    PhysicsRagdoll* r = ragdollOf(f);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->dynamicBoneCount, 2);
    EXPECT_EQ(r->bones[0].body, nullptr);
    EXPECT_EQ(r->bones[0].flags, 0);
    EXPECT_NE(r->bones[1].body, nullptr);
    EXPECT_EQ(r->bones[1].jointParent, nullptr);
    EXPECT_EQ(r->bones[1].joint, nullptr);
    EXPECT_TRUE(log.of("NewtonConstraintCreateBall").empty());
    // Without a root body the entity's dampings go nowhere.
    EXPECT_EQ(log.of("NewtonBodySetLinearDamping").size(), 1u);
}

TEST_F(RagdollTest, DestroyingTheRagdollTakesEachBonesJointThenItsBodyFromTheLastSlot)
{
    const Vec3 lo = {-4, -4, 0}, hi = {4, 4, 8};
    PhysicsActor* e = entity({-1, 0, 1}, {descriptor(0, 0, lo, hi), descriptor(1, 0, lo, hi),
                                          descriptor(2, 0, lo, hi)});
    exports.Physics_CreateRigidBody(e);
    PhysicsRagdoll* r = ragdollOf(e);
    ASSERT_NE(r, nullptr);
    std::vector<const void*> expected;
    for (int i = 2; i >= 0; --i) {
        if (r->bones[i].joint)
            expected.push_back(r->bones[i].joint);
        expected.push_back(r->bones[i].body);
    }
    ASSERT_EQ(expected.size(), 5u);
    log.reset();
    exports.Physics_DestroyRigidBody(e);
    std::vector<const void*> order;
    for (const Call& c : log.calls)
        if (c.name == "NewtonDestroyJoint" || c.name == "NewtonDestroyBody")
            order.push_back(c.target);
    EXPECT_EQ(order, expected);
    ASSERT_FALSE(log.calls.empty());
    EXPECT_EQ(log.calls.back().name, "NewtonInvalidateCache");
    EXPECT_EQ(e->physicsObject, nullptr);
    EXPECT_EQ(e->physicsState, 0);
}

TEST_F(RagdollTest, ABuiltRagdollFallsOntoTheFloorWithItsBonesHeldTogether)
{
    // Three boxes stacked 10 inches apart, the root 40 inches above the floor.
    const Vec3 lo = {-3, -3, -3}, hi = {3, 3, 3};
    PhysicsActor* e = entity({-1, 0, 1}, {descriptor(0, 0, lo, hi, 0.5f), descriptor(1, 0, lo, hi),
                                          descriptor(2, 0, lo, hi)});
    exports.Physics_CreateRigidBody(e);
    PhysicsRagdoll* r = ragdollOf(e);
    ASSERT_NE(r, nullptr);
    auto position = [](const NewtonBody* b) {
        float m[16];
        NewtonBodyGetMatrix(b, m);
        return Vec3{m[12], m[13], m[14]};
    };
    auto distance = [](Vec3 a, Vec3 b) {
        return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                         (a[2] - b[2]) * (a[2] - b[2]));
    };
    const float start = position(r->bones[0].body)[1];
    float worst = 0;
    for (int frame = 0; frame < 120; ++frame) {
        exports.Physics_Simulate(FRAME);
        for (int i = 1; i < 3; ++i) {
            const float d = distance(position(r->bones[i].body), position(r->bones[i - 1].body));
            worst = std::max(worst, std::fabs(d - 10 * K));
        }
    }
    EXPECT_LT(position(r->bones[0].body)[1], start - 0.3f);
    EXPECT_LT(worst, 0.03f);
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(position(r->bones[i].body)[1], 0.0f) << "bone " << i << " fell through the floor";
}

}  // namespace
