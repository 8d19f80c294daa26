// Ray and convex casts: which bodies they meet, where, with which normals and ids, and what their callbacks
// may do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "NShape.h"
#include "TestWorld.h"

namespace {

// A static body of collision at (x, y, z); the collision reference goes to the body.
NewtonBody* staticBody(NewtonWorld* world, NewtonCollision* c, float x, float y, float z) {
    const Mat m = translated(x, y, z);
    NewtonBody* b = NewtonCreateBody(world, c, m.data());
    // The body holds its own reference, so dropping the creator's here leaves the body as owner. A
    // caller that passes a collision in must neither release it again nor count on it outliving
    // the body.
    NewtonReleaseCollision(world, c);
    return b;
}

// The sizes are full edge lengths centred on the position: a default box at x = 2 spans 1.5 to
// 2.5. Most of the fractions expected below follow from that half unit.
NewtonBody* staticBox(NewtonWorld* world, float x, float y, float z, float dx = 1, float dy = 1, float dz = 1,
                      int id = 0) {
    return staticBody(world, NewtonCreateBox(world, dx, dy, dz, id, nullptr), x, y, z);
}

// A static compound of two collisions at the origin; their references go to it.
NewtonBody* compoundBody(NewtonWorld* world, NewtonCollision* a, NewtonCollision* b) {
    NewtonCollision* parts[2] = {a, b};
    // The compound takes its own references to both parts, so the two releases below leave it as
    // their holder. staticBody then hands the compound itself to the body in the same way, and
    // destroying the body lets go of the whole chain.
    NewtonCollision* both = NewtonCreateCompoundCollision(world, 2, parts, 0);
    NewtonReleaseCollision(world, a);
    NewtonReleaseCollision(world, b);
    return staticBody(world, both, 0, 0, 0);
}

// One call of the ray filter, copied out so that it can be checked after the cast. The body
// pointer may be dead by then, when the filter destroyed it, and must then not be dereferenced.
struct RayHit {
    const NewtonBody* body;
    float normal[3];
    int id;
    float fraction;
};

// What the ray filter sees, and what it answers.
struct RayLog {
    // The filter's return value steers the rest of the cast: the hit's own fraction clips the ray
    // there, 1 keeps its full length, and 0 ends it. DestroyAndOne also removes the body from
    // inside the callback, which needs world to be set; castRay does that.
    enum Answer { Fraction, One, Zero, DestroyAndOne } answer = Fraction;
    NewtonWorld* world = nullptr;
    std::vector<RayHit> hits;
    std::vector<const NewtonBody*> asked;  // prefilter calls
    const NewtonBody* skip = nullptr;      // the prefilter refuses it
    bool collisionMatched = true;          // the prefilter was given each body's own collision
};

dFloat rayFilter(const NewtonBody* body, const dFloat* normal, int id, void* ud, dFloat t) {
    RayLog& log = *static_cast<RayLog*>(ud);
    // Recorded before the answer is chosen, so a hit is logged even when the body is destroyed a
    // few lines down.
    log.hits.push_back(RayHit{body, {normal[0], normal[1], normal[2]}, id, t});
    switch (log.answer) {
    case RayLog::Fraction:
        return t;
    case RayLog::One:
        return 1;
    case RayLog::Zero:
        return 0;
    case RayLog::DestroyAndOne:
        NewtonDestroyBody(log.world, body);
        return 1;
    }
    // Every enumerator returns inside the switch, so this is reached only by a value outside the
    // enum; it gives the function a return on all paths.
    return t;
}

// Returns 0 to keep a body out of the cast and 1 to let it in. collisionMatched is only ever
// cleared, so a single mismatch during the cast stays visible at the end.
unsigned rayPrefilter(const NewtonBody* body, const NewtonCollision* collision, void* ud) {
    RayLog& log = *static_cast<RayLog*>(ud);
    log.asked.push_back(body);
    if (collision != NewtonBodyGetCollision(body)) log.collisionMatched = false;
    return body == log.skip ? 0 : 1;
}

// The log is not cleared here, so several casts into one log add up in order; the id tests rely on
// this and read hits[0] and hits[1] as the first and second ray. A test that wants a fresh count
// must pass a new RayLog.
void castRay(NewtonWorld* world, RayLog& log, float x0, float y0, float z0, float x1, float y1, float z1,
             bool withPrefilter = true) {
    const float p0[3] = {x0, y0, z0}, p1[3] = {x1, y1, z1};
    log.world = world;
    NewtonWorldRayCast(world, p0, p1, rayFilter, &log, withPrefilter ? rayPrefilter : nullptr);
}

// Compares component by component, each within tol. A tol of 0 asks for exact values, as the test
// for rays starting inside a solid does.
void expectVec(const float* v, float x, float y, float z, float tol = 1e-4f) {
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}

void countBody(const NewtonBody*, void* ud) { ++*static_cast<int*>(ud); }

// Counts the bodies the world reports in a cube of 50 units each way from the origin. Tests use it
// to see whether a body is really gone, so what they count must stand within that cube.
int bodiesIn(NewtonWorld* world) {
    const float lo[3] = {-50, -50, -50}, hi[3] = {50, 50, 50};
    int n = 0;
    NewtonWorldForEachBodyInAABBDo(world, lo, hi, countBody, &n);
    return n;
}

// The far box is created first, so creation order cannot be what puts the near one last. Since the
// filter returns each hit's fraction, the ray shrinks as hits come in, and whatever is reported
// last must be the nearest.
TEST_F(WorldTest, RayClippedByTheFilterEndsWithTheNearestHit) {
    NewtonBody* far = staticBox(world, 5, 0, 0);
    NewtonBody* near = staticBox(world, 2, 0, 0);
    RayLog log;
    castRay(world, log, 0, 0, 0, 10, 0, 0);
    ASSERT_FALSE(log.hits.empty());
    const RayHit& last = log.hits.back();
    EXPECT_EQ(last.body, near);
    // The near box's face is at x = 1.5, so the ray of length 10 meets it at 1.5 / 10 = 0.15.
    EXPECT_NEAR(last.fraction, 0.15f, 1e-4f);
    expectVec(last.normal, -1, 0, 0);
    // The loop covers all hits, not just those after the near one: the far box may not be reported
    // at all, so the near one has to be met first.
    for (const RayHit& h : log.hits) EXPECT_NE(h.body, far) << "a farther hit after the clip";
    EXPECT_TRUE(log.collisionMatched);
}

TEST_F(WorldTest, RayKeptWholeReportsEveryBodyOnceAndZeroEndsIt) {
    NewtonBody* a = staticBox(world, 2, 0, 0);
    NewtonBody* b = staticBox(world, 5, 0, 0);
    RayLog whole;
    whole.answer = RayLog::One;
    castRay(world, whole, 0, 0, 0, 10, 0, 0);
    ASSERT_EQ(whole.hits.size(), 2u);
    // The order of the two hits is not promised when the ray is kept whole, so each is picked out
    // by its body. The faces at 1.5 and 4.5 give 0.15 and 0.45.
    const RayHit& ha = whole.hits[0].body == a ? whole.hits[0] : whole.hits[1];
    const RayHit& hb = whole.hits[0].body == b ? whole.hits[0] : whole.hits[1];
    EXPECT_NEAR(ha.fraction, 0.15f, 1e-4f);
    EXPECT_NEAR(hb.fraction, 0.45f, 1e-4f);

    RayLog stop;
    stop.answer = RayLog::Zero;
    castRay(world, stop, 0, 0, 0, 10, 0, 0);
    // Two boxes lie on the ray, but after the first answer of 0 the second must not be reported,
    // whichever of them came first.
    EXPECT_EQ(stop.hits.size(), 1u);
}

TEST_F(WorldTest, RayPrefilterSkipsABodyAndTheRayGoesOn) {
    NewtonBody* near = staticBox(world, 2, 0, 0);
    NewtonBody* far = staticBox(world, 5, 0, 0);
    RayLog log;
    log.skip = near;
    castRay(world, log, 0, 0, 0, 10, 0, 0);
    ASSERT_EQ(log.hits.size(), 1u);
    EXPECT_EQ(log.hits[0].body, far);
    EXPECT_NEAR(log.hits[0].fraction, 0.45f, 1e-4f);
    // Both bodies were put to the prefilter: refusing the near one neither ends the cast nor clips
    // the ray before the far one.
    EXPECT_EQ(log.asked.size(), 2u);
}

TEST_F(WorldTest, RayMeetsRoundShapesAtTheirSurfaceWhateverTheCentreOfMass) {
    NewtonBody* ball = staticBody(world, NewtonCreateSphere(world, 1, 1, 1, 0, nullptr), 5, 0, 0);
    RayLog log;
    castRay(world, log, 5, 5, 0, 5, -5, 0);
    ASSERT_EQ(log.hits.size(), 1u);
    EXPECT_EQ(log.hits[0].body, ball);
    // The ray drops from y = 5 to -5 over the ball of radius 1, whose top is at y = 1: (5 - 1) /
    // 10 = 0.4. The tolerance is ten times wider than for the flat faces.
    EXPECT_NEAR(log.hits[0].fraction, 0.4f, 1e-3f);
    expectVec(log.hits[0].normal, 0, 1, 0, 1e-3f);

    // A dynamic box whose centre of mass sits off its middle: the shape stays where the matrix puts it.
    NewtonBody* box = dynamicBox(1, -5, 0, 0);
    const float com[3] = {0.3f, 0.2f, 0};
    NewtonBodySetCentreOfMass(box, com);
    RayLog boxLog;
    castRay(world, boxLog, -5, 5, 0, -5, -5, 0);
    ASSERT_EQ(boxLog.hits.size(), 1u);
    // The box's top stays at y = 0.5, giving (5 - 0.5) / 10 = 0.45. If the shape moved with the
    // centre of mass by 0.2 along y, the result would be 0.43 or 0.47, well outside the tolerance.
    EXPECT_NEAR(boxLog.hits[0].fraction, 0.45f, 1e-4f);
    expectVec(boxLog.hits[0].normal, 0, 1, 0);
}

// A floor tree of two triangles, x in [-5, 0] with attribute 7 and x in [0, 5] with attribute 9, at y = 0.
NewtonBody* treeFloor(NewtonWorld* world) {
    NewtonCollision* tree = NewtonCreateTreeCollision(world, 0);
    NewtonTreeCollisionBeginBuild(tree);
    // The winding makes both triangles face up: for this one, (0, 0, 10) x (5, 0, 5) = (0, 50, 0).
    // Reversing it would make rays from above miss, as tree faces are met from the front only. The
    // triangles narrow towards the origin, so casts at them stay near z = 0.
    const float left[9] = {-5, 0, -5, -5, 0, 5, 0, 0, 0};
    const float right[9] = {0, 0, 0, 5, 0, 5, 5, 0, -5};
    // The 12 is the stride in bytes between vertices, three packed floats. Faces have to be added
    // between the begin and end of the build.
    NewtonTreeCollisionAddFace(tree, 3, left, 12, 7);
    NewtonTreeCollisionAddFace(tree, 3, right, 12, 9);
    NewtonTreeCollisionEndBuild(tree, 0);
    return staticBody(world, tree, 0, 0, 0);
}

TEST_F(WorldTest, RayIdsAreTreeFaceAttributesAndCompoundChildIds) {
    NewtonBody* floor = treeFloor(world);
    RayLog log;
    // One ray over each triangle, both into the same log, so hits[0] belongs to attribute 7 and
    // hits[1] to attribute 9. Each goes from y = 2 to -2 and meets the floor halfway, at 0.5.
    castRay(world, log, -3, 2, 0, -3, -2, 0);
    castRay(world, log, 3, 2, 0, 3, -2, 0);
    ASSERT_EQ(log.hits.size(), 2u);
    EXPECT_EQ(log.hits[0].body, floor);
    EXPECT_EQ(log.hits[0].id, 7);
    EXPECT_EQ(log.hits[1].id, 9);
    EXPECT_NEAR(log.hits[0].fraction, 0.5f, 1e-4f);
    expectVec(log.hits[0].normal, 0, 1, 0);

    // These matrices place the parts within the compound, whose body stays at the origin. The
    // boxes span x from -1.5 to -0.5 and from 0.5 to 1.5, so each vertical ray can meet just one
    // of them and its id is unambiguous.
    const Mat l = translated(-1, 10, 0), r = translated(1, 10, 0);
    compoundBody(world, NewtonCreateBox(world, 1, 1, 1, 3, l.data()), NewtonCreateBox(world, 1, 1, 1, 4, r.data()));
    RayLog compound;
    castRay(world, compound, -1, 20, 0, -1, 5, 0);
    castRay(world, compound, 1, 20, 0, 1, 5, 0);
    ASSERT_EQ(compound.hits.size(), 2u);
    EXPECT_EQ(compound.hits[0].id, 3);
    EXPECT_EQ(compound.hits[1].id, 4);
}

TEST_F(WorldTest, RayMeetsEachPartOfACompoundOfBoxAndSphereWithItsId) {
    const Mat l = translated(-1, 10, 0), r = translated(1, 10, 0);
    compoundBody(world, NewtonCreateBox(world, 1, 1, 1, 3, l.data()),
                 NewtonCreateSphere(world, 0.5f, 0.5f, 0.5f, 5, r.data()));
    RayLog log;
    castRay(world, log, -1, 20, 0, -1, 5, 0);
    castRay(world, log, 1, 20, 0, 1, 5, 0);
    // The start is 0.1 from the sphere's centre, inside its radius of 0.5, so the hit must come at
    // fraction 0 and still carry the child's id.
    castRay(world, log, 1.1f, 10, 0, 1.1f, 20, 0);  // from inside the sphere
    ASSERT_EQ(log.hits.size(), 3u);
    EXPECT_EQ(log.hits[0].id, 3);
    // Both parts reach up to y = 10.5, and the rays run from y = 20 to 5: 9.5 of 15 units. The
    // sphere's own check below allows a wider error.
    EXPECT_NEAR(log.hits[0].fraction, 9.5f / 15, 1e-4f);
    EXPECT_EQ(log.hits[1].id, 5);
    EXPECT_NEAR(log.hits[1].fraction, 9.5f / 15, 1e-3f);
    expectVec(log.hits[1].normal, 0, 1, 0, 1e-3f);
    EXPECT_EQ(log.hits[2].id, 5);
    EXPECT_EQ(log.hits[2].fraction, 0);
}

// The filter destroys each body as it is reported and keeps the ray whole. The cast has to go on
// to the second box after the first is gone, and afterwards neither may remain in the world. The
// logged pointers are dead by then, so only their number is checked.
TEST_F(WorldTest, RayFilterMayDestroyTheBodyItIsGiven) {
    staticBox(world, 2, 0, 0);
    staticBox(world, 5, 0, 0);
    ASSERT_EQ(bodiesIn(world), 2);
    RayLog log;
    log.answer = RayLog::DestroyAndOne;
    castRay(world, log, 0, 0, 0, 10, 0, 0);
    EXPECT_EQ(log.hits.size(), 2u);
    EXPECT_EQ(bodiesIn(world), 0);
}

TEST_F(WorldTest, RayThatMissesOrIsMalformedCallsNothing) {
    staticBox(world, 2, 0, 0);
    const float nan = std::nanf("");
    struct Case {
        float p[6];
    } cases[] = {
        {{0, 5, 0, 10, 5, 0}},    // passes above the box
        {{0, 0, 0, 1, 0, 0}},     // ends before it
        {{2, 0, 0, 2, 0, 0}},     // no length (inside the box)
        {{nan, 0, 0, 10, 0, 0}},  // not a number
    };
    // Each case gets a new log, so a hit in one cannot carry over into the next. The box spans x
    // from 1.5 to 2.5 and y from -0.5 to 0.5, which puts the first ray above it and ends the
    // second half a unit short.
    for (const Case& c : cases) {
        RayLog log;
        castRay(world, log, c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5]);
        EXPECT_TRUE(log.hits.empty()) << c.p[0] << " " << c.p[3];
    }
    const float p0[3] = {0, 0, 0}, p1[3] = {10, 0, 0};
    // A null world and, below, a null filter must simply return. rayFilter gets no log in this
    // call, so if it were called at all it would dereference null and the test would crash.
    NewtonWorldRayCast(nullptr, p0, p1, rayFilter, nullptr, nullptr);
    NewtonWorldRayCast(world, p0, p1, nullptr, nullptr, nullptr);
}

