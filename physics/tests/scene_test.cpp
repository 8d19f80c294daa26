// Scenes a player sees, driven through the module's table only: crates and other shapes dropped
// onto a serialised floor tree, stacked and fast, each judged by how it comes to rest (its pose,
// its drift and whether it sleeps).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "Newton.h"
#include "crate_bounds.h"
#include "floor_fixture.h"

namespace {

constexpr float FRAME = 1.0f / 60.0f;
using Vec3 = std::array<float, 3>;

class SceneTest : public physicstest::FloorFixture {
protected:
    void SetUp() override
    {
        physicstest::FloorFixture::SetUp();
        if (HasFatalFailure())
            return;
        exports.Physics_CreateWorld();
    }

    void TearDown() override
    {
        for (PhysicsActor* e : bodies)
            if (e->physicsObject)
                exports.Physics_DestroyRigidBody(e);
        testhost::PhysicsFixture::TearDown();
    }

    // A body of the collision type and mass 10 in the bounds of the 16-inch crate (or `height`
    // inches tall), its origin on its bottom at `at`.
    PhysicsActor* drop(int collisionType, Vec3 at, float height = 16.0f)
    {
        PhysicsActor* e = host.addEntity(1 + static_cast<int>(bodies.size())).actor();
        e->collisionType = collisionType;
        physicstest::setFallingCrate(e, at, height);
        exports.Physics_CreateRigidBody(e);
        EXPECT_NE(e->physicsObject, nullptr);
        bodies.push_back(e);
        return e;
    }

    // One frame of the host: the step, then every body's pose into its entity.
    void frame()
    {
        exports.Physics_Simulate(FRAME);
        for (PhysicsActor* e : bodies)
            if (e->physicsObject)
                exports.Physics_BodyToEntity(e);
    }

    void run(int frames)
    {
        for (int i = 0; i < frames; ++i)
            frame();
    }

    static bool asleep(const PhysicsActor* e)
    {
        return NewtonBodyGetSleepState(static_cast<const NewtonBody*>(e->physicsObject)) != 0;
    }

    // Rests flat where it was dropped: pitch, yaw and roll within a degree, drift under half an
    // inch, its origin at `z`.
    static void expectRestingFlat(const PhysicsActor* e, float x, float y, float z, float zTolerance,
                                  const std::string& what)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(e->angles[i], 0.0f, 1.0f) << what << " angle " << i;
        EXPECT_LT(std::hypot(e->origin[0] - x, e->origin[1] - y), 0.5f)
            << what << " drifted to " << e->origin[0] << ", " << e->origin[1];
        EXPECT_NEAR(e->origin[2], z, zTolerance) << what;
    }

    std::vector<PhysicsActor*> bodies;
};

TEST_F(SceneTest, FlatFacesLandFlatAndStay)
{
    struct Case {
        const char* what;
        int collisionType;
        Vec3 at;
        float restZ;  // the origin's height at rest
        float zTolerance;
    } cases[] = {
        {"crate from 100 in", 0, {-150, 0, 100}, 0, 0.5f},
        {"crate from 50 in", 0, {0, 0, 50}, 0, 0.5f},
        {"cylinder", 2, {0, 0, 50}, 0, 0.5f},
        {"cone", 3, {0, 0, 50}, 0, 0.5f},
        {"inset box", 7, {0, 0, 50}, -2, 0.5f},
        {"half box", 8, {-150, 0, 50}, -2, 0.5f},
    };
    for (const Case& c : cases) {
        PhysicsActor* e = drop(c.collisionType, c.at);
        run(300);
        expectRestingFlat(e, c.at[0], c.at[1], c.restZ, c.zTolerance, c.what);
        EXPECT_TRUE(asleep(e)) << c.what;
        exports.Physics_DestroyRigidBody(e);
    }
}

TEST_F(SceneTest, TheUpperCrateOfASleepingPairLandsFlatWhenTheLowerGoes)
{
    PhysicsActor* lower = drop(0, {0, 0, 0});
    PhysicsActor* upper = drop(0, {0, 0, 16});
    run(240);
    ASSERT_TRUE(asleep(lower));
    ASSERT_TRUE(asleep(upper));
    exports.Physics_DestroyRigidBody(lower);
    exports.Physics_WakeBodiesNear(lower);
    run(240);
    expectRestingFlat(upper, 0, 0, 0, 0.5f, "upper crate");
}

