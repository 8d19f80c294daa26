#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "Blobs.h"
#include "TestWorld.h"

namespace {

// Live blocks of the layer's heap while a test counts them.
long g_live = 0;
void* countedAlloc(int size) {
    ++g_live;
    return std::malloc(static_cast<size_t>(size));
}
void countedFree(void* p, int) {
    --g_live;
    std::free(p);
}

class SerializeTest : public WorldTest {
protected:
    void SetUp() override {
        NewtonSetMemorySystem(countedAlloc, countedFree);
        g_live = 0;
        WorldTest::SetUp();
    }
    void TearDown() override {
        WorldTest::TearDown();
        NewtonSetMemorySystem(nullptr, nullptr);
    }

    NewtonCollision* read(const Bytes& b) { return deserialize(world, b); }

    // Two triangles of attribute 7 making the square [-5, 5] x [-5, 5] at y = 0, and one quad of attribute 9
    // beside it, facing up.
    NewtonCollision* floorTree(int optimize = 1) {
        NewtonCollision* tree = NewtonCreateTreeCollision(world, 3);
        NewtonTreeCollisionBeginBuild(tree);
        const float t0[] = {-5, 0, -5, -5, 0, 5, 5, 0, 5};
        const float t1[] = {-5, 0, -5, 5, 0, 5, 5, 0, -5};
        // A stride of 16 bytes: the fourth float of each point is not part of it.
        const float quad[] = {5, 0, -5, 99, 5, 0, 5, 99, 15, 0, 5, 99, 15, 0, -5, 99};
        NewtonTreeCollisionAddFace(tree, 3, t0, 12, 7);
        NewtonTreeCollisionAddFace(tree, 3, t1, 12, 7);
        NewtonTreeCollisionAddFace(tree, 4, quad, 16, 9);
        NewtonTreeCollisionEndBuild(tree, optimize);
        return tree;
    }