TEST_F(WorldTest, RayStartingInsideASolidMeetsItAtOnceWithNoNormal) {
    const Mat lifted = translated(0, 0.5f, 0);
    const Mat turned = rotatedZ(30, 0, 0, 0);
    struct Case {
        const char* name;
        NewtonCollision* shape;
    } cases[] = {
        {"box", NewtonCreateBox(world, 1, 1, 1, 0, nullptr)},
        {"offset box", NewtonCreateBox(world, 1, 1, 1, 0, lifted.data())},
        {"sphere", NewtonCreateSphere(world, 0.5f, 0.5f, 0.5f, 0, nullptr)},
        {"cylinder", NewtonCreateCylinder(world, 0.5f, 1, 0, turned.data())},
    };
    float x = 0;
    for (const Case& c : cases) {
        // The shapes stand 10 apart, starting at x = 10, and each ray ends 3 past its own shape's
        // centre, so no ray can reach a neighbour left standing from an earlier round.
        x += 10;
        NewtonBody* b = staticBody(world, c.shape, x, 0, 0);
        RayLog log;
        // Keeping the ray whole shows that the solid is reported once only: leaving it through the
        // far side must not add a second hit.
        log.answer = RayLog::One;
        // The start is about 0.245 from the centre, sqrt(0.01 + 0.04 + 0.01), and so within the
        // 0.5 that every centred shape here reaches in all directions. The offset box spans y from
        // 0 to 1, which also holds 0.2.
        castRay(world, log, x + 0.1f, 0.2f, 0.1f, x + 3, 0.2f, 0.1f);
        ASSERT_EQ(log.hits.size(), 1u) << c.name;
        EXPECT_EQ(log.hits[0].body, b) << c.name;
        EXPECT_EQ(log.hits[0].fraction, 0) << c.name;
        expectVec(log.hits[0].normal, 0, 0, 0, 0);
    }
    // On the surface, going in, is not inside: the face is met at once with its normal.
    RayLog onFace;
    // Uses the first box of the loop, still standing at x = 10 with its right face at 10.5.
    // Starting exactly on that face and moving towards -x gives fraction 0 with a real normal,
    // unlike a start inside.
    castRay(world, onFace, 10.5f, 0, 0, 9, 0, 0);
    ASSERT_EQ(onFace.hits.size(), 1u);
    EXPECT_EQ(onFace.hits[0].fraction, 0);
    expectVec(onFace.hits[0].normal, 1, 0, 0);
}

