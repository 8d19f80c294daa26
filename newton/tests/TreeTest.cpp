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

}  // namespace
