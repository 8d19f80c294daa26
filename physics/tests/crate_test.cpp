// A crate falls: the module driven through its tables only, the way the host drives them. A
// floor is built as a tree through the Newton layer and serialised, as the collision tool does,
// and registered as the world tree; a crate entity then falls onto it frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Newton.h"
#include "floor_tree.h"
#include "physics_testhost.h"

namespace {

constexpr float FRAME = 1.0f / 60.0f;

using physicstest::FLOOR_HALF;
using physicstest::floorTree;

class CrateFalls : public testhost::PhysicsFixture {};

TEST_F(CrateFalls, OntoTheFloorWithGravityInInchesAndTouchesTheWorld)
{
    // Half the host's default gravity: 4.905 m/s^2, that is 193.1 inches/s^2.
    host.setCvar("sv_gravity", 400.0f);
    const float g = 4.905f * 39.37f;
    ASSERT_EQ(exports.Physics_Init(), 1);

    const std::vector<unsigned char> floor = floorTree();
    ASSERT_FALSE(floor.empty());
    // The world's bounds reach 10 m above the floor, so the crate starts inside the world.
    const float h = FLOOR_HALF;
    exports.NewtonCollide_RegisterTree(0, -h, -1, -h, h, 10, h, static_cast<int>(floor.size()),
                                       floor.data());
    exports.Physics_CreateWorld();

    // A 16-inch crate of mass 10 whose bottom is 100 inches above the floor.
    PhysicsActor* crate = host.addEntity(1).actor();
    crate->collisionType = 0;
    for (int i = 0; i < 3; ++i) {
        crate->mins[i] = i < 2 ? -8.0f : 0.0f;
        crate->maxs[i] = i < 2 ? 8.0f : 16.0f;
        crate->size[i] = 16.0f;
    }
    crate->origin[2] = 100.0f;
    crate->mass = 10.0f;
    crate->gravityDirection[2] = -1.0f;
    crate->solid = 1;
    exports.Physics_CreateRigidBody(crate);
    ASSERT_NE(crate->physicsObject, nullptr);
    EXPECT_TRUE(host.lines.empty()) << host.console;

    std::vector<float> z, vz;
    for (int frame = 1; frame <= 240; ++frame) {
        exports.Physics_Simulate(FRAME);
        exports.Physics_BodyToEntity(crate);
        z.push_back(crate->origin[2]);
        vz.push_back(crate->velocity[2]);
    }

    // Free fall over the first half second: the velocity grows by g per second, downwards.
    const float t10 = 10 * FRAME, t30 = 30 * FRAME;
    EXPECT_NEAR((vz[29] - vz[9]) / (t30 - t10), -g, 0.01f * g);
    EXPECT_NEAR(vz[29], -g * t30, 0.03f * g * t30);
    EXPECT_NEAR(z[29], 100.0f - 0.5f * g * t30 * t30, 1.5f);
    for (size_t i = 1; i < 30; ++i)
        EXPECT_LT(z[i], z[i - 1]) << "frame " << i + 1;

    // At rest on the floor for the last half second.
    const auto last = z.end() - 30;
    EXPECT_NEAR(z.back(), 0.0f, 1.0f);
    EXPECT_LT(*std::max_element(last, z.end()) - *std::min_element(last, z.end()), 0.1f);
    EXPECT_LT(std::fabs(vz.back()), 1.0f);
    EXPECT_NEAR(crate->origin[0], 0.0f, 0.5f);
    EXPECT_NEAR(crate->origin[1], 0.0f, 0.5f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(crate->angles[i], 0.0f, 1.0f) << "angle " << i;

    // The landing touched the world entity.
    const auto touches = host.callsOf({"Ent_Touch("});
    ASSERT_FALSE(touches.empty());
    for (const std::string& touch : touches)
        EXPECT_TRUE(touch == "Ent_Touch(1,0)" || touch == "Ent_Touch(0,1)") << touch;
}

}  // namespace
