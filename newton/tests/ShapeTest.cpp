/*
 * Builds collision shapes through the Newton C interface and checks what they report: unit-mass
 * inertia, centroid, bounds and support points, then which inputs are refused and how references
 * keep a shape alive. The inertia cases sit in a table of factories that one test runs in turn,
 * while the bounds and support tests look through the handle at the Bullet shape beneath it. The
 * fixture supplies a fresh world for each test, and the handles made in it are released before
 * that world is destroyed.
 */
#include <gtest/gtest.h>

#include <functional>

#include <BulletCollision/CollisionShapes/btConvexShape.h>

#include "NShape.h"
#include "TestWorld.h"

namespace {

using ShapeTest = WorldTest;

// One row of the inertia table. The shape comes from a factory because the table is built before a
// fixture has made a world. The figures follow the library even where it departs from the exact
// solid: the ellipsoid lists 2.55973 where the formula gives (4 + 9) / 5 = 2.6.
struct InertiaCase {
    const char* name;
    std::function<NewtonCollision*(NewtonWorld*)> make;
    // Moments per unit mass: the 1 x 2 x 3 box has ixx = (2^2 + 3^2) / 12 = 1.08333.
    float ixx, iyy, izz;
    float ox, oy, oz;
};

// Unit-mass moments and centroids as the 2.x library reports them.
const InertiaCase kInertia[] = {
    {"box", [](NewtonWorld* w) { return NewtonCreateBox(w, 1, 2, 3, 0, nullptr); }, 1.08333f, 0.833333f, 0.416667f,
     0, 0, 0},
    {"sphere", [](NewtonWorld* w) { return NewtonCreateSphere(w, 1, 1, 1, 0, nullptr); }, 0.4f, 0.4f, 0.4f, 0, 0, 0},
    {"cylinder", [](NewtonWorld* w) { return NewtonCreateCylinder(w, 0.5f, 2, 0, nullptr); }, 0.125f, 0.395833f,
     0.395833f, 0, 0, 0},
    {"cone", [](NewtonWorld* w) { return NewtonCreateCone(w, 0.5f, 2, 0, nullptr); }, 0.075f, 0.4375f, 0.4375f, -0.5f,
     0, 0},
    {"wide cone", [](NewtonWorld* w) { return NewtonCreateCone(w, 1, 4, 0, nullptr); }, 0.3f, 1.75f, 1.75f, -1, 0, 0},
    {"capsule", [](NewtonWorld* w) { return NewtonCreateCapsule(w, 0.5f, 2, 0, nullptr); }, 0.115f, 0.2275f, 0.2275f,
     0, 0, 0},
    {"fat capsule", [](NewtonWorld* w) { return NewtonCreateCapsule(w, 1, 2.5f, 0, nullptr); }, 0.427273f, 0.410227f,
     0.410227f, 0, 0, 0},
    {"chamfer", [](NewtonWorld* w) { return NewtonCreateChamferCylinder(w, 0.5f, 0.2f, 0, nullptr); }, 0.114012f,
     0.0600664f, 0.0600664f, 0, 0, 0},
    {"thick chamfer", [](NewtonWorld* w) { return NewtonCreateChamferCylinder(w, 1, 0.5f, 0, nullptr); }, 0.448231f,
     0.242808f, 0.242808f, 0, 0, 0},
    {"ellipsoid", [](NewtonWorld* w) { return NewtonCreateSphere(w, 1, 2, 3, 0, nullptr); }, 2.55973f, 1.96902f,
     0.98451f, 0, 0, 0},
    {"moved box",
     [](NewtonWorld* w) {
         // The matrix is a local that dies when the lambda returns, so the row also relies on the
         // shape not reading it later.
         const Mat m = translated(1, 2, 3);
         return NewtonCreateBox(w, 1, 2, 3, 0, m.data());
     },
     1.08333f, 0.833333f, 0.416667f, 1, 2, 3},
    {"turned box",
     [](NewtonWorld* w) {
         // A quarter turn about z lays the edge of 2 along x, so ixx and iyy swap places: the
         // moments are reported in the outer axes, not the box's own.
         const Mat m = rotatedZ(90, 1, 2, 3);
         return NewtonCreateBox(w, 1, 2, 3, 0, m.data());
     },
     0.833334f, 1.08333f, 0.416667f, 1, 2, 3},
    {"moved cone keeps its centroid below the middle",
     [](NewtonWorld* w) {
         // A cone's y and z moments are taken about the middle of its height. About the centroid
         // they are 3 / 80 x (4 x 0.5^2 + 2^2) = 0.1875, and the 0.5 shift adds 0.25 to make
         // 0.4375. The offset moves the reported centroid but leaves the moments alone.
         const Mat m = translated(0, 1, 0);
         return NewtonCreateCone(w, 0.5f, 2, 0, m.data());
     },
     0.075f, 0.4375f, 0.4375f, -0.5f, 1, 0},
    {"hull of a unit cube",
     [](NewtonWorld* w) {
         // Eight corners and the centre; the ninth point is inside and must not alter the result.
         const float p[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 0.5f, 0.5f, 0.5f};
         return NewtonCreateConvexHull(w, 9, p, 12, 0.01f, 0, nullptr);
     },
     1.0f / 6, 1.0f / 6, 1.0f / 6, 0.5f, 0.5f, 0.5f},
    {"hull of a tetrahedron",
     [](NewtonWorld* w) {
         // The centroid is the mean of the corners, 0.25 on each axis. The moment about the corner
         // at the origin is 0.2, and taking off 2 x 0.25^2 leaves 0.075.
         const float p[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
         return NewtonCreateConvexHull(w, 4, p, 12, 0.01f, 0, nullptr);
     },
     0.075f, 0.075f, 0.075f, 0.25f, 0.25f, 0.25f},
    {"compound of two cubes",
     [](NewtonWorld* w) {
         // Each cube is 1 from the shared centroid along x, which adds 1^2 to the y and z moments
         // and nothing to x.
         const Mat left = translated(-1, 0, 0), right = translated(1, 0, 0);
         NewtonCollision* parts[2] = {NewtonCreateBox(w, 1, 1, 1, 0, left.data()),
                                      NewtonCreateBox(w, 1, 1, 1, 0, right.data())};
         NewtonCollision* c = NewtonCreateCompoundCollision(w, 2, parts, 0);
         // Drops the creator's references; the compound holds its own, so it stays usable after
         // the lambda returns.
         NewtonReleaseCollision(w, parts[0]);
         NewtonReleaseCollision(w, parts[1]);
         return c;
     },
     1.0f / 6, 1.0f / 6 + 1, 1.0f / 6 + 1, 0, 0, 0},
    {"compound of a big and a small cube",
     [](NewtonWorld* w) {
         // Volumes 8 and 1: centroid at 3/9, moments by the parallel-axis rule.
         const Mat big = translated(0, 0, 0), small = translated(3, 0, 0);
         // The centroid is 1/3 from the big cube and 8/3 from the small one, hence the squares 1/9
         // and 64/9. The y moment is then (6.2222 + 7.2778) / 9 = 1.5.
         NewtonCollision* parts[2] = {NewtonCreateBox(w, 2, 2, 2, 0, big.data()),
                                      NewtonCreateBox(w, 1, 1, 1, 0, small.data())};
         NewtonCollision* c = NewtonCreateCompoundCollision(w, 2, parts, 0);
         NewtonReleaseCollision(w, parts[0]);
         NewtonReleaseCollision(w, parts[1]);
         return c;
     },
     (8 * (8.0f / 12) + 1.0f / 6) / 9, (8 * (8.0f / 12 + 1.0f / 9) + (1.0f / 6 + 64.0f / 9)) / 9,
     (8 * (8.0f / 12 + 1.0f / 9) + (1.0f / 6 + 64.0f / 9)) / 9, 1.0f / 3, 0, 0},
};

TEST_F(ShapeTest, InertiaMatchesTheLibraryTable) {
    for (const InertiaCase& c : kInertia) {
        SCOPED_TRACE(c.name);
        NewtonCollision* s = c.make(world);
        // Ends the whole test, since the calls below need a real shape.
        ASSERT_NE(s, nullptr);
        // No row expects these starting values, so a call that writes nothing fails the checks.
        float inertia[3] = {-1, -1, -1}, origin[3] = {-9, -9, -9};
        NewtonConvexCollisionCalculateInertialMatrix(s, inertia, origin);
        EXPECT_NEAR(inertia[0], c.ixx, 2e-5f);
        EXPECT_NEAR(inertia[1], c.iyy, 2e-5f);
        EXPECT_NEAR(inertia[2], c.izz, 2e-5f);
        EXPECT_NEAR(origin[0], c.ox, 1e-5f);
        EXPECT_NEAR(origin[1], c.oy, 1e-5f);
        EXPECT_NEAR(origin[2], c.oz, 1e-5f);
        NewtonReleaseCollision(world, s);
    }
}

// The Bullet box of a collision's single piece, placed by its offset.
void pieceBox(const NewtonCollision* c, btVector3& lo, btVector3& hi) {
    const newton::NShape* s = newton::NShape::from(c);
    // ASSERT macros need a function returning void, which is why the box comes back through lo and
    // hi. On failure they are left unwritten.
    ASSERT_EQ(s->pieces().size(), 1u);
    s->pieces()[0].core->getAabb(s->pieces()[0].local, lo, hi);
}

TEST_F(ShapeTest, RoundShapesLieAlongLocalXWithNewtonsSizes) {
    struct Case {
        const char* name;
        NewtonCollision* shape;
        // Expected corners are half the sizes. The short capsule asks for a height of 0.5 but
        // becomes 2 x 0.5 + 0.02 = 1.02 long, so x runs from -0.51 to 0.51.
        btVector3 lo, hi;
    } cases[] = {
        {"capsule height is tip to tip", NewtonCreateCapsule(world, 0.5f, 2, 0, nullptr), {-1, -0.5f, -0.5f},
         {1, 0.5f, 0.5f}},
        {"short capsule grows to 2r + 0.02", NewtonCreateCapsule(world, 0.5f, 0.5f, 0, nullptr),
         {-0.51f, -0.5f, -0.5f}, {0.51f, 0.5f, 0.5f}},
        {"cylinder", NewtonCreateCylinder(world, 0.5f, 2, 0, nullptr), {-1, -0.5f, -0.5f}, {1, 0.5f, 0.5f}},
        {"chamfer cylinder: outer radius r, thickness h", NewtonCreateChamferCylinder(world, 0.5f, 0.2f, 0, nullptr),
         {-0.1f, -0.5f, -0.5f}, {0.1f, 0.5f, 0.5f}},
        {"box of full edges", NewtonCreateBox(world, 1, 2, 3, 0, nullptr), {-0.5f, -1, -1.5f}, {0.5f, 1, 1.5f}},
        {"ellipsoid", NewtonCreateSphere(world, 1, 2, 3, 0, nullptr), {-1, -2, -3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.shape, nullptr);
        btVector3 lo, hi;
        pieceBox(c.shape, lo, hi);
        for (int i = 0; i < 3; ++i) {
            // The tolerance is well below the 0.01 that the short capsule gains at each end, so
            // losing that growth would show.
            EXPECT_NEAR(lo[i], c.lo[i], 1e-4f);
            EXPECT_NEAR(hi[i], c.hi[i], 1e-4f);
        }
        NewtonReleaseCollision(world, c.shape);
    }
}

TEST_F(ShapeTest, ConeApexPointsAlongPlusXAndEllipsoidIsNotASphereBlend) {
    NewtonCollision* cone = NewtonCreateCone(world, 0.5f, 2, 0, nullptr);
    // The cast is unchecked and holds because the core of a cone is a convex shape.
    const auto* core = static_cast<const btConvexShape*>(newton::NShape::from(cone)->pieces()[0].core);
    const btVector3 apex = core->localGetSupportingVertexWithoutMargin(btVector3(1, 0, 0));
    EXPECT_NEAR(apex.x(), 1, 1e-5f);
    // This direction scores 1 + 0.5 at the base rim (-1, 0.5) and -1 at the apex, so the rim wins.
    const btVector3 rim = core->localGetSupportingVertexWithoutMargin(btVector3(-1, 1, 0).normalized());
    EXPECT_NEAR(rim.x(), -1, 1e-5f);
    EXPECT_NEAR(rim.y(), 0.5f, 1e-5f);

    // On an ellipsoid the point furthest along (1, 1, 0)/sqrt 2 lies on (x/a)^2 + (y/b)^2 = 1.
    NewtonCollision* egg = NewtonCreateSphere(world, 1, 2, 3, 0, nullptr);
    const auto* shape = static_cast<const btConvexShape*>(newton::NShape::from(egg)->pieces()[0].core);
    // The exact point is (1, 4) / sqrt 5, about (0.447, 1.789), with y / x = 4; a sphere would
    // give 1.
    const btVector3 p = shape->localGetSupportingVertex(btVector3(1, 1, 0).normalized());
    EXPECT_NEAR(p.x() * p.x() + p.y() * p.y() / 4, 1, 0.01f);
    EXPECT_NEAR(p.y() / p.x(), 4, 0.05f);  // the normal there is (x/a^2, y/b^2) ~ (1, 1)
    NewtonReleaseCollision(world, cone);
    NewtonReleaseCollision(world, egg);
}

TEST_F(ShapeTest, BadInputGivesNull) {
    // A square and its centre, all at z = 0, enclose no volume. The first three points serve again
    // below as a list that is too short.
    const float flat[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0.5f, 0.5f, 0};
    EXPECT_EQ(NewtonCreateConvexHull(world, 5, flat, 12, 0.01f, 0, nullptr), nullptr) << "coplanar points";
    // The points lie 0.001 apart, under the tolerance of 0.01 passed with them.
    const float close[] = {0, 0, 0, 0.001f, 0, 0, 0, 0.001f, 0, 0, 0, 0.001f};
    EXPECT_EQ(NewtonCreateConvexHull(world, 4, close, 12, 0.01f, 0, nullptr), nullptr) << "welded to one point";
    EXPECT_EQ(NewtonCreateConvexHull(world, 3, flat, 12, 0.01f, 0, nullptr), nullptr) << "too few points";
    EXPECT_EQ(NewtonCreateBox(world, NAN, 1, 1, 0, nullptr), nullptr);
    Mat bad = identity();
    // Element 13 is the y translation; the rest of the matrix stays valid.
    bad[13] = INFINITY;
    EXPECT_EQ(NewtonCreateSphere(world, 1, 1, 1, 0, bad.data()), nullptr);
    NewtonCollision* parts[2] = {NewtonCreateBox(world, 1, 1, 1, 0, nullptr), nullptr};
    EXPECT_EQ(NewtonCreateCompoundCollision(world, 2, parts, 0), nullptr) << "a missing child";
    // With a count of 1 the null second entry is left out, so the same array now makes a valid
    // compound.
    NewtonCollision* inner = NewtonCreateCompoundCollision(world, 1, parts, 0);
    ASSERT_NE(inner, nullptr);
    NewtonCollision* nested[1] = {inner};
    EXPECT_EQ(NewtonCreateCompoundCollision(world, 1, nested, 0), nullptr) << "a compound inside a compound";
    // The refused calls returned null, so these two handles are what remains to release.
    NewtonReleaseCollision(world, inner);
    NewtonReleaseCollision(world, parts[0]);
}

TEST_F(ShapeTest, CompoundKeepsItsChildrenAlive) {
    const Mat offset = translated(2, 0, 0);
    NewtonCollision* box = NewtonCreateBox(world, 1, 1, 1, 0, offset.data());
    NewtonCollision* parts[1] = {box};
    NewtonCollision* compound = NewtonCreateCompoundCollision(world, 1, parts, 0);
    NewtonReleaseCollision(world, box);  // the compound still holds it
    const Mat m = identity();
    NewtonBody* body = NewtonCreateBody(world, compound, m.data());
    NewtonReleaseCollision(world, compound);  // the body still holds it
    // The body hands back the same handle, not a copy.
    EXPECT_EQ(NewtonBodyGetCollision(body), compound);
    float inertia[3], origin[3];
    NewtonConvexCollisionCalculateInertialMatrix(compound, inertia, origin);
    EXPECT_NEAR(origin[0], 2, 1e-5f);
    // The child's box still places the body: found around x = 2, not around the origin.
    int hits = 0;
    // A lambda without captures converts to the plain callback pointer, so the counter travels
    // through the user data.
    auto count = [](const NewtonBody*, void* n) { ++*static_cast<int*>(n); };
    const float lo[3] = {1.9f, -0.1f, -0.1f}, hi[3] = {2.1f, 0.1f, 0.1f};
    NewtonWorldForEachBodyInAABBDo(world, lo, hi, count, &hits);
    EXPECT_EQ(hits, 1);
    const float lo0[3] = {-0.1f, -0.1f, -0.1f}, hi0[3] = {0.1f, 0.1f, 0.1f};
    NewtonWorldForEachBodyInAABBDo(world, lo0, hi0, count, &hits);
    // The counter was not reset, so staying at 1 means the box around the origin found nothing.
    EXPECT_EQ(hits, 1);
}

}  // namespace
