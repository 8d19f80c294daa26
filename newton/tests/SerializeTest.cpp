/*
 * Checks that collision shapes come back unchanged after being written to bytes and read again,
 * and that bytes breaking a rule of the format are refused. A fixture installs a counting
 * allocator before the base set-up runs, so a test can compare the number of live blocks before
 * and after a read, or make allocations fail on purpose. Shapes made by the fixture or loaded from
 * sample files are turned into byte vectors, which are then compared, edited at fixed offsets or
 * mutated at random before being read back. The allocator's counters are shared globals, so set-up
 * resets them for each test and a test that limits allocations must lift the limit again.
 */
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

// Live blocks of the layer's heap while a test counts them; the heap refuses once g_refuseAfter more blocks have
// been handed out (-1: never).
long g_live = 0;
long g_refuseAfter = -1;
// Installed as the library's allocator by the fixture. With g_refuseAfter at 2, two calls succeed
// and take it to 1 and then 0; the third call and those after it return null until a test resets
// the counter. Zero is therefore a state that sticks, which the refusal test relies on.
void* countedAlloc(int size) {
    if (g_refuseAfter == 0) return nullptr;
    if (g_refuseAfter > 0) --g_refuseAfter;
    // Reached only when the call is not refused, so a refused request does not count as a live
    // block.
    ++g_live;
    return std::malloc(static_cast<size_t>(size));
}
void countedFree(void* p, int) {
    --g_live;
    std::free(p);
}

class SerializeTest : public WorldTest {
protected:
    // The allocator goes in before the base set-up, so that blocks taken there come from the same
    // pair of functions that later frees them. A block allocated by one pair and freed by another
    // would throw the count off.
    void SetUp() override {
        NewtonSetMemorySystem(countedAlloc, countedFree);
        g_live = 0;
        g_refuseAfter = -1;
        WorldTest::SetUp();
    }
    // The refusal limit is lifted first, so that clean-up cannot be denied memory by a test that
    // ended early. The counted pair is removed only after the base tear-down has given back its
    // blocks.
    void TearDown() override {
        g_refuseAfter = -1;
        WorldTest::TearDown();
        NewtonSetMemorySystem(nullptr, nullptr);
    }

    NewtonCollision* read(const Bytes& b) { return deserialize(world, b); }