TEST_F(WorldTest, RayMeetsTreeFacesFromTheFrontOnly) {
    NewtonBody* floor = treeFloor(world);
    RayLog up;
    // The floor's triangles face up, so a ray from below comes at their backs and must pass
    // through; the same line cast downwards is the control that the floor is really there.
    castRay(world, up, -3, -2, 0, -3, 2, 0);
    EXPECT_TRUE(up.hits.empty());
    RayLog down;
    castRay(world, down, -3, 2, 0, -3, -2, 0);
    ASSERT_EQ(down.hits.size(), 1u);
    EXPECT_EQ(down.hits[0].body, floor);
}

// ---- convex casts ----

struct CastLog {
    std::vector<const NewtonBody*> asked;
    const NewtonBody* skip = nullptr;
    NewtonWorld* destroyIn = nullptr;  // the prefilter destroys every body after the first it is asked about
};

// Logs bodies in the order they are asked about and refuses skip. With destroyIn set it also
// changes the world in the middle of a cast, which the cast has to survive.
unsigned castPrefilter(const NewtonBody* body, const NewtonCollision*, void* ud) {
    CastLog& log = *static_cast<CastLog*>(ud);
    if (log.destroyIn && !log.asked.empty()) NewtonDestroyBody(log.destroyIn, log.asked.front());
    log.asked.push_back(body);
    return body == log.skip ? 0 : 1;
}

