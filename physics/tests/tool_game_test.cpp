// Collision building meets the game side: a tree the tool writes is the game's world, and a tool
// world made after the game's init takes its memory from the host and gives all of it back.
#include <gtest/gtest.h>

#include <vector>

#include "byte_source.h"
#include "physics_testhost.h"
#include "tool.h"
#include "world.h"

namespace {

struct Bytes {
    std::vector<unsigned char> data;

    static void write(void* handle, const void* buffer, int size)
    {
        const unsigned char* p = static_cast<const unsigned char*>(buffer);
        static_cast<Bytes*>(handle)->data.insert(static_cast<Bytes*>(handle)->data.end(), p, p + size);
    }
};

using physicstest::Source;

// A 20 m square floor at y = 0, written by the tool.
std::vector<unsigned char> floorTree()
{
    PhysicsExExports tool{};
    EXPECT_EQ(InitializeEx(&tool), 1);
    EXPECT_EQ(tool.PhysicsEx_BeginTree(), 1);
    const float a[9] = {-10, 0, -10, -10, 0, 10, 10, 0, 10};
    const float b[9] = {-10, 0, -10, 10, 0, 10, 10, 0, -10};
    EXPECT_EQ(tool.PhysicsEx_AddTreeFace(3, 12, a, 1), 1);
    EXPECT_EQ(tool.PhysicsEx_AddTreeFace(3, 12, b, 1), 1);
    Bytes bytes;
    EXPECT_EQ(tool.PhysicsEx_EndTree(Bytes::write, &bytes), 1);
    tool.PhysicsEx_Shutdown();
    return bytes.data;
}

void fall(const NewtonBody* body, dFloat, int)
{
    dFloat mass, ixx, iyy, izz;
    NewtonBodyGetMassMatrix(body, &mass, &ixx, &iyy, &izz);
    const dFloat force[3] = {0, -9.81f * mass, 0};
    NewtonBodySetForce(body, force);
}

using ToolToGame = testhost::PhysicsFixture;

// The game registers the tool's bytes as tree 0 and builds its world on them: a box dropped on
// the floor comes to rest on it.
TEST_F(ToolToGame, TreeWrittenByTheToolIsTheGameWorld)
{
    const std::vector<unsigned char> tree = floorTree();
    ASSERT_FALSE(tree.empty());
    ASSERT_EQ(exports.Physics_Init(), 1);
    exports.NewtonCollide_RegisterTree(0, -10, -1, -10, 10, 4, 10, static_cast<int>(tree.size()), tree.data());
    exports.Physics_CreateWorld();
    ASSERT_NE(g_worldBody, nullptr);
    EXPECT_TRUE(host.lines.empty());

    NewtonCollision* shape = NewtonCreateBox(g_world, 1, 1, 1, 0, nullptr);
    const float start[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1};
    NewtonBody* box = NewtonCreateBody(g_world, shape, start);
    NewtonReleaseCollision(g_world, shape);
    NewtonBodySetMassMatrix(box, 10, 10.0f / 6, 10.0f / 6, 10.0f / 6);
    NewtonBodySetForceAndTorqueCallback(box, fall);
    for (int frame = 0; frame < 120; ++frame)
        exports.Physics_Simulate(1.0f / 60);
    float m[16];
    NewtonBodyGetMatrix(box, m);
    EXPECT_NEAR(m[13], 0.5f, 0.05f) << "the box rests on the floor";
}

// Made after the game's init, the tool world's blocks are the host's: a reset gives back the
// primitives that were never written, and shut-down everything else.
TEST_F(ToolToGame, ToolWorldAfterInitGivesBackEveryHostBlock)
{
    ASSERT_EQ(exports.Physics_Init(), 1);
    const int gameBlocks = host.liveBlocks(PHYSICS_TAG_LIBRARY);
    PhysicsExExports tool{};
    ASSERT_EQ(InitializeEx(&tool), 1);
    const int toolWorldBlocks = host.liveBlocks(PHYSICS_TAG_LIBRARY);
    EXPECT_GT(toolWorldBlocks, gameBlocks);

    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(tool.PhysicsEx_AddSphere(static_cast<float>(i), 0, 0, 0.5f), 1);
    EXPECT_GT(host.liveBlocks(PHYSICS_TAG_LIBRARY), toolWorldBlocks);
    ASSERT_EQ(tool.PhysicsEx_ResetShapes(), 1);
    EXPECT_EQ(host.liveBlocks(PHYSICS_TAG_LIBRARY), toolWorldBlocks);

    ASSERT_EQ(tool.PhysicsEx_AddBox(0, 0, 0, 1, 1, 1), 1);
    ASSERT_EQ(tool.PhysicsEx_AddSphere(2, 0, 0, 1), 1);
    Bytes bytes;
    ASSERT_EQ(tool.PhysicsEx_SerializeShapes(Bytes::write, &bytes), 1);
    EXPECT_EQ(host.liveBlocks(PHYSICS_TAG_LIBRARY), toolWorldBlocks) << "written primitives are released";

    ASSERT_EQ(tool.PhysicsEx_BeginTree(), 1);
    const float face[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_EQ(tool.PhysicsEx_AddTreeFace(3, 12, face, 1), 1);
    // A pending tree and a shape the caller still holds go with the world.
    Source source{bytes.data};
    ASSERT_NE(tool.PhysicsEx_Deserialize(Source::read, &source), nullptr);
    tool.PhysicsEx_Shutdown();
    EXPECT_EQ(host.liveBlocks(PHYSICS_TAG_LIBRARY), gameBlocks);
}

}  // namespace
