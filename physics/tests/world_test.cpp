// The world operations: init with the library's memory routed to the host, the world body from
// tree 0 with its materials and world size, stepping, clear and shut-down.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "materials.h"
#include "operations.h"
#include "tree_registry.h"
#include "world_fixture.h"

namespace {

using testhost::PhysicsFixture;

// Counts the bodies of the world in a box far larger than any test scene.
int bodyCount()
{
    int n = 0;
    const float lo[3] = {-1e4f, -1e4f, -1e4f}, hi[3] = {1e4f, 1e4f, 1e4f};
    NewtonWorldForEachBodyInAABBDo(
        g_world, lo, hi, [](const NewtonBody*, void* count) { ++*static_cast<int*>(count); }, &n);
    return n;
}

// Resets the recorder, runs one init and compares the complete list of library calls, so a
// missing, extra or misplaced call fails. The memory functions must be set before NewtonCreate, or
// the world's blocks would not come from the host.
TEST_F(PhysicsFixture, InitCreatesAndConfiguresTheWorldWithTheHostsMemory)
{
    auto& newton = newtonrec::Recorder::get();
    newton.reset();
    host.setCvar("sv_gravity", 800);
    ASSERT_EQ(exports.Physics_Init(), 1);
    ASSERT_NE(g_world, nullptr);

    EXPECT_EQ(newton.names({"Newton"}),
              (std::vector<std::string>{"NewtonSetMemorySystem", "NewtonCreate", "NewtonSetPlatformArchitecture",
                                        "NewtonSetSolverModel", "NewtonSetFrictionModel",
                                        "NewtonSetMinimumFrameRate"}));
    const auto memory = newton.of("NewtonSetMemorySystem")[0].pointers;
    EXPECT_EQ(memory, (std::vector<const void*>{reinterpret_cast<const void*>(&Physics_NewtonAlloc),
                                                reinterpret_cast<const void*>(&Physics_NewtonFree)}));
    EXPECT_EQ(newton.of("NewtonSetPlatformArchitecture")[0].ints, std::vector<int>{2});
    EXPECT_EQ(newton.of("NewtonSetSolverModel")[0].ints, std::vector<int>{1});
    EXPECT_EQ(newton.of("NewtonSetFrictionModel")[0].ints, std::vector<int>{0});
    EXPECT_EQ(newton.of("NewtonSetMinimumFrameRate")[0].floats, std::vector<float>{60.0f});

    // The world's memory came from the host, every block with tag 17 and the library's name.
    const auto allocations = host.callsOf({"Mem_AllocTagged"});
    // The loop below would pass without checking anything if the list were empty.
    ASSERT_FALSE(allocations.empty());
    for (const std::string& call : allocations)
        EXPECT_NE(call.find(",17,\"NewtonLibrary\",0)"), std::string::npos) << call;
    EXPECT_GT(host.liveBlocks(PHYSICS_TAG_LIBRARY), 0);

    EXPECT_EQ(host.callsOf({"Cvar_Lookup"}), (std::vector<std::string>{"Cvar_Lookup(\"sv_gravity\")",
                                                                       "Cvar_Lookup(\"phys_ragdollSelfCollide\")"}));
    EXPECT_EQ(g_gravityCvar, &host.cvars["sv_gravity"]);
    EXPECT_EQ(g_ragdollSelfCollideCvar, nullptr);
}

// Makes NewtonCreate fail, then creates, steps, clears and shuts down. With the world pointer null
// these calls must return before touching the library or the host, so both call lists, cleared
// after the init, have to stay empty.
TEST_F(PhysicsFixture, AFailedWorldLeavesTheOperationsInert)
{
    auto& newton = newtonrec::Recorder::get();
    newton.reset();
    newton.fail.insert("NewtonCreate");
    EXPECT_EQ(exports.Physics_Init(), 0);
    EXPECT_EQ(g_world, nullptr);
    EXPECT_EQ(host.lines, std::vector<std::string>{"Physics_Init: NewtonCreate failed\n"});

    newton.calls.clear();
    host.calls.clear();
    exports.Physics_CreateWorld();
    exports.Physics_Simulate(0.1f);
    exports.Physics_ClearWorld();
    exports.Physics_Shutdown();
    EXPECT_TRUE(newton.calls.empty());
    EXPECT_TRUE(host.calls.empty());
    // Drops the forced failure too. The recorder is reached through get() and not owned by the
    // test, so the setting could carry over to the next one.
    newton.reset();
}

// Registration needs no world, so trees can exist after a failed init. Shut-down must release them
// even though there is no world to tear down.
TEST_F(PhysicsFixture, TreesRegisteredWithoutAWorldGoAtShutdown)
{
    auto& newton = newtonrec::Recorder::get();
    newton.reset();
    newton.fail.insert("NewtonCreate");
    ASSERT_EQ(exports.Physics_Init(), 0);
    const unsigned char bytes[4] = {1, 2, 3, 4};
    exports.NewtonCollide_RegisterTree(0, -1, -1, -1, 1, 1, 1, 4, bytes);
    // Numbers 0 and 3 leave a gap between them, so a release that stopped at the first unused
    // number would leave blocks behind and fail the count below.
    exports.NewtonCollide_RegisterTree(3, -1, -1, -1, 1, 1, 1, 4, bytes);
    ASSERT_EQ(host.liveBlocks(PHYSICS_TAG_TREES), 4);

    newton.calls.clear();
    exports.Physics_Shutdown();
    EXPECT_EQ(host.liveBlocks(PHYSICS_TAG_TREES), 0);
    EXPECT_EQ(g_treeRegistry, nullptr);
    EXPECT_TRUE(newton.calls.empty()) << "no library call without a world";
    newton.reset();
}

// Runs the whole life of a world twice, because a stale global or a block left by the first round
// would show in the second.
TEST_F(PhysicsFixture, InitShutdownInitLeavesNoLibraryBlock)
{
    auto& newton = newtonrec::Recorder::get();
    newton.reset();
    // Needed because the tree registered below is a fake blob and not real serialized collision
    // data.
    newton.fakeSerialization = true;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(exports.Physics_Init(), 1) << round;
        const auto blob = newtonrec::fakeBlob("world");
        exports.NewtonCollide_RegisterTree(0, -5, -5, -5, 5, 5, 5, static_cast<int>(blob.size()), blob.data());
        exports.Physics_CreateWorld();
        ASSERT_NE(g_worldBody, nullptr);
        exports.Physics_Simulate(0.05f);
        exports.Physics_Shutdown();
        EXPECT_EQ(g_world, nullptr);
        EXPECT_EQ(host.liveBlocks(PHYSICS_TAG_LIBRARY), 0) << "round " << round;
        EXPECT_EQ(host.liveBlocks(PHYSICS_TAG_TREES), 0) << "round " << round;
    }
    newton.reset();
}

