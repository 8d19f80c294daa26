// Collision data written by Newton Dynamics 2.34 itself and by the collision-building table, used
// by the game as the host uses it: trees registered as the world, a model's hull as an entity's
// shape, crates standing on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Newton.h"
#include "crate_bounds.h"
#include "physics_testhost.h"
#include "tool.h"

namespace {

constexpr float FRAME = 1.0f / 60.0f;
constexpr float INCH = 0.0254f;

std::vector<unsigned char> sample(const std::string& file)
{
    std::ifstream in(std::string(NEWTON_SAMPLES_DIR) + "/" + file, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void append(void* handle, const void* buffer, int size)
{
    auto* out = static_cast<std::vector<unsigned char>*>(handle);
    const auto* p = static_cast<const unsigned char*>(buffer);
    out->insert(out->end(), p, p + size);
}

class SampleWorld : public testhost::PhysicsFixture {
protected:
    // Registers the tree as the world over the physics box lo..hi (metres, y up) and builds it.
    void world(const std::vector<unsigned char>& tree, const float lo[3], const float hi[3])
    {
        ASSERT_FALSE(tree.empty());
        ASSERT_EQ(exports.Physics_Init(), 1);
        exports.NewtonCollide_RegisterTree(0, lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], static_cast<int>(tree.size()),
                                           tree.data());
        exports.Physics_CreateWorld();
        EXPECT_TRUE(host.lines.empty()) << host.console;
    }

    // Drops an entity from height (inches) above the physics point (x, z) and returns where it
    // rests, in inches of host height.
    float dropAndRest(PhysicsActor* e, float x, float z, float height)
    {
        e->origin[0] = x / INCH;
        e->origin[1] = z / INCH;
        e->origin[2] = height;
        for (int i = 0; i < 3; ++i) {
            e->absMin[i] = e->origin[i] + e->mins[i];
            e->absMax[i] = e->origin[i] + e->maxs[i];
        }
        e->mass = 10;
        e->gravityDirection[2] = -1;
        e->solid = 1;
        exports.Physics_CreateRigidBody(e);
        EXPECT_NE(e->physicsObject, nullptr);
        for (int frame = 0; frame < 180; ++frame) {
            exports.Physics_Simulate(FRAME);
            exports.Physics_BodyToEntity(e);
        }
        EXPECT_LT(std::fabs(e->velocity[2]), 1.0f);
        return e->origin[2];
    }

    // The height (metres) of the lowest point of the entity's body, however it came to rest.
    static float lowestPoint(const PhysicsActor* e)
    {
        const NewtonBody* body = static_cast<const NewtonBody*>(e->physicsObject);
        if (!body)
            return NAN;
        float m[16];
        NewtonBodyGetMatrix(body, m);
        float lowest = 1e30f;
        NewtonCollisionForEachPolygonDo(NewtonBodyGetCollision(body), m,
                                        [](void* ud, int count, const float* xyz, int) {
                                            float& low = *static_cast<float*>(ud);
                                            for (int i = 0; i < count; ++i)
                                                low = std::min(low, xyz[3 * i + 1]);
                                        },
                                        &lowest);
        return lowest;
    }

    PhysicsActor* crate()
    {
        PhysicsActor* c = host.addEntity(1).actor();
        c->collisionType = 0;
        physicstest::setCrateBounds(c, {0, 0, 0});
        return c;
    }
};

// The collision-building table writes a floor; the game registers it as tree 0 and a crate
// comes to rest on it.
TEST_F(SampleWorld, AFloorWrittenByTheToolHoldsACrate)
{
    PhysicsExExports tool{};
    ASSERT_EQ(InitializeEx(&tool), 1);
    ASSERT_EQ(tool.PhysicsEx_BeginTree(), 1);
    const float quad[12] = {-5, 0, -5, -5, 0, 5, 5, 0, 5, 5, 0, -5};
    ASSERT_EQ(tool.PhysicsEx_AddTreeFace(4, 12, quad, 3), 1);
    std::vector<unsigned char> tree;
    ASSERT_EQ(tool.PhysicsEx_EndTree(append, &tree), 1);
    tool.PhysicsEx_Shutdown();
    // Newton's own tree layout: kind 9 in both headers, signature 0.
    ASSERT_GT(tree.size(), 112u);
    EXPECT_EQ(tree[0], 9);
    EXPECT_EQ(tree[20], 9);
    EXPECT_EQ(tree[4] | tree[5] | tree[6] | tree[7], 0);

    const float lo[3] = {-5, -1, -5}, hi[3] = {5, 10, 5};
    world(tree, lo, hi);
    PhysicsActor* c = crate();
    EXPECT_NEAR(dropAndRest(c, 1, -2, 60), 0.0f, 1.0f);
    EXPECT_NEAR(lowestPoint(c), 0.0f, 0.02f);
}

// Trees written by Newton Dynamics 2.34 registered as the world: a crate rests on each floor.
TEST_F(SampleWorld, TreesWrittenByTheLibraryHoldACrate)
{
    struct Case {
        const char* file;
        float x, z;  // where the crate falls (metres); the floor is at height 0 there
    };
    const Case cases[] = {
        {"tree_single_quad.bin", 0.5f, 0.5f},
        {"tree_quads_noopt.bin", 1.0f, 0.5f},
        {"tree_quads_opt.bin", 1.0f, 0.5f},
        {"tree_grid20_noopt.bin", 10.5f, 10.5f},
        {"tree_grid20_opt.bin", 10.5f, 10.5f},
        {"tree_grid20_opt.bin", 17.5f, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (&c != cases) {  // each floor in a module started afresh
            TearDown();
            SetUp();
        }
        const float lo[3] = {-1, -2, -1}, hi[3] = {21, 10, 21};
        world(sample(c.file), lo, hi);
        // Held by the floor: at rest with its lowest point on it. (A landing crate may turn or tip
        // over on these floors: contacts are Bullet's.)
        PhysicsActor* e = crate();
        dropAndRest(e, c.x, c.z, 40);
        EXPECT_NEAR(lowestPoint(e), 0.0f, 0.02f);
    }
}

// A model's hull written by the library makes the entity's shape: it rests on its lowest points,
// 0.8 m below its origin.
TEST_F(SampleWorld, AModelHullWrittenByTheLibraryIsTheEntityShape)
{
    const float lo[3] = {-1, -2, -1}, hi[3] = {21, 10, 21};
    world(sample("tree_grid20_opt.bin"), lo, hi);
    testhost::ActorRecord& record = host.addEntity(1);
    PhysicsActor* e = record.actor();
    e->collisionType = 10;
    e->modelIndex = 3;
    physicstest::setCrateBounds(e, {0, 0, 0});
    const std::vector<unsigned char> hull = sample("convex_hull.bin");
    host.setModel(e, testhost::ModelImage().name("gem").hull(std::vector<uint8_t>(hull.begin(), hull.end())));
    // It rests on the floor, its origin between 0.686 m (on one of its faces) and 0.8 m (on its
    // lowest corner) above it: the bounds' box would stand on its origin.
    const float rest = dropAndRest(e, 10.5f, 10.5f, 60);
    EXPECT_NEAR(lowestPoint(e), 0.0f, 0.02f);
    EXPECT_GT(rest, 0.68f / INCH);
    EXPECT_LT(rest, 0.81f / INCH);

    // The body holds the hull's 24 triangles.
    int faces = 0;
    NewtonCollisionForEachPolygonDo(NewtonBodyGetCollision(static_cast<const NewtonBody*>(e->physicsObject)), nullptr,
                                    [](void* ud, int count, const float*, int) { *static_cast<int*>(ud) += count == 3; },
                                    &faces);
    EXPECT_EQ(faces, 24);
}

}  // namespace