// t starts at -1, which is no valid fraction, so a cast that fails to write it shows up in the
// checks. info holds 8 records, so the max given to sweep must not exceed 8.
struct CastResult {
    int count = 0;
    float t = -1;
    NewtonWorldConvexCastReturnInfo info[8] = {};
};

// Only the start has a rotation; the target is a point, and the shape keeps its turn along the
// way. Without a log no prefilter is passed, so every body is eligible.
CastResult sweep(NewtonWorld* world, NewtonCollision* shape, const Mat& from, float tx, float ty, float tz,
                 CastLog* log = nullptr, int max = 8) {
    CastResult r;
    const float target[3] = {tx, ty, tz};
    r.count = NewtonWorldConvexCast(world, from.data(), target, shape, &r.t, log, log ? castPrefilter : nullptr,
                                    r.info, max, 0);
    return r;
}

// Gives the tests a unit cube to sweep. The cube belongs to the world, so it is made after the
// base fixture has set the world up and released before the base tears it down; swapping either
// order would use a world that is not there.
class CastTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        cube = NewtonCreateBox(world, 1, 1, 1, 0, nullptr);
    }
    void TearDown() override {
        NewtonReleaseCollision(world, cube);
        WorldTest::TearDown();
    }
    NewtonCollision* cube = nullptr;
};

