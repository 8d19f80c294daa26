#include <gtest/gtest.h>

#include <cmath>

#include "NBody.h"
#include "TestWorld.h"

namespace {

// One force-callback run: the plane the callback hands out, and the force and torque the body ends with.
struct Pool {
    float plane[4] = {0, 1, 0, 0};
    int usePlane = 1;
    float weight = 981;
    float density = 1000;
    int planeCalls = 0;
    float force[3] = {0, 0, 0};
    float torque[3] = {0, 0, 0};
};

int poolPlane(const int, void* context, const float*, float* plane) {
    Pool* p = static_cast<Pool*>(context);
    ++p->planeCalls;
    for (int i = 0; i < 4; ++i) plane[i] = p->plane[i];
    return p->usePlane;
}

void floatingForce(const NewtonBody* body, float, int) {
    Pool* p = static_cast<Pool*>(NewtonBodyGetUserData(body));
    const float weight[3] = {0, -p->weight, 0};
    NewtonBodySetForce(body, weight);
    const float g[3] = {0, -9.81f, 0};
    NewtonBodyAddBuoyancyForce(body, p->density, 1e-6f, 1e-7f, g, poolPlane, p);
    const newton::NBody* b = newton::NBody::from(body);
    for (int i = 0; i < 3; ++i) {
        p->force[i] = b->force[i];
        p->torque[i] = b->torque[i];
    }
}

class BuoyancyTest : public WorldTest {
protected:
    // Runs one sub-step of a body of the collision at the origin and returns what the callback saw.
    Pool run(NewtonCollision* shape, float mass, Pool pool, const float* com = nullptr, const float* velocity = nullptr) {
        const Mat at = identity();
        NewtonBody* body = NewtonCreateBody(world, shape, at.data());
        NewtonBodySetMassMatrix(body, mass, mass, mass, mass);
        if (com) NewtonBodySetCentreOfMass(body, com);
        if (velocity) NewtonBodySetVelocity(body, velocity);
        NewtonBodySetUserData(body, &pool);
        NewtonBodySetForceAndTorqueCallback(body, floatingForce);
        NewtonUpdate(world, 1.0f / 60);
        NewtonDestroyBody(world, body);
        return pool;
    }
};

TEST_F(BuoyancyTest, ACubeFloatsByTheVolumeUnderThePlane) {
    NewtonCollision* cube = NewtonCreateBox(world, 1, 1, 1, 0, nullptr);
    struct Case {
        float plane[4];
        float forceY;
    } cases[] = {
        {{0, 1, 0, 0}, 3924},          // through the centre: half under, 4905 - 981
        {{0, 1, 0, -0.25f}, 6376.5f},  // 0.25 m above the centre: 0.75 m^3 under
        {{0, -1, 0, 0.25f}, 1471.5f},  // the same plane, fluid above it: 0.25 m^3
        {{0, -1, 0, 0}, 3924},         // through the centre, flipped
        {{0, 1, 0, -1}, 8829},         // 1 m above: all under
        {{0, 1, 0, 1}, -981},          // 1 m below: none
        {{0, 2, 0, -0.5f}, 6376.5f},   // a plane given unnormalised
    };
    for (const Case& c : cases) {
        Pool pool;
        for (int i = 0; i < 4; ++i) pool.plane[i] = c.plane[i];
        const Pool out = run(cube, 100, pool);
        EXPECT_NEAR(out.force[1], c.forceY, std::fabs(c.forceY) * 0.01f) << c.plane[1] << " " << c.plane[3];
        EXPECT_NEAR(out.force[0], 0, 1e-2f);
        EXPECT_NEAR(out.force[2], 0, 1e-2f);
        for (float t : out.torque) EXPECT_NEAR(t, 0, 1e-2f);
        EXPECT_EQ(out.planeCalls, 1);
    }
    NewtonReleaseCollision(world, cube);
}

TEST_F(BuoyancyTest, LiftActsAtTheCentroidAndTheFluidDrags) {
    NewtonCollision* cube = NewtonCreateBox(world, 1, 1, 1, 0, nullptr);
    // The centre of mass 0.2 m along x of the cube's centre: the lift (4905 up) at the centre turns it about -z.
    const float com[3] = {0.2f, 0, 0};
    Pool out = run(cube, 100, Pool(), com);
    EXPECT_NEAR(out.force[1], 3924, 40);
    EXPECT_NEAR(out.torque[2], -0.2f * 4905, 10);

    const float velocity[3] = {2, 0, 0};
    out = run(cube, 100, Pool(), nullptr, velocity);
    EXPECT_NEAR(out.force[0], -20, 0.5f);  // -10 x velocity, whatever the viscosities
    NewtonReleaseCollision(world, cube);
}

TEST_F(BuoyancyTest, NothingFloatsWithoutAPlaneOrWithoutMass) {
    NewtonCollision* cube = NewtonCreateBox(world, 1, 1, 1, 0, nullptr);
    Pool noPlane;
    noPlane.usePlane = 0;
    EXPECT_FLOAT_EQ(run(cube, 100, noPlane).force[1], -981);
    Pool light;
    light.weight = 0;
    EXPECT_FLOAT_EQ(run(cube, 0.005f, light).force[1], 0);  // dynamic, but too light to float
    NewtonReleaseCollision(world, cube);
}

TEST_F(BuoyancyTest, RoundShapesAndCompoundsFloatByTheirTrueVolume) {
    const float pi = 3.14159265f;
    NewtonCollision* sphere = NewtonCreateSphere(world, 0.5f, 0.5f, 0.5f, 0, nullptr);
    Pool none;
    none.weight = 0;
    const float half = 0.5f * 4.0f / 3.0f * pi * 0.125f * 1000 * 9.81f;
    EXPECT_NEAR(run(sphere, 10, none).force[1], half, half * 0.01f);

    // Two cubes side by side, the plane 0.25 m above their centres.
    const Mat left = translated(-1, 0, 0), right = translated(1, 0, 0);
    NewtonCollision* parts[2] = {NewtonCreateBox(world, 1, 1, 1, 0, left.data()),
                                 NewtonCreateBox(world, 1, 1, 1, 0, right.data())};
    NewtonCollision* both = NewtonCreateCompoundCollision(world, 2, parts, 0);
    Pool raised = none;
    raised.plane[3] = -0.25f;
    const Pool out = run(both, 10, raised);
    EXPECT_NEAR(out.force[1], 2 * 7357.5f, 2 * 7357.5f * 0.01f);
    EXPECT_EQ(out.planeCalls, 2);  // once per convex part
    for (NewtonCollision* c : {sphere, parts[0], parts[1], both}) NewtonReleaseCollision(world, c);
}

}  // namespace
