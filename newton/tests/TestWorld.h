// Shared helpers of the layer's tests: a world fixture and matrix builders.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "Newton.h"

using Mat = std::array<float, 16>;

inline Mat identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

inline Mat translated(float x, float y, float z) {
    Mat m = identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// Rotation of a degrees about z (rows are the turned axes), then the translation.
inline Mat rotatedZ(float degrees, float x, float y, float z) {
    const float a = degrees * 3.14159265f / 180;
    Mat m = translated(x, y, z);
    m[0] = std::cos(a);
    m[1] = std::sin(a);
    m[4] = -std::sin(a);
    m[5] = std::cos(a);
    return m;
}

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override { world = NewtonCreate(); ASSERT_NE(world, nullptr); }
    void TearDown() override { NewtonDestroy(world); }

    // A dynamic box body (edges 1) of the given mass at (x, y, z) with no damping.
    NewtonBody* dynamicBox(float mass, float x, float y, float z, float edge = 1) {
        NewtonCollision* box = NewtonCreateBox(world, edge, edge, edge, 0, nullptr);
        const Mat m = translated(x, y, z);
        NewtonBody* b = NewtonCreateBody(world, box, m.data());
        NewtonReleaseCollision(world, box);
        const float i = mass * edge * edge / 6;
        NewtonBodySetMassMatrix(b, mass, i, i, i);
        const float zero[3] = {0, 0, 0};
        NewtonBodySetLinearDamping(b, 0);
        NewtonBodySetAngularDamping(b, zero);
        return b;
    }

    // A static floor box whose top face is at y = 0.
    NewtonBody* floorBox() {
        const Mat offset = translated(0, -0.5f, 0);
        NewtonCollision* box = NewtonCreateBox(world, 20, 1, 20, 0, offset.data());
        const Mat m = identity();
        NewtonBody* b = NewtonCreateBody(world, box, m.data());
        NewtonReleaseCollision(world, box);
        return b;
    }

    static Mat matrixOf(const NewtonBody* b) {
        Mat m{};
        NewtonBodyGetMatrix(b, m.data());
        return m;
    }

    NewtonWorld* world = nullptr;
};