TEST_F(SceneTest, APushedCrateSlidesFlatAndStopsAsCoulombSays)
{
    PhysicsActor* e = drop(0, {-150, 0, 0});
    run(120);
    e->velocity[0] = 100.0f;
    exports.Physics_EntityToBody(e, 0);
    float tilt = 0;
    for (int i = 0; i < 240; ++i) {
        frame();
        tilt = std::fmax(tilt, std::fmax(std::fabs(e->angles[0]), std::fabs(e->angles[2])));
    }
    // 100 in/s against the kinetic friction 0.7: v^2 / (2 mu g) = 18.5 inches.
    EXPECT_NEAR(e->origin[0] + 150, 18.5f, 1.85f);
    EXPECT_NEAR(e->origin[1], 0.0f, 0.5f);
    EXPECT_LT(tilt, 1.0f);
}

TEST_F(SceneTest, AFloatingCrateSleepsAtItsWaterline)
{
    // 10 kg in 16 inches cubed is 149 kg/m^3: in 500 kg/m^3 its bottom floats 0.298 x 16 inches
    // under the surface, once its bobbing has died down.
    PhysicsActor* e = drop(0, {0, 0, 60});
    e->flags |= ACTOR_FLAG_BUOYANT;
    e->inFluid = 1;
    e->fluidSurfaceHeight = 40.0f;
    e->fluidDensity = 500.0f / 0.016f;
    int frames = 0;
    while (frames < 1200 && !asleep(e)) {
        frame();
        ++frames;
    }
    EXPECT_LT(frames, 1200);
    EXPECT_NEAR(e->origin[2], 40.0f - 16.0f * 149.0f / 500.0f, 0.05f);
}

TEST_F(SceneTest, AThinCrateWithContinuousCollisionStopsOnTheFloor)
{
    // 2 inches (5 cm) thin, 7 m/s when it reaches the floor.
    PhysicsActor* e = drop(0, {0, 0, 100}, 2.0f);
    exports.Physics_SetContinuousCollision(e, 1);
    run(180);
    EXPECT_GT(e->origin[2], -0.5f);
}

TEST_F(SceneTest, ABoxDroppedOntoAnotherStaysOnTop)
{
    for (float x : {100.0f, -100.0f, 250.0f}) {
        PhysicsActor* lower = drop(0, {x, 0, 0}, 12.0f);
        run(60);
        PhysicsActor* upper = drop(0, {x, 0, 40}, 12.0f);
        run(240);
        EXPECT_NEAR(upper->origin[2], 12.0f, 0.5f) << x;
        EXPECT_NEAR(lower->origin[2], 0.0f, 0.5f) << x;
        exports.Physics_DestroyRigidBody(upper);
        exports.Physics_DestroyRigidBody(lower);
    }
}

TEST_F(SceneTest, TwoHundredStackedCratesComeToRestFlatAndAsleep)
{
    // A 10 x 10 grid at 40 in spacing, one layer 40 in up and one 70 in up, each crate off its place by
    // 0 to 6 in along x and y (a fixed seed): the upper crates land on the lower ones, some near an edge.
    unsigned seed = 12345;
    auto stagger = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return 6.0f * static_cast<float>((seed >> 16) & 0x7fff) / 32767.0f;
    };
    for (float z : {40.0f, 70.0f})
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j) {
                const float x = -180.0f + 40.0f * static_cast<float>(i) + stagger();
                const float y = -180.0f + 40.0f * static_cast<float>(j) + stagger();
                drop(0, {x, y, z});
            }
    run(200);
    // Flat: no pitch or roll, on the floor or on a crate (a crate landing off-centre may turn the pair
    // about the vertical a little).
    int awake = 0, tipped = 0;
    for (const PhysicsActor* e : bodies) {
        if (!asleep(e))
            ++awake;
        const bool level = std::fabs(e->angles[0]) < 1.0f && std::fabs(e->angles[2]) < 1.0f;
        const bool stacked = std::fabs(e->origin[2]) < 0.5f || std::fabs(e->origin[2] - 16.0f) < 0.5f;
        if (!level || !stacked)
            ++tipped;
    }
    EXPECT_EQ(awake, 0);
    EXPECT_EQ(tipped, 0);
}

}  // namespace