TEST_F(CastTest, BoxSweptOntoAFloorStopsAtItsSurface) {
    NewtonBody* floor = floorBox();
    const CastResult r = sweep(world, cube, translated(0, 3, 0), 0, -3, 0);
    ASSERT_GT(r.count, 0);
    // The cube's underside starts at y = 2.5 and the floor's surface is y = 0, so it travels 2.5
    // of the 6 units. The tolerance of 0.002 in the fraction is 0.012 units of travel.
    EXPECT_NEAR(r.t, 2.5f / 6, 2e-3f);
    for (int i = 0; i < r.count; ++i) {
        const NewtonWorldConvexCastReturnInfo& c = r.info[i];
        EXPECT_EQ(c.m_hitBody, floor);
        expectVec(c.m_normal, 0, 1, 0, 1e-3f);
        EXPECT_NEAR(c.m_point[1], 0, 0.01f);
        EXPECT_LT(c.m_penetration, 0.01f);
        EXPECT_GE(c.m_penetration, 0);
        EXPECT_EQ(c.m_contactID, 0);
    }
}

TEST_F(CastTest, ShapeOffsetAndThinWallsAreSweptExactly) {
    floorBox();
    const Mat offset = translated(0, -1, 0);
    NewtonCollision* lowered = NewtonCreateBox(world, 1, 1, 1, 0, offset.data());
    const CastResult low = sweep(world, lowered, translated(0, 3, 0), 0, -3, 0);
    NewtonReleaseCollision(world, lowered);
    ASSERT_GT(low.count, 0);
    // The offset lowers the box by 1 within its own space, so its underside starts at 3 - 1 - 0.5
    // = 1.5 and the sweep stops at 0.25. Ignoring the offset would give 0.417.
    EXPECT_NEAR(low.t, 1.5f / 6, 2e-3f);

    // A wall 0.1 thick that one long sweep crosses entirely.
    NewtonBody* wall = staticBox(world, 0, 5, 0, 0.1f, 4, 4);
    const CastResult r = sweep(world, cube, translated(-10, 5, 0), 10, 5, 0);
    ASSERT_GT(r.count, 0);
    EXPECT_EQ(r.info[0].m_hitBody, wall);
    // Contact comes when the centres are 0.55 apart, half the cube plus half the wall: 9.45 / 20 =
    // 0.4725. A cast that only tested the end positions would find nothing, as the wall lies well
    // clear of both.
    EXPECT_NEAR(r.t, (10 - 0.55f) / 20, 1e-3f);
    expectVec(r.info[0].m_normal, -1, 0, 0, 1e-3f);
}

