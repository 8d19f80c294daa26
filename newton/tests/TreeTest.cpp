#include <gtest/gtest.h>

#include <cmath>

#include "TestWorld.h"

namespace {

void gravity(const NewtonBody* body, float, int) {
    float mass, ixx, iyy, izz;
    NewtonBodyGetMassMatrix(body, &mass, &ixx, &iyy, &izz);
    const float f[3] = {0, -9.81f * mass, 0};
    NewtonBodySetForce(body, f);
}

class TreeTest : public WorldTest {};

TEST_F(TreeTest, ABoxSlidesOverTheInternalEdgesOfAFloorOfSmallTriangles) {
    // A 40 x 6 floor of 1 m squares, two triangles each, in a checkerboard of attributes (so an optimised tree
    // merges them into long strips), with and without optimising.
    for (int optimize : {0, 1}) {
        NewtonDestroyAllBodies(world);
        NewtonCollision* tree = NewtonCreateTreeCollision(world, 0);
        NewtonTreeCollisionBeginBuild(tree);
        for (int i = -20; i < 20; ++i) {
            for (int j = -3; j < 3; ++j) {
                const float x = static_cast<float>(i), z = static_cast<float>(j);
                const float a[] = {x, 0, z, x, 0, z + 1, x + 1, 0, z + 1};
                const float b[] = {x, 0, z, x + 1, 0, z + 1, x + 1, 0, z};
                NewtonTreeCollisionAddFace(tree, 3, a, 12, (i + j) & 1);
                NewtonTreeCollisionAddFace(tree, 3, b, 12, (i + j + 1) & 1);
            }
        }
        NewtonTreeCollisionEndBuild(tree, optimize);
        const Mat at = identity();
        NewtonCreateBody(world, tree, at.data());
        NewtonReleaseCollision(world, tree);
        NewtonMaterialSetDefaultFriction(world, 0, 0, 0, 0);

        NewtonCollision* box = NewtonCreateBox(world, 0.5f, 0.5f, 0.5f, 0, nullptr);
        const Mat start = translated(-15, 0.25f, 0.3f);
        NewtonBody* body = NewtonCreateBody(world, box, start.data());
        NewtonReleaseCollision(world, box);
        NewtonBodySetMassMatrix(body, 1, 0.04f, 0.04f, 0.04f);
        NewtonBodySetForceAndTorqueCallback(body, gravity);
        const float v[3] = {6, 0, 0};
        NewtonBodySetVelocity(body, v);
        for (int s = 0; s < 240; ++s) NewtonUpdate(world, 1.0f / 60);
        float out[3];
        NewtonBodyGetVelocity(body, out);
        // Only the default damping slows it: 6 x (1 - 0.02 x 0.1045)^240.
        const float expected = 6 * std::pow(1 - 0.02f * 0.1045f, 240.0f);
        EXPECT_NEAR(out[0], expected, 0.1f) << optimize;
        EXPECT_NEAR(matrixOf(body)[13], 0.25f, 0.02f) << optimize;
    }
}

// A 20 m floor of two triangles, its seam the diagonal x = z, and a capsule (radius 0.1, 0.8 tip to tip) dropped
// from 0.1 m onto it lying along its x axis, tilted up by some degrees and turned about the vertical, near or across
// the seam. It lands, lies flat where it landed (no roll along the floor) and sleeps; so does a sphere.
TEST_F(TreeTest, CapsulesAndSpheresDroppedOnTheFloorsSeamStayWhereTheyLandAndSleep) {
    // Drops the shape (mass 5) at start onto a fresh floor and lets it settle: it must sleep within two seconds.
    const auto settle = [&](NewtonCollision* shape, const Mat& start, float i, float j) {
        NewtonDestroyAllBodies(world);
        NewtonCollision* tree = NewtonCreateTreeCollision(world, 0);
        NewtonTreeCollisionBeginBuild(tree);
        const float quad[] = {-10, 0, -10, -10, 0, 10, 10, 0, 10, 10, 0, -10};
        NewtonTreeCollisionAddFace(tree, 4, quad, 12, 0);
        NewtonTreeCollisionEndBuild(tree, 1);
        const Mat at = identity();
        NewtonCreateBody(world, tree, at.data());
        NewtonReleaseCollision(world, tree);
        NewtonBody* body = NewtonCreateBody(world, shape, start.data());
        NewtonReleaseCollision(world, shape);
        NewtonBodySetMassMatrix(body, 5, i, j, j);
        NewtonBodySetForceAndTorqueCallback(body, gravity);
        int frame = 0;
        for (; frame < 300 && !NewtonBodyGetSleepState(body); ++frame) NewtonUpdate(world, 1.0f / 60);
        EXPECT_LT(frame, 120);
        return matrixOf(body);
    };
    struct Case {
        float tilt, yaw;  // degrees
        float z;          // the centre's distance along z (the seam crosses x = 0.3 at z = 0.3)
    } cases[] = {{0, 0, 0.2f}, {2, 0, 0.2f}, {2, 45, 0.2f}, {2, 80, 0.2f},
                 {5, 0, 0.3f}, {5, 80, 0.1f}, {0, 80, 0}, {10, 80, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tilt " << c.tilt << ", turn " << c.yaw << ", z " << c.z);
        // Tilted about z, then turned about y.
        const Mat tilted = rotatedZ(c.tilt, 0.3f, 0.2f, c.z);
        const float turn = c.yaw * 3.14159265f / 180;
        Mat start = tilted;
        for (int r = 0; r < 3; ++r) {
            start[4 * r + 0] = tilted[4 * r + 0] * std::cos(turn) - tilted[4 * r + 2] * std::sin(turn);
            start[4 * r + 2] = tilted[4 * r + 0] * std::sin(turn) + tilted[4 * r + 2] * std::cos(turn);
        }
        const Mat m = settle(NewtonCreateCapsule(world, 0.1f, 0.8f, 0, nullptr), start, 0.025f, 0.23f);
        EXPECT_NEAR(m[1], 0, 1e-3f);      // its axis level
        EXPECT_NEAR(m[13], 0.1f, 2e-3f);  // on its side
        // The lower end lands first and the capsule tips over it by a centimetre at most; rolling takes it further.
        EXPECT_LT(std::hypot(m[12] - 0.3f, m[14] - c.z), 0.03f);
    }
    // A sphere of the same radius a little way off the seam does not roll away either.
    for (float off : {0.0f, 0.02f, 0.05f}) {
        SCOPED_TRACE(testing::Message() << "sphere " << off << " m off the seam");
        const float d = off / std::sqrt(2.0f);
        const Mat start = translated(0.3f + d, 0.2f, 0.3f - d);
        const Mat m = settle(NewtonCreateSphere(world, 0.1f, 0.1f, 0.1f, 0, nullptr), start, 0.02f, 0.02f);
        EXPECT_NEAR(m[13], 0.1f, 2e-3f);
        EXPECT_LT(std::hypot(m[12] - start[12], m[14] - start[14]), 0.005f);
    }
}

}  // namespace