    // One blob of every kind the layer makes.
    std::vector<Bytes> written() {
        std::vector<Bytes> out;
        const Mat offset = rotatedZ(30, 1, 2, 3);
        std::vector<NewtonCollision*> made = {
            NewtonCreateBox(world, 1, 2, 3, 4, offset.data()),
            NewtonCreateSphere(world, 0.5f, 0.5f, 0.5f, 0, nullptr),
            NewtonCreateSphere(world, 1, 2, 3, 0, offset.data()),
            NewtonCreateCylinder(world, 0.5f, 2, 0, nullptr),
            NewtonCreateCone(world, 0.5f, 2, 0, offset.data()),
            NewtonCreateCapsule(world, 0.5f, 2, 0, nullptr),
            NewtonCreateChamferCylinder(world, 0.5f, 0.2f, 0, nullptr),
        };
        const float cloud[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
        made.push_back(NewtonCreateConvexHull(world, 5, cloud, 12, 0.001f, 0, offset.data()));
        NewtonCollision* parts[2] = {made[0], made[7]};
        made.push_back(NewtonCreateCompoundCollision(world, 2, parts, 5));
        made.push_back(floorTree());
        made.push_back(floorTree(0));
        NewtonCollision* empty = NewtonCreateTreeCollision(world, 2);
        NewtonTreeCollisionBeginBuild(empty);
        NewtonTreeCollisionEndBuild(empty, 0);
        made.push_back(empty);
        for (NewtonCollision* c : made) {
            EXPECT_NE(c, nullptr);
            out.push_back(serialize(world, c));
            NewtonReleaseCollision(world, c);
        }
        return out;
    }
};

TEST_F(SerializeTest, EveryKindReadsBackToTheSameCollision) {
    for (const Bytes& blob : written()) {
        ASSERT_GT(blob.size(), 96u);
        SCOPED_TRACE(::testing::Message() << "kind " << get32(blob, 0));
        Cursor cursor{&blob, 0, 0, {}, true};
        NewtonCollision* back = NewtonCreateCollisionFromSerialization(world, Cursor::read, &cursor);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(cursor.at, blob.size());
        std::vector<int> pieces;
        EXPECT_EQ(serialize(world, back, &pieces), blob);
        // Read in the pieces it was written in, as the library does.
        EXPECT_EQ(cursor.pieces, pieces);
        NewtonReleaseCollision(world, back);
    }
}

TEST_F(SerializeTest, ReadBackShapesKeepTheirMassProperties) {
    const Mat offset = rotatedZ(90, 1, 2, 3);
    NewtonCollision* box = NewtonCreateBox(world, 1, 2, 3, 0, offset.data());
    NewtonCollision* back = read(serialize(world, box));
    ASSERT_NE(back, nullptr);
    float i0[3], o0[3], i1[3], o1[3];
    NewtonConvexCollisionCalculateInertialMatrix(box, i0, o0);
    NewtonConvexCollisionCalculateInertialMatrix(back, i1, o1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(i0[k], i1[k], 1e-5f);
        EXPECT_NEAR(o0[k], o1[k], 1e-5f);
    }
    NewtonReleaseCollision(world, box);
    NewtonReleaseCollision(world, back);
}

void countFace(void* ud, int, const float*, int) { ++*static_cast<int*>(ud); }

TEST_F(SerializeTest, ATreeBuiltFromFacesReadBackHoldsABox) {
    NewtonCollision* built = floorTree();
    const Bytes blob = serialize(world, built);
    NewtonReleaseCollision(world, built);
    NewtonCollision* tree = read(blob);
    ASSERT_NE(tree, nullptr);
    int faces = 0;
    NewtonCollisionForEachPolygonDo(tree, nullptr, countFace, &faces);
    EXPECT_GE(faces, 2);

    const Mat at = identity();
    NewtonBody* ground = NewtonCreateBody(world, tree, at.data());
    NewtonBodySetMassMatrix(ground, 10, 1, 1, 1);  // a tree stays static
    float mass, ixx, iyy, izz;
    NewtonBodyGetMassMatrix(ground, &mass, &ixx, &iyy, &izz);
    EXPECT_EQ(mass, 0);
    NewtonReleaseCollision(world, tree);

    for (float x : {0.0f, 10.0f}) {  // on the triangles and on the quad
        NewtonBody* box = dynamicBox(1, x, 1, 0);
        NewtonBodySetForceAndTorqueCallback(box, [](const NewtonBody* b, float, int) {
            const float f[3] = {0, -9.81f, 0};
            NewtonBodySetForce(b, f);
        });
        for (int i = 0; i < 120; ++i) NewtonUpdate(world, 1.0f / 60);
        const Mat m = matrixOf(box);
        EXPECT_NEAR(m[13], 0.5f, 0.05f) << x;
        EXPECT_NEAR(m[12], x, 0.05f);
        NewtonDestroyBody(world, box);
    }
}

TEST_F(SerializeTest, AnEmptyTreeIsValidAndHoldsNothing) {
    NewtonCollision* tree = NewtonCreateTreeCollision(world, 0);
    NewtonTreeCollisionBeginBuild(tree);
    const float bad[] = {0, 0, 0, 1, 0, 0, NAN, 0, 1};
    NewtonTreeCollisionAddFace(tree, 3, bad, 12, 1);   // refused: not finite
    NewtonTreeCollisionAddFace(tree, 2, bad, 12, 1);   // refused: two points
    NewtonTreeCollisionAddFace(tree, 3, bad, 8, 1);    // refused: stride
    NewtonTreeCollisionEndBuild(tree, 1);
    NewtonCollision* back = read(serialize(world, tree));
    ASSERT_NE(back, nullptr);
    int faces = 0;
    NewtonCollisionForEachPolygonDo(back, nullptr, countFace, &faces);
    EXPECT_EQ(faces, 0);
    const Mat at = identity();
    NewtonBody* ground = NewtonCreateBody(world, back, at.data());
    NewtonBody* box = dynamicBox(1, 0, 1, 0);
    NewtonBodySetForceAndTorqueCallback(box, [](const NewtonBody* b, float, int) {
        const float f[3] = {0, -9.81f, 0};
        NewtonBodySetForce(b, f);
    });
    for (int i = 0; i < 60; ++i) NewtonUpdate(world, 1.0f / 60);
    EXPECT_LT(matrixOf(box)[13], -1.0f);  // fell through
    (void)ground;
    NewtonReleaseCollision(world, tree);
    NewtonReleaseCollision(world, back);
}

}  // namespace