TEST_F(CastTest, ShapeStartingInsideABodyMeetsItAtOnceWithItsDepth) {
    NewtonBody* floor = floorBox();
    // The underside starts at y = -0.3, so the cube is 0.3 deep in the floor. The sweep leads up
    // and out, yet the overlap at the start must still be reported at fraction 0.
    const CastResult r = sweep(world, cube, translated(0, 0.2f, 0), 0, 3, 0);
    ASSERT_GT(r.count, 0);
    EXPECT_EQ(r.t, 0);
    float deepest = 0;
    for (int i = 0; i < r.count; ++i) {
        EXPECT_EQ(r.info[i].m_hitBody, floor);
        // Single contacts may be shallower than the overlap as a whole, so the deepest is the one
        // compared with 0.3.
        deepest = std::fmax(deepest, r.info[i].m_penetration);
    }
    EXPECT_NEAR(deepest, 0.3f, 0.01f);
}

TEST_F(CastTest, NothingMetOrEverythingSkippedGivesNoContactAndFractionOne) {
    NewtonBody* floor = floorBox();
    const CastResult up = sweep(world, cube, translated(0, 3, 0), 0, 9, 0);
    EXPECT_EQ(up.count, 0);
    // A sweep that meets nothing must write 1, its full length, over the -1 that sweep starts
    // with; callers can then use the fraction without looking at the count.
    EXPECT_EQ(up.t, 1);

    CastLog log;
    log.skip = floor;
    const CastResult skipped = sweep(world, cube, translated(0, 3, 0), 0, -3, 0, &log);
    EXPECT_EQ(skipped.count, 0);
    EXPECT_EQ(skipped.t, 1);
    ASSERT_EQ(log.asked.size(), 1u);
    EXPECT_EQ(log.asked[0], floor);
}

TEST_F(CastTest, BodiesMetAtTheSameTimeShareTheContactsAndANearerOneWins) {
    NewtonBody* left = staticBox(world, -1.5f, 0, 0);
    NewtonBody* right = staticBox(world, 1.5f, 0, 0);
    // Spans x from -2 to 2, so its ends lie over both boxes and it comes down on them together.
    // Their tops are at 0.5 and its underside starts at 2.5: 2 of 6 units.
    NewtonCollision* wide = NewtonCreateBox(world, 4, 1, 1, 0, nullptr);
    const CastResult both = sweep(world, wide, translated(0, 3, 0), 0, -3, 0);
    bool sawLeft = false, sawRight = false;
    for (int i = 0; i < both.count; ++i) {
        sawLeft |= both.info[i].m_hitBody == left;
        sawRight |= both.info[i].m_hitBody == right;
    }
    EXPECT_TRUE(sawLeft && sawRight);
    EXPECT_NEAR(both.t, 2 / 6.0f, 2e-3f);

    // Raising the right box puts its top at y = 1, so it is met after 1.5 units, at 0.25. The left
    // one would be met at 0.333 and must now leave no contact behind, even if it was examined
    // first.
    const Mat raised = translated(1.5f, 0.5f, 0);
    NewtonBodySetMatrix(right, raised.data());
    const CastResult nearer = sweep(world, wide, translated(0, 3, 0), 0, -3, 0);
    ASSERT_GT(nearer.count, 0);
    for (int i = 0; i < nearer.count; ++i) EXPECT_EQ(nearer.info[i].m_hitBody, right);
    EXPECT_NEAR(nearer.t, 1.5f / 6, 2e-3f);

    // With room for one record the count must stay at 1, however many contacts the landing has.
    const CastResult one = sweep(world, wide, translated(0, 3, 0), 0, -3, 0, nullptr, 1);
    EXPECT_EQ(one.count, 1);
    NewtonReleaseCollision(world, wide);
}

TEST_F(CastTest, PrefilterMayDestroyABodyWhoseContactsThenGo) {
    staticBox(world, -1.5f, 0, 0);
    staticBox(world, 1.5f, 0, 0);
    NewtonCollision* wide = NewtonCreateBox(world, 4, 1, 1, 0, nullptr);
    CastLog log;
    // When the prefilter is asked about the second box, the log holds just the first, which is
    // destroyed on the spot. Which box comes first is not assumed; the checks go by the log.
    log.destroyIn = world;
    const CastResult r = sweep(world, wide, translated(0, 3, 0), 0, -3, 0, &log);
    NewtonReleaseCollision(world, wide);
    ASSERT_EQ(log.asked.size(), 2u);
    ASSERT_GT(r.count, 0);
    // If contacts had already been gathered for the destroyed body, they must be dropped: a
    // remaining record would hand the caller a dead pointer.
    for (int i = 0; i < r.count; ++i) EXPECT_EQ(r.info[i].m_hitBody, log.asked[1]);
    EXPECT_EQ(bodiesIn(world), 1);
}