// The world pointer and the library's block count are taken before the second init and compared
// after it. With no NewtonCreate recorded either, this shows that init neither built another world
// nor released the first.
TEST_F(WorldFixture, ASecondInitKeepsTheWorld)
{
    NewtonWorld* first = g_world;
    const int blocks = host.liveBlocks(PHYSICS_TAG_LIBRARY);
    host.setCvar("phys_ragdollSelfCollide", 1);
    EXPECT_EQ(exports.Physics_Init(), 1);
    EXPECT_EQ(g_world, first);
    EXPECT_TRUE(newton.of("NewtonCreate").empty());
    EXPECT_EQ(host.liveBlocks(PHYSICS_TAG_LIBRARY), blocks);
    // The variables are looked up again.
    EXPECT_EQ(g_ragdollSelfCollideCvar, &host.cvars["phys_ragdollSelfCollide"]);
}

// Builds a world from a fake tree and reads the recorder section by section: material groups and
// pairs, the body, the world size, then one step. The recorder keeps the order of calls as well as
// their arguments, so both are checked.
TEST_F(WorldFixture, CreateWorldSetsTheMaterialsTheWorldBodyAndTheWorldSize)
{
    newton.fakeSerialization = true;
    // Each axis has its own extent, so swapped axes would show in the world size: x runs from -10
    // to 10 and must come out as -10.8128 to 10.8128, z as -20.8128 to 20.8128.
    const float lo[3] = {-10, -5, -20}, hi[3] = {10, 5, 20};
    registerFake(0, "world", lo, hi);
    exports.Physics_CreateWorld();
    ASSERT_NE(g_worldBody, nullptr);
    EXPECT_TRUE(host.lines.empty());

    // Materials: the default group, a new ragdoll group, then the four pairs in order.
    const int d = newton.of("NewtonMaterialGetDefaultGroupID").at(0).ints[0];
    const int r = newton.of("NewtonMaterialCreateGroupID").at(0).ints[0];
    EXPECT_EQ(g_defaultMaterial, d);
    EXPECT_EQ(g_ragdollMaterial, r);
    EXPECT_NE(d, r);
    struct Pair {
        int id0, id1;
        float staticFriction, kineticFriction;
        NewtonOnAABBOverlap filter;
    };
    // Both orders of the mixed pair are expected. Only the default group with itself uses the
    // default filter and the higher friction; a pair with the ragdoll group on either side gets
    // 0.5 and 0.4.
    const Pair pairs[] = {{d, d, 0.9f, 0.7f, Physics_AABBOverlapDefault},
                          {d, r, 0.5f, 0.4f, Physics_AABBOverlapRagdoll},
                          {r, d, 0.5f, 0.4f, Physics_AABBOverlapRagdoll},
                          {r, r, 0.5f, 0.4f, Physics_AABBOverlapRagdoll}};
    std::vector<std::string> expectedNames{"NewtonMaterialGetDefaultGroupID", "NewtonMaterialCreateGroupID"};
    // Five setters for each of four pairs, after the two group calls, make 22 names, with one pair
    // finished before the next begins.
    for (int i = 0; i < 4; ++i)
        for (const char* n : {"NewtonMaterialSetDefaultCollidable", "NewtonMaterialSetDefaultElasticity",
                              "NewtonMaterialSetDefaultSoftness", "NewtonMaterialSetDefaultFriction",
                              "NewtonMaterialSetCollisionCallback"})
            expectedNames.push_back(n);
    EXPECT_EQ(newton.names({"NewtonMaterial"}), expectedNames);
    for (int i = 0; i < 4; ++i) {
        const Pair& p = pairs[i];
        EXPECT_EQ(newton.of("NewtonMaterialSetDefaultCollidable")[i].ints, (std::vector<int>{p.id0, p.id1, 1}));
        EXPECT_EQ(newton.of("NewtonMaterialSetDefaultElasticity")[i].floats, std::vector<float>{0.25f});
        EXPECT_EQ(newton.of("NewtonMaterialSetDefaultSoftness")[i].floats, std::vector<float>{0.15f});
        const auto friction = newton.of("NewtonMaterialSetDefaultFriction")[i];
        EXPECT_EQ(friction.ints, (std::vector<int>{p.id0, p.id1}));
        EXPECT_EQ(friction.floats, (std::vector<float>{p.staticFriction, p.kineticFriction}));
        const auto callback = newton.of("NewtonMaterialSetCollisionCallback")[i];
        EXPECT_EQ(callback.ints, (std::vector<int>{p.id0, p.id1}));
        EXPECT_EQ(callback.pointers, (std::vector<const void*>{nullptr, reinterpret_cast<const void*>(p.filter),
                                                               reinterpret_cast<const void*>(&Physics_ContactsProcess)}));
    }

    // The world body: identity matrix, no entity, the shape handed back once the body holds it.
    EXPECT_EQ(newton.names({"NewtonCreateBody", "NewtonBodySet", "NewtonReleaseCollision", "NewtonSetWorldSize",
                            "NewtonInvalidateCache"}),
              (std::vector<std::string>{"NewtonCreateBody", "NewtonBodySetUserData", "NewtonReleaseCollision",
                                        "NewtonSetWorldSize", "NewtonInvalidateCache"}));
    const auto body = newton.of("NewtonCreateBody")[0];
    EXPECT_EQ(body.matrix, (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(newton.of("NewtonReleaseCollision")[0].pointers, body.pointers);
    EXPECT_EQ(newton.of("NewtonBodySetUserData")[0].pointers, (std::vector<const void*>{g_worldBody, nullptr}));
    // The registered bounds grown by 0.8128 m on every side.
    EXPECT_EQ(newton.of("NewtonSetWorldSize")[0].floats,
              (std::vector<float>{-10 - 0.8128f, -5 - 0.8128f, -20 - 0.8128f, 10 + 0.8128f, 5 + 0.8128f,
                                  20 + 0.8128f}));
    EXPECT_EQ(bodyCount(), 1);

    // Now the world steps, by the time given.
    newton.calls.clear();
    exports.Physics_Simulate(0.25f);
    // Exactly one update with the full 0.25 shows that a step of this length is neither split nor
    // clamped.
    ASSERT_EQ(newton.of("NewtonUpdate").size(), 1u);
    EXPECT_EQ(newton.of("NewtonUpdate")[0].floats, std::vector<float>{0.25f});
}

// A missing tree 0 stops the build after the materials are set. The two steps, one before and one
// after the failed build, are judged by a single check at the end, as the record is not cleared
// between them.
TEST_F(WorldFixture, WithoutTree0TheWorldIsNotBuiltAndDoesNotStep)
{
    exports.Physics_Simulate(0.1f);  // before any world body
    exports.Physics_CreateWorld();
    EXPECT_EQ(host.lines, (std::vector<std::string>{"NewtonCollide_CreateTree: tree 0 not registered\n",
                                                    "Physics_CreateWorld: NewtonCollide_CreateForWorld failed\n"}));
    EXPECT_EQ(g_worldBody, nullptr);
    // The material groups stay.
    EXPECT_EQ(newton.of("NewtonMaterialSetCollisionCallback").size(), 4u);
    exports.Physics_Simulate(0.1f);
    EXPECT_TRUE(newton.of("NewtonUpdate").empty());
    EXPECT_TRUE(newton.of("NewtonSetWorldSize").empty());
}

// Covers the failure between making the shape and giving it to a body: the shape must still be
// handed back exactly once, or it would stay allocated.
TEST_F(WorldFixture, AFailedWorldBodyReleasesItsShape)
{
    newton.fakeSerialization = true;
    registerFake(0, "world");
    newton.fail.insert("NewtonCreateBody");
    exports.Physics_CreateWorld();
    EXPECT_EQ(host.lines, std::vector<std::string>{"Physics_CreateWorld: NewtonCreateBody failed\n"});
    EXPECT_EQ(g_worldBody, nullptr);
    // The shape offered to the body is handed back.
    ASSERT_EQ(newton.of("NewtonReleaseCollision").size(), 1u);
    EXPECT_EQ(newton.of("NewtonReleaseCollision")[0].pointers, newton.of("NewtonCreateBody")[0].pointers);
    EXPECT_TRUE(newton.of("NewtonSetWorldSize").empty());
    exports.Physics_Simulate(0.1f);
    EXPECT_TRUE(newton.of("NewtonUpdate").empty());
}

// Building again without a clear in between must destroy the old body, or the count at the end
// would be 2.
TEST_F(WorldFixture, ASecondCreateWorldReplacesTheWorldBody)
{
    newton.fakeSerialization = true;
    registerFake(0, "world");
    exports.Physics_CreateWorld();
    NewtonBody* first = g_worldBody;
    ASSERT_NE(first, nullptr);
    exports.Physics_CreateWorld();
    // Only null is ruled out: the new body may get the address the destroyed one had, so comparing
    // it with the first would prove nothing.
    ASSERT_NE(g_worldBody, nullptr);
    EXPECT_EQ(newton.of("NewtonDestroyBody").at(0).pointers, std::vector<const void*>{first});
    EXPECT_EQ(bodyCount(), 1);
}

// Bounds that cannot serve as a world size are not fatal: the body is built, one line is logged
// and NewtonSetWorldSize is not called.
TEST_F(WorldFixture, BadWorldBoundsKeepTheLibrarysWorldSize)
{
    newton.fakeSerialization = true;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float lo[3], hi[3];
    };
    // The cases are a NaN minimum, an infinite maximum and a minimum above its maximum (y from 5
    // to 1). An order check alone would miss the first, as a comparison with NaN is false.
    for (const Case& c : {Case{{nan, 0, 0}, {1, 1, 1}}, Case{{0, 0, 0}, {1, inf, 1}}, Case{{0, 5, 0}, {1, 1, 1}}}) {
        host.lines.clear();
        newton.calls.clear();
        // Removes the previous case's body and tree, so the non-null check below is about the body
        // this case builds.
        exports.Physics_ClearWorld();
        registerFake(0, "world", c.lo, c.hi);
        exports.Physics_CreateWorld();
        EXPECT_NE(g_worldBody, nullptr);
        EXPECT_TRUE(newton.of("NewtonSetWorldSize").empty());
        EXPECT_EQ(host.lines, std::vector<std::string>{"Physics_CreateWorld: bad world bounds, world size unchanged\n"});
    }
}

TEST_F(WorldFixture, ClearDropsBodiesMaterialsAndTrees)
{
    newton.fakeSerialization = true;
    registerFake(0, "world");
    // No body is built from this tree, so clearing must release registered trees whether or not
    // they were used.
    registerFake(5, "other");
    exports.Physics_CreateWorld();
    ASSERT_NE(g_worldBody, nullptr);
    newton.calls.clear();

    exports.Physics_ClearWorld();
    // The bodies go before the material groups. NewtonDestroy is absent from the list, since the
    // world itself is kept for the next level.
    EXPECT_EQ(newton.names({"Newton"}),
              (std::vector<std::string>{"NewtonDestroyAllBodies", "NewtonMaterialDestroyAllGroupID",
                                        "NewtonInvalidateCache"}));
    EXPECT_EQ(g_worldBody, nullptr);
    EXPECT_EQ(g_treeRegistry, nullptr);
    EXPECT_EQ(host.liveBlocks(PHYSICS_TAG_TREES), 0);
    EXPECT_EQ(bodyCount(), 0);
    exports.Physics_Simulate(0.1f);
    EXPECT_TRUE(newton.of("NewtonUpdate").empty());

    // The next level builds again in the same world.
    registerFake(0, "world");
    exports.Physics_CreateWorld();
    EXPECT_NE(g_worldBody, nullptr);
}

// Adds an actor's body beside the world body and steps once, so that shut-down has more to release
// than a fresh world. The expected calls are those of a clear followed by NewtonDestroy.
TEST_F(WorldFixture, ShutdownDestroysTheWorldAndGivesEveryBlockBack)
{
    newton.fakeSerialization = true;
    registerFake(0, "world");
    exports.Physics_CreateWorld();
    testhost::ActorRecord& e = host.addEntity(1);
    e.set<float>(ACTOR_MASS, 1);
    makeBody(e.actor(), 1, 2);
    exports.Physics_Simulate(0.1f);
    newton.calls.clear();

    exports.Physics_Shutdown();
    EXPECT_EQ(newton.names({"Newton"}),
              (std::vector<std::string>{"NewtonDestroyAllBodies", "NewtonMaterialDestroyAllGroupID",
                                        "NewtonInvalidateCache", "NewtonDestroy"}));
    EXPECT_EQ(g_world, nullptr);
    EXPECT_EQ(host.liveBlocks(PHYSICS_TAG_LIBRARY), 0);
    EXPECT_EQ(host.liveBlocks(PHYSICS_TAG_TREES), 0);
    // A second shut-down finds nothing to do.
    newton.calls.clear();
    exports.Physics_Shutdown();
    EXPECT_TRUE(newton.calls.empty());
}

}  // namespace