    // Two triangles of attribute 7 making the square [-5, 5] x [-5, 5] at y = 0, and one quad of attribute 9
    // beside it, facing up.
    NewtonCollision* floorTree(int optimize = 1) {
        // Faces can be added only between the begin and end calls. The corners run so that the
        // normal points up: for t0 the edges (0, 0, 10) and (10, 0, 10) have the cross product (0,
        // 100, 0).
        NewtonCollision* tree = NewtonCreateTreeCollision(world, 3);
        NewtonTreeCollisionBeginBuild(tree);
        const float t0[] = {-5, 0, -5, -5, 0, 5, 5, 0, 5};
        const float t1[] = {-5, 0, -5, 5, 0, 5, 5, 0, -5};
        // A stride of 16 bytes: the fourth float of each point is not part of it.
        const float quad[] = {5, 0, -5, 99, 5, 0, 5, 99, 15, 0, 5, 99, 15, 0, -5, 99};
        // Strides are in bytes, so 12 means three packed floats. The quad below uses 16, and its
        // filler value 99 would show up as a coordinate if the stride were ignored.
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
        // Later lines pick shapes from this list by index: 0 is the box and 7 is the hull appended
        // after it. Inserting a shape earlier in the list would change what the compound is made
        // of.
        std::vector<NewtonCollision*> made = {
            NewtonCreateBox(world, 1, 2, 3, 4, offset.data()),
            NewtonCreateSphere(world, 0.5f, 0.5f, 0.5f, 0, nullptr),
            NewtonCreateSphere(world, 1, 2, 3, 0, offset.data()),
            NewtonCreateCylinder(world, 0.5f, 2, 0, nullptr),
            NewtonCreateCone(world, 0.5f, 2, 0, offset.data()),
            NewtonCreateCapsule(world, 0.5f, 2, 0, nullptr),
            NewtonCreateChamferCylinder(world, 0.5f, 0.2f, 0, nullptr),
        };
        // Five points that do not lie in one plane, so that they enclose a volume.
        const float cloud[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
        made.push_back(NewtonCreateConvexHull(world, 5, cloud, 12, 0.001f, 0, offset.data()));
        NewtonCollision* parts[2] = {made[0], made[7]};
        made.push_back(NewtonCreateCompoundCollision(world, 2, parts, 5));
        made.push_back(floorTree());
        made.push_back(floorTree(0));
        // A tree whose build is begun and ended without a face, which still has to be written and
        // read.
        NewtonCollision* empty = NewtonCreateTreeCollision(world, 2);
        NewtonTreeCollisionBeginBuild(empty);
        NewtonTreeCollisionEndBuild(empty, 0);
        made.push_back(empty);
        // Shapes are written and released in list order, so the box and the hull are released
        // before the compound containing them is written. The compound must keep its own hold on
        // its children for this to work.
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
        // The stored matrix ends at byte 96, so a blob has to be longer than that to carry
        // anything about the shape itself.
        ASSERT_GT(blob.size(), 96u);
        SCOPED_TRACE(::testing::Message() << "kind " << get32(blob, 0));
        Cursor cursor{&blob, 0, 0, {}, true};
        NewtonCollision* back = NewtonCreateCollisionFromSerialization(world, Cursor::read, &cursor);
        ASSERT_NE(back, nullptr);
        // The reader must stop exactly at the end: stopping short would leave bytes for whoever
        // reads the same stream next, and going past would eat into what follows.
        EXPECT_EQ(cursor.at, blob.size());
        std::vector<int> pieces;
        // Comparing the rewritten bytes with the original covers the stored fields at once,
        // without naming them for each kind of shape.
        EXPECT_EQ(serialize(world, back, &pieces), blob);
        // Read in the pieces it was written in, as the library does.
        EXPECT_EQ(cursor.pieces, pieces);
        NewtonReleaseCollision(world, back);
    }
}

TEST_F(SerializeTest, ReadBackShapesKeepTheirMassProperties) {
    const Mat offset = rotatedZ(90, 1, 2, 3);
    // The three sides differ and the offset both turns and moves the box, so swapped axes or a
    // lost offset would change the values compared below.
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

// Counts visited faces; the user data must point to an int that the caller has set to zero.
void countFace(void* ud, int, const float*, int) { ++*static_cast<int*>(ud); }

TEST_F(SerializeTest, ATreeBuiltFromFacesReadBackHoldsABox) {
    NewtonCollision* built = floorTree();
    const Bytes blob = serialize(world, built);
    // The original is released before the blob is read, so the second tree has to stand on the
    // bytes alone.
    NewtonReleaseCollision(world, built);
    NewtonCollision* tree = read(blob);
    ASSERT_NE(tree, nullptr);
    int faces = 0;
    NewtonCollisionForEachPolygonDo(tree, nullptr, countFace, &faces);
    // Three faces were added, but the build was asked to optimize and may join the two triangles
    // of attribute 7. At least two must remain, because the quad has another attribute.
    EXPECT_GE(faces, 2);

    const Mat at = identity();
    NewtonBody* ground = NewtonCreateBody(world, tree, at.data());
    NewtonBodySetMassMatrix(ground, 10, 1, 1, 1);  // a tree stays static
    float mass, ixx, iyy, izz;
    NewtonBodyGetMassMatrix(ground, &mass, &ixx, &iyy, &izz);
    EXPECT_EQ(mass, 0);
    // The body keeps its own hold on the tree, so the test can drop its reference here although
    // the boxes below still have to land on it.
    NewtonReleaseCollision(world, tree);

    // The floor's triangles meet along the diagonal from (-5, -5) to (5, 5), so x = 0 puts the box
    // over their shared edge. The quad spans 5 to 15, so x = 10 is its middle.
    for (float x : {0.0f, 10.0f}) {  // on the triangles and on the quad
        NewtonBody* box = dynamicBox(1, x, 1, 0);
        NewtonBodySetForceAndTorqueCallback(box, [](const NewtonBody* b, float, int) {
            const float f[3] = {0, -9.81f, 0};
            NewtonBodySetForce(b, f);
        });
        // 120 steps of 1/60 make two simulated seconds, enough for the box to drop half a unit and
        // settle.
        for (int i = 0; i < 120; ++i) NewtonUpdate(world, 1.0f / 60);
        const Mat m = matrixOf(box);
        // Elements 12 and 13 are the x and y of the translation. The floor is at y = 0, so a
        // resting box has its centre half its height above it, at 0.5; the x check shows that it
        // did not slide away.
        EXPECT_NEAR(m[13], 0.5f, 0.05f) << x;
        EXPECT_NEAR(m[12], x, 0.05f);
        NewtonDestroyBody(world, box);
    }
}

TEST_F(SerializeTest, AnEmptyTreeIsValidAndHoldsNothing) {
    NewtonCollision* tree = NewtonCreateTreeCollision(world, 0);
    NewtonTreeCollisionBeginBuild(tree);
    // Only the third point holds the bad number. The two-point call reads just the finite points
    // before it, so it is the count that gets it refused.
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
    // A box stopped at floor height would stay above zero, so a centre below -1 can only mean that
    // nothing held it.
    EXPECT_LT(matrixOf(box)[13], -1.0f);  // fell through
    (void)ground;
    NewtonReleaseCollision(world, tree);
    NewtonReleaseCollision(world, back);
}

}  // namespace

namespace {

// A sample with one rule of the format broken.
struct Damage {
    const char* what;
    const char* sample;
    std::function<void(Bytes&)> edit;
};

// The drop must not exceed the size, because the unsigned subtraction would wrap to a huge length.
void truncate(Bytes& b, std::size_t drop) { b.resize(b.size() - drop); }

// Offsets in the samples: box, sphere, ellipsoid and cone bodies at 96; the cube hull's vertices at 124,
// half-edges at 252 and faces at 636; the compound's children at 112 and node records at 472; the two-triangle
// tree's points at 112, index words at 220 and its one node at 292.
const std::vector<Damage>& damages() {
    // Edits keep the rest of the blob consistent, so that the intended rule is the one that
    // refuses it. The kind is stored at 0 and 20, and changing just one would trip the check that
    // they agree. In a tree node, the words at 300 and 304 refer to a node, or to a face if the
    // top bit is set; a face then has a count from bit 25 and a word offset below it. 0x90000000
    // is count 8 at offset 0: a triangle, as the count is twice the corners plus two. Two corners
    // give 6, and 7 is odd.
    static const std::vector<Damage> table = {
        {"no bytes at all", "box.bin", [](Bytes& b) { b.clear(); }},
        {"unknown kind", "box.bin", [](Bytes& b) { put32(b, 0, 99); put32(b, 20, 99); }},
        {"a kind the layer does not read", "box.bin", [](Bytes& b) { put32(b, 0, 7); put32(b, 20, 7); }},
        {"inner kind differs", "box.bin", [](Bytes& b) { put32(b, 20, 2); }},
        {"inner signature differs", "box.bin", [](Bytes& b) { b[16] ^= 1; }},
        {"tree with a signature", "tree_two_triangles.bin", [](Bytes& b) { put32(b, 4, 5); put32(b, 16, 5); }},
        {"matrix not orthonormal", "box_offset.bin", [](Bytes& b) { putFloat(b, 36, 2); }},
        {"matrix last column", "box.bin", [](Bytes& b) { putFloat(b, 32 + 60, 2); }},
        {"matrix not a number", "box.bin", [](Bytes& b) { putFloat(b, 32 + 20, NAN); }},
        {"translation beyond the limits", "box.bin", [](Bytes& b) { putFloat(b, 32 + 48, 2e6f); }},
        {"compound placed off the identity", "compound.bin", [](Bytes& b) { putFloat(b, 32 + 48, 1); }},
        {"tree placed off the identity", "tree_two_triangles.bin", [](Bytes& b) { putFloat(b, 32 + 52, 1); }},
        {"trigger volume", "box.bin", [](Bytes& b) { put32(b, 96, 1); }},
        {"box size not a number", "box.bin", [](Bytes& b) { putFloat(b, 100, NAN); }},
        {"box size beyond the limits", "box.bin", [](Bytes& b) { putFloat(b, 104, 2e6f); }},
        {"sphere of unequal radii", "sphere.bin", [](Bytes& b) { putFloat(b, 104, 1); }},
        {"round shape's third size", "cone.bin", [](Bytes& b) { putFloat(b, 108, 1); }},
        {"capsule height beyond the limits", "capsule.bin", [](Bytes& b) { putFloat(b, 104, 3e6f); }},
        {"ellipsoid's unit vector", "ellipsoid.bin", [](Bytes& b) { putFloat(b, 100, 2); }},
        {"end marker missing", "box.bin", [](Bytes& b) { truncate(b, 4); }},
        {"end marker wrong", "box.bin", [](Bytes& b) { put32(b, 116, 0); }},
        {"a word before the end marker", "box.bin", [](Bytes& b) { b.insert(b.end() - 4, 4, 0); }},
        {"tree cut short", "tree_two_triangles.bin", [](Bytes& b) { truncate(b, 40); }},
        {"hull without vertices in its edge word", "convex_hull_cube.bin", [](Bytes& b) { put32(b, 112, 24); }},
        {"hull vertex words disagree", "convex_hull_cube.bin", [](Bytes& b) { put32(b, 104, 9); }},
        {"hull trigger bit", "convex_hull_cube.bin", [](Bytes& b) { put32(b, 104, 8 | 1 << 16); }},
        {"hull odd half-edges", "convex_hull_cube.bin", [](Bytes& b) { put32(b, 112, 23 | 8 << 16); }},
        {"hull face count", "convex_hull_cube.bin", [](Bytes& b) { put32(b, 108, 7); }},
        {"hull more bound planes than faces", "convex_hull_cube.bin", [](Bytes& b) { put32(b, 116, 7); }},
        {"hull origin beyond the vertices", "convex_hull_cube.bin", [](Bytes& b) { put32(b, 252, 8); }},
        {"hull twin of itself", "convex_hull_cube.bin", [](Bytes& b) { put32(b, 256, 0); }},
        {"hull face that does not close", "convex_hull_cube.bin", [](Bytes& b) { put32(b, 260, 0); }},
        {"hull face beyond the half-edges", "convex_hull_cube.bin", [](Bytes& b) { put32(b, 636, 24); }},
        {"hull vertex w", "convex_hull_cube.bin", [](Bytes& b) { putFloat(b, 124 + 12, 2); }},
        {"hull vertex beyond the limits", "convex_hull_cube.bin", [](Bytes& b) { putFloat(b, 124, 2e6f); }},
        {"hull not convex", "convex_hull_cube.bin", [](Bytes& b) {
             // Moves the first corner halfway to the origin, so a coordinate of 0.5 becomes 0.25.
             // Counts and links stay valid, which leaves only a check of the geometry to refuse
             // the hull.
             for (int k = 0; k < 3; ++k) putFloat(b, 124 + 4 * k, getFloat(b, 124 + 4 * k) * 0.5f);
         }},
        {"compound without children", "compound.bin", [](Bytes& b) { put32(b, 96, 0); }},
        {"compound of more children than it holds", "compound.bin", [](Bytes& b) { put32(b, 96, 0x7FFFFFFF); }},
        {"compound child that is a compound", "compound.bin", [](Bytes& b) { put32(b, 112, 5); put32(b, 132, 5); }},
        {"compound node of unknown type", "compound.bin", [](Bytes& b) { put32(b, 472 + 64, 2); }},
        {"compound leaf with a child slot", "compound.bin", [](Bytes& b) { put32(b, 472 + 2 * 96 + 76, 1); }},
        {"compound node with a shape slot", "compound.bin", [](Bytes& b) { put32(b, 472 + 88, 1); }},
        {"compound leaf beyond the children", "compound.bin", [](Bytes& b) { put32(b, 472 + 2 * 96 + 68, 3); }},
        {"compound child twice", "compound.bin", [](Bytes& b) { put32(b, 472 + 3 * 96 + 68, 0); }},
        {"compound node of unknown parent", "compound.bin", [](Bytes& b) { put32(b, 472 + 96 + 84, 7); }},
        {"compound node of three children", "compound.bin", [](Bytes& b) { put32(b, 472 + 4 * 96 + 84, 4); }},
        {"compound box not a number", "compound.bin", [](Bytes& b) { putFloat(b, 472, NAN); }},
        {"tree node counts differ", "tree_two_triangles.bin", [](Bytes& b) { put32(b, 108, 2); }},
        {"tree of fewer points", "tree_two_triangles.bin", [](Bytes& b) { put32(b, 96, 5); }},
        {"tree beyond the cap", "tree_two_triangles.bin", [](Bytes& b) { put32(b, 100, 0x01000000); }},
        {"tree points without nodes", "tree_two_triangles.bin", [](Bytes& b) { put32(b, 104, 0); put32(b, 108, 0); }},
        {"tree leaf of odd count", "tree_two_triangles.bin", [](Bytes& b) { put32(b, 300, 0x80000000u | 7u << 25); }},
        {"tree face of two points", "tree_two_triangles.bin", [](Bytes& b) { put32(b, 300, 0x80000000u | 6u << 25); }},
        {"tree face beyond the index words", "tree_two_triangles.bin", [](Bytes& b) { put32(b, 304, 0x90000000u | 15); }},
        {"tree face twice", "tree_two_triangles.bin", [](Bytes& b) { put32(b, 304, 0x90000000u); }},
        {"tree node under itself", "tree_two_triangles.bin", [](Bytes& b) { put32(b, 304, 0); }},
        {"tree node beyond the nodes", "tree_two_triangles.bin", [](Bytes& b) { put32(b, 304, 1); }},
        {"tree box corner beyond the points", "tree_two_triangles.bin", [](Bytes& b) { put32(b, 296, 9); }},
        {"tree vertex beyond the points", "tree_two_triangles.bin", [](Bytes& b) { put32(b, 224, 9); }},
        {"tree normal beyond the points", "tree_two_triangles.bin", [](Bytes& b) { put32(b, 236, 100); }},
        {"tree neighbour beyond the points", "tree_two_triangles.bin", [](Bytes& b) { put32(b, 240, 50); }},
        {"tree negative face size", "tree_two_triangles.bin", [](Bytes& b) { put32(b, 252, 0xFFFFFFFFu); }},
        {"tree normal not unit", "tree_two_triangles.bin", [](Bytes& b) { putFloat(b, 112 + 52, -0.5f); }},
        {"tree normal behind the face", "tree_two_triangles.bin", [](Bytes& b) { putFloat(b, 112 + 52, 1); }},
        {"tree point not a number", "tree_two_triangles.bin", [](Bytes& b) { putFloat(b, 112, NAN); }},
        {"tree face beyond the limits", "tree_two_triangles.bin", [](Bytes& b) { putFloat(b, 112 + 12, 1.5e6f); }},
        {"tree single face without its node", "tree_single_quad.bin", [](Bytes& b) { put32(b, 104, 2); put32(b, 108, 2); }},
    };
    return table;
}

// Reads a blob, counting the bytes asked for; the collision is released again.
struct Outcome {
    bool made;
    // Bytes requested, whether or not the blob had them, so a reader running past the end shows up
    // here.
    std::size_t asked;
};

Outcome readAndRelease(const NewtonWorld* world, const Bytes& b) {
    Cursor c{&b, 0, 0, {}, false};
    NewtonCollision* shape = NewtonCreateCollisionFromSerialization(world, Cursor::read, &c);
    if (shape) NewtonReleaseCollision(world, shape);
    return Outcome{shape != nullptr, c.asked};
}

}  // namespace

TEST_F(SerializeTest, DamagedBlobsGiveNullWithNothingLeftAllocated) {
    for (const Damage& d : damages()) {
        Bytes blob = loadSample(d.sample);
        // The untouched sample must be readable first, otherwise a refusal below would say nothing
        // about the edit. The live count is taken after this read, so blocks the library may keep
        // from it are not mistaken for a leak.
        ASSERT_TRUE(readAndRelease(world, blob).made) << d.sample;
        const long live = g_live;
        d.edit(blob);
        const Outcome got = readAndRelease(world, blob);
        EXPECT_FALSE(got.made) << d.what;
        EXPECT_EQ(g_live, live) << d.what;
        // Nothing read far past the blob: no loop waiting for a marker, no count trusted beyond the bytes.
        EXPECT_LE(got.asked, blob.size() + 256) << d.what;
    }
}

namespace {

// A tree's stored hierarchy as a chain: node k holds face k and node k + 1, the last node two faces.
Bytes chained(const Bytes& tree) {
    Bytes b = tree;
    const std::uint32_t points = get32(b, 96), words = get32(b, 100), nodes = get32(b, 104);
    // The nodes follow the points at 12 bytes each and the index words at 4 each. With 9 points
    // and 18 words that gives 112 + 108 + 72 = 292.
    const std::size_t nodesAt = 112 + 12 * static_cast<std::size_t>(points) + 4 * static_cast<std::size_t>(words);
    std::vector<std::uint32_t> faces;
    // Collects the face references from both sides of each 16-byte node. In a binary tree of n
    // nodes, n - 1 of the 2n references lead to nodes, which leaves n + 1 faces.
    for (std::uint32_t k = 0; k < nodes; ++k)
        for (int side = 0; side < 2; ++side) {
            const std::uint32_t ref = get32(b, nodesAt + 16 * k + 8 + 4 * side);
            if (ref & 0x80000000u) faces.push_back(ref);
        }
    // Three nodes with faces f0 to f3 become (f0, 1), (f1, 2) and (f2, f3). Each face is still
    // used once and each node after the first has one parent, so depth is the only thing that
    // turns bad; the box corner words in the first 8 bytes stay as they were.
    for (std::uint32_t k = 0; k < nodes; ++k) {
        put32(b, nodesAt + 16 * k + 8, faces[k]);
        put32(b, nodesAt + 16 * k + 12, k + 1 < nodes ? k + 1 : faces[k + 1]);
    }
    return b;
}

}  // namespace

TEST_F(SerializeTest, AStoredHierarchyDeeperThanTheLibraryWalksIsRefused) {
    // A chain is as deep as it has nodes, one fewer than its faces, so these two counts give
    // depths of 62 and 63, on either side of the limit.
    for (int faces : {63, 64}) {
        NewtonCollision* tree = NewtonCreateTreeCollision(world, 0);
        NewtonTreeCollisionBeginBuild(tree);
        for (int i = 0; i < faces; ++i) {
            const float x = static_cast<float>(i);
            const float quad[] = {x, 0, 0, x, 0, 1, x + 1, 0, 1, x + 1, 0, 0};
            NewtonTreeCollisionAddFace(tree, 4, quad, 12, i);
        }
        // Built without optimizing and with a different attribute on each quad, so that neighbours
        // in the strip are not joined and the face count stays as intended.
        NewtonTreeCollisionEndBuild(tree, 0);
        const Bytes blob = chained(serialize(world, tree));
        NewtonReleaseCollision(world, tree);
        // 62 nodes deep is what the library's walk holds; 63 is not.
        EXPECT_EQ(readAndRelease(world, blob).made, faces == 63) << faces << " faces";
    }
}

TEST_F(SerializeTest, MutatedSamplesNeverCrashLeakOrReadUnbounded) {
    std::vector<Bytes> blobs = allSamples();
    for (const Bytes& b : written()) blobs.push_back(b);
    // The fixed seed repeats the same mutations on each run, so a failing round can be reproduced.
    std::mt19937 rng(20260101);
    const std::uint32_t words[] = {0, 1, 2, 3, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x90000000u, 0x646E6520u, 0xFFFFu};
    for (const Bytes& good : blobs) {
        for (int round = 0; round < 150; ++round) {
            Bytes b = good;
            const int edits = 1 + static_cast<int>(rng() % 3);
            // A cut can leave fewer than four bytes, and the size is tested again before each edit
            // because the modulo below needs at least four.
            for (int e = 0; e < edits && b.size() >= 4; ++e) {
                // The position is at most size - 4, so a whole word fits there, and also after
                // rounding down to a multiple of four. With 120 bytes the last position is 116.
                const std::size_t at = rng() % (b.size() - 3);
                switch (rng() % 6) {
                    case 0: b[at] ^= static_cast<unsigned char>(1u << (rng() % 8)); break;
                    case 1: b[at] = static_cast<unsigned char>(rng()); break;
                    case 2: put32(b, at & ~std::size_t(3), words[rng() % 10]); break;
                    // Nudges a word by one to reach off-by-one limits. The arithmetic is unsigned,
                    // so taking one from 0 gives 0xFFFFFFFF.
                    case 3: put32(b, at & ~std::size_t(3), get32(b, at & ~std::size_t(3)) + (rng() % 2 ? 1 : -1)); break;
                    case 4: b.resize(at); break;
                    default: {  // a run of bytes from another blob
                        const Bytes& other = blobs[rng() % blobs.size()];
                        const std::size_t from = rng() % other.size();
                        // The run of 1 to 32 bytes is cut to what is left in both blobs. The
                        // target is a separate copy, so source and target cannot overlap even when
                        // the same blob is drawn.
                        const std::size_t n = std::min<std::size_t>(1 + rng() % 32, std::min(other.size() - from, b.size() - at));
                        std::memcpy(b.data() + at, other.data() + from, n);
                        break;
                    }
                }
            }
            const long live = g_live;
            // Whether the read succeeds is not checked, because some mutations, such as a changed
            // face attribute, still leave a valid blob.
            const Outcome got = readAndRelease(world, b);
            ASSERT_EQ(g_live, live) << "round " << round;
            // A fixed ceiling of 64 MiB, since a mutated count may ask for more than the blob
            // holds but must not ask without bound.
            ASSERT_LE(got.asked, std::size_t(64) << 20);
        }
    }
}

// One set of limits where shapes are made and where they are read: what is made is written and read back,
// what is beyond them is not made.
TEST_F(SerializeTest, WhatTheLayerMakesItWritesAndReadsBack) {
    const float big = 1e6f;
    const Mat far = translated(big, -big, 0);
    const Mat beyond = translated(1.1e6f, 0, 0);
    struct Case {
        const char* what;
        std::function<NewtonCollision*()> make;
        bool made;
    };
    // Size and position are limited separately: a box 1e6 wide is accepted at a position of 1e6. A
    // radius of 1e6 passes for the cone but not for the capsule, where the limit applies to the
    // widened shape and not to the numbers passed in.
    const std::vector<Case> cases = {
        {"box at the limits", [&] { return NewtonCreateBox(world, big, 1, big, 0, far.data()); }, true},
        {"box beyond them", [&] { return NewtonCreateBox(world, 2e6f, 1, 1, 0, nullptr); }, false},
        {"box placed beyond them", [&] { return NewtonCreateBox(world, 1, 1, 1, 0, beyond.data()); }, false},
        {"capsule widened within them", [&] { return NewtonCreateCapsule(world, 4e5f, 1, 0, nullptr); }, true},
        {"capsule widened beyond them", [&] { return NewtonCreateCapsule(world, big, 1, 0, nullptr); }, false},
        {"cone at the limits", [&] { return NewtonCreateCone(world, big, big, 0, nullptr); }, true},
        {"ellipsoid beyond them", [&] { return NewtonCreateSphere(world, 1, 2e6f, 1, 0, nullptr); }, false},
        {"chamfer cylinder beyond them", [&] { return NewtonCreateChamferCylinder(world, 2e6f, 1, 0, nullptr); }, false},
        {"hull of points at the limits", [&] {
             const float cloud[] = {0, 0, 0, big, 0, 0, 0, big, 0, 0, 0, big};
             return NewtonCreateConvexHull(world, 4, cloud, 12, 0, 0, nullptr);
         }, true},
        {"hull of a point beyond them", [&] {
             const float cloud[] = {0, 0, 0, 2e6f, 0, 0, 0, 1, 0, 0, 0, 1};
             return NewtonCreateConvexHull(world, 4, cloud, 12, 0, 0, nullptr);
         }, false},
        {"tree of faces at the limits", [&] {
             NewtonCollision* tree = NewtonCreateTreeCollision(world, 0);
             NewtonTreeCollisionBeginBuild(tree);
             // The limit is on each coordinate and not on the extent, so a triangle reaching from
             // -1e6 to 1e6 is accepted although it is 2e6 across.
             const float at[] = {-big, 0, -big, -big, 0, big, big, 0, big};
             NewtonTreeCollisionAddFace(tree, 3, at, 12, 1);
             NewtonTreeCollisionEndBuild(tree, 0);
             return tree;
         }, true},
    };
    for (const Case& c : cases) {
        NewtonCollision* shape = c.make();
        EXPECT_EQ(shape != nullptr, c.made) << c.what;
        // A shape that was rightly not made leaves nothing to write or release.
        if (!shape) continue;
        const Bytes blob = serialize(world, shape);
        NewtonCollision* back = read(blob);
        ASSERT_NE(back, nullptr) << c.what;
        EXPECT_EQ(serialize(world, back), blob) << c.what;
        NewtonReleaseCollision(world, back);
        NewtonReleaseCollision(world, shape);
    }

    // A tree face beyond the limits is not added, so the tree holds only the other one.
    NewtonCollision* tree = NewtonCreateTreeCollision(world, 0);
    NewtonTreeCollisionBeginBuild(tree);
    const float inside[] = {0, 0, 0, 0, 0, 1, 1, 0, 1};
    // Differs from the accepted face only in the x of its last point, so that one coordinate
    // decides.
    const float outside[] = {0, 0, 0, 0, 0, 1, 2e6f, 0, 1};
    NewtonTreeCollisionAddFace(tree, 3, inside, 12, 1);
    NewtonTreeCollisionAddFace(tree, 3, outside, 12, 2);
    NewtonTreeCollisionEndBuild(tree, 0);
    NewtonCollision* back = read(serialize(world, tree));
    ASSERT_NE(back, nullptr);
    int faces = 0;
    NewtonCollisionForEachPolygonDo(back, nullptr, countFace, &faces);
    EXPECT_EQ(faces, 1);
    NewtonReleaseCollision(world, back);
    NewtonReleaseCollision(world, tree);
}

TEST_F(SerializeTest, ARefusedAllocationWhileReadingGivesNullAndLeavesNothing) {
    for (const char* file : {"compound.bin", "tree_empty.bin", "ellipsoid.bin", "null.bin"}) {
        const Bytes blob = loadSample(file);
        // Every allocation of the read refused in turn, until the read needs no more than it gets.
        for (long allowed = 0;; ++allowed) {
            const long live = g_live;
            g_refuseAfter = allowed;
            const Outcome got = readAndRelease(world, blob);
            // Must be read before the limit is lifted on the next line. A read that needs exactly
            // the allowed number of blocks also ends at 0 and counts as refused. If it needs 3,
            // the round with 3 goes on to a round with 4, which ends at 1 and finishes the loop.
            const bool refused = g_refuseAfter == 0;
            g_refuseAfter = -1;
            EXPECT_EQ(g_live, live) << file << " with " << allowed << " blocks";
            // Success is asserted only here, where the read had blocks to spare; in earlier rounds
            // only the live count is checked.
            if (!refused) {
                EXPECT_TRUE(got.made) << file;
                break;
            }
            // Ends the test if the limit keeps being used up, since the loop has no other bound.
            ASSERT_LT(allowed, 100000) << file;
        }
    }
}