TEST_F(CastTest, ContactIdsAreTreeFaceAttributes) {
    NewtonBody* floor = treeFloor(world);
    // At x = 3 the whole cube is over the right triangle, so the only attribute it can meet is 9.
    // The travel is 2.5 of 6 units, as with the box floor.
    const CastResult r = sweep(world, cube, translated(3, 3, 0), 3, -3, 0);
    ASSERT_GT(r.count, 0);
    EXPECT_EQ(r.info[0].m_hitBody, floor);
    EXPECT_EQ(r.info[0].m_contactID, 9);
    EXPECT_NEAR(r.t, 2.5f / 6, 2e-3f);
    expectVec(r.info[0].m_normal, 0, 1, 0, 1e-3f);
}

TEST_F(CastTest, OnlyBodiesAlongTheSweepUpToTheNearestHitAreAsked) {
    // A diagonal sweep: one body off its path inside its bounding box, one met, one behind that.
    staticBox(world, 8, -8, 0);
    NewtonBody* met = staticBox(world, 0, 0, 0);
    staticBox(world, 5, 5, 0);
    CastLog log;
    const CastResult r = sweep(world, cube, translated(-10, -10, 0), 10, 10, 0, &log);
    ASSERT_GT(r.count, 0);
    EXPECT_EQ(r.info[0].m_hitBody, met);
    // The cube and the box touch when their centres are 1 apart on both axes, so the cube stops at
    // (-1, -1) after 9 of its 20 units along each axis.
    EXPECT_NEAR(r.t, 9 / 20.0f, 1e-4f);
    // The list is compared whole: the body off the path and the one behind the hit must not be
    // asked about, even though both lie inside the sweep's bounding box.
    EXPECT_EQ(log.asked, (std::vector<const NewtonBody*>{met}));

    // The ray follows the same diagonal. Its filter clips at the hit, so the box at (5, 5) is out
    // of reach before its turn to be asked.
    RayLog rays;
    castRay(world, rays, -10, -10, 0, 10, 10, 0);
    EXPECT_EQ(rays.asked, (std::vector<const NewtonBody*>{met}));
}

TEST_F(CastTest, BoxesMeetSharpEdgesTurnedBoxesAndSlopesAtTheExactTime) {
    // A cube coming down that overlaps a cube's top by 1 cm sideways lands on it.
    NewtonBody* block = staticBox(world, 0.99f, 0, 0);
    // The cube ends at x = 0.5 and the block begins at 0.49. The normal has to be the top face's,
    // pointing up, and not the sideways one that the thin overlap might suggest.
    const CastResult edge = sweep(world, cube, translated(0, 3, 0), 0, -3, 0);
    ASSERT_GT(edge.count, 0);
    EXPECT_EQ(edge.info[0].m_hitBody, block);
    EXPECT_NEAR(edge.t, 2 / 6.0f, 1e-4f);
    expectVec(edge.info[0].m_normal, 0, 1, 0, 1e-3f);
    NewtonDestroyBody(world, block);

    // A cube turned 45 degrees about z, driven edge first along x into a cube turned 45 degrees about
    // y: the two leading edges cross and meet when the centres are 2 x 0.7071 apart.
    const Mat turnedY = {0.70710678f, 0, -0.70710678f, 0, 0, 1, 0, 0, 0.70710678f, 0, 0.70710678f, 0, 3, 0, 0, 1};
    // staticBody takes a position only, so the body is made at the origin and the turned matrix,
    // which also carries x = 3 in its last row, is set afterwards.
    NewtonBody* diamond = staticBody(world, NewtonCreateBox(world, 1, 1, 1, 0, nullptr), 0, 0, 0);
    NewtonBodySetMatrix(diamond, turnedY.data());
    const CastResult crossing = sweep(world, cube, rotatedZ(45, -3, 0, 0), 3, 0, 0);
    ASSERT_GT(crossing.count, 0);
    EXPECT_EQ(crossing.info[0].m_hitBody, diamond);
    // The centres start 6 apart and meet at 1.4142, so the travel is 4.5858 of 6 units, about
    // 0.7643.
    EXPECT_NEAR(crossing.t, (6 - 2 * 0.70710678f) / 6, 1e-4f);
    NewtonDestroyBody(world, diamond);

    // The same cube swept down onto a tree's 45 degree slope through the origin (y = x) touches it with
    // its lowest corner when its centre is 1 above the slope.
    NewtonCollision* tree = NewtonCreateTreeCollision(world, 0);
    NewtonTreeCollisionBeginBuild(tree);
    // Wound so that the face looks up and to the left: (0, 0, 10) x (10, 10, 5) = (-100, 100, 0),
    // which normalises to the (-0.7071, 0.7071, 0) expected below.
    const float slope[9] = {-5, -5, -5, -5, -5, 5, 5, 5, 0};
    NewtonTreeCollisionAddFace(tree, 3, slope, 12, 4);
    NewtonTreeCollisionEndBuild(tree, 0);
    NewtonBody* ramp = staticBody(world, tree, 0, 0, 0);
    const CastResult down = sweep(world, cube, translated(0, 3, 0), 0, -3, 0);
    ASSERT_GT(down.count, 0);
    EXPECT_EQ(down.info[0].m_hitBody, ramp);
    EXPECT_EQ(down.info[0].m_contactID, 4);
    // The corner that touches is at x = 0.5 and half a unit below the centre. It reaches the slope
    // at y = 0.5 with the centre at y = 1, after 2 of 6 units.
    EXPECT_NEAR(down.t, 2 / 6.0f, 1e-4f);
    expectVec(down.info[0].m_normal, -0.70710678f, 0.70710678f, 0, 1e-3f);
}

// A heap that refuses once its allowance is spent.
long g_allowance = -1;
// A positive allowance is spent one call at a time, and once it is 0 every further request is
// refused until the variable is set again. A negative value passes both tests and never runs out.
void* allowanceAlloc(int size) {
    if (g_allowance == 0) return nullptr;
    if (g_allowance > 0) --g_allowance;
    return std::malloc(static_cast<size_t>(size));
}
void allowanceFree(void* p, int) { std::free(p); }

TEST_F(CastTest, CastsThatRunOutOfMemoryLeaveTheWorldWhole) {
    floorBox();
    for (int i = 0; i < 6; ++i) staticBox(world, -2.5f + i, 0.2f, 0);
    // A single box: Bullet's compound-against-compound query allocates in a destructor, which a refusing
    // heap turns into a termination.
    NewtonCollision* probe = NewtonCreateBox(world, 1, 1, 1, 0, nullptr);
    const Mat high = translated(0, 20, 0);
    bool completed = false;
    // Each round allows one more allocation than the last, so the refusal moves step by step
    // through the ray cast and then the convex cast, until both fit. The limit of 400 only keeps
    // the loop finite.
    for (long allowance = 0; allowance < 400 && !completed; ++allowance) {
        CastLog log;
        log.destroyIn = world;  // bodies destroyed inside the casts must still go
        RayLog rays;
        rays.answer = RayLog::One;
        g_allowance = allowance;
        NewtonSetMemorySystem(allowanceAlloc, allowanceFree);
        castRay(world, rays, -5, 0.2f, 0, 5, 0.2f, 0);
        const CastResult c = sweep(world, cube, translated(0, 3, 0), 0, -3, 0, &log);
        // Allowance must be left over, because at 0 a refusal may have taken place. A round that
        // used exactly its last allocation is therefore not counted as complete, and the next one
        // settles it.
        completed = g_allowance > 0 && c.count > 0;
        // The default heap returns before anything is checked, so that creating and destroying the
        // probe's body below cannot fail for want of memory.
        NewtonSetMemorySystem(nullptr, nullptr);
        // Not left busy: a body destroyed now goes at once, with its reference to the collision.
        NewtonDestroyBody(world, NewtonCreateBody(world, probe, high.data()));
        // The 1 is the test's own reference. If a cast cut short had left the world marked as
        // busy, the body's destruction would be put off and the count would still be 2.
        EXPECT_EQ(newton::NShape::from(probe)->refs(), 1) << allowance;
    }
    EXPECT_TRUE(completed);
    NewtonReleaseCollision(world, probe);
}

TEST_F(CastTest, MalformedCastsReportNothing) {
    floorBox();
    const float target[3] = {0, -3, 0};
    const Mat from = translated(0, 3, 0);
    Mat bad = from;
    // Element 13 is the y of the position, so a single bad number in the matrix is enough to have
    // the cast refused.
    bad[13] = std::nanf("");
    NewtonCollision* tree = NewtonCreateTreeCollision(world, 0);
    NewtonWorldConvexCastReturnInfo info[2];
    float t = -1;
    EXPECT_EQ(NewtonWorldConvexCast(world, from.data(), target, cube, &t, nullptr, nullptr, nullptr, 2, 0), 0);
    // t started at -1, so this shows that a refused cast still writes the fraction of a sweep that
    // met nothing.
    EXPECT_EQ(t, 1);
    EXPECT_EQ(NewtonWorldConvexCast(world, from.data(), target, cube, &t, nullptr, nullptr, info, 0, 0), 0);
    EXPECT_EQ(NewtonWorldConvexCast(world, bad.data(), target, cube, &t, nullptr, nullptr, info, 2, 0), 0);
    // A tree may be swept against but cannot itself be the moving shape; here it comes back with
    // no contacts, just as the null shape does below.
    EXPECT_EQ(NewtonWorldConvexCast(world, from.data(), target, tree, &t, nullptr, nullptr, info, 2, 0), 0);
    EXPECT_EQ(NewtonWorldConvexCast(world, from.data(), target, nullptr, &t, nullptr, nullptr, info, 2, 0), 0);
    EXPECT_EQ(t, 1);
    // Without a place for the fraction the contacts still come.
    EXPECT_GT(NewtonWorldConvexCast(world, from.data(), target, cube, nullptr, nullptr, nullptr, info, 2, 0), 0);
    NewtonReleaseCollision(world, tree);
}

}  // namespace
