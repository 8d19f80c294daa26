// Box against box: the box path's separating axes and clipped points against the general path's for any two
// polyhedra, on a table of random pairs and on the stacked and side-by-side pairs of a pile of crates.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "NHullContact.h"
#include "NShape.h"
#include "NTriangleContact.h"
#include "TestWorld.h"

namespace {

using newton::NHullContact;

// One clipped point, with its normal, position and depth just as the clipping reported them.
struct Point {
    btVector3 normal, at;
    btScalar depth;
};

// Stands in for a manifold: the clipping reports through Bullet's result interface and each point
// is stored unmerged and in order. The shape identifiers are dropped, as no comparison reads them.
struct Collect : btDiscreteCollisionDetectorInterface::Result {
    std::vector<Point> points;
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3& normal, const btVector3& at, btScalar depth) override {
        points.push_back(Point{normal, at, depth});
    }
};

// Holds the collisions whose faces the pairs point into, and a tally of the meetings seen.
class HullContactTest : public WorldTest {
protected:
    // The faces of a box of the given edges, as its collision hands them to the contacts.
    const btConvexPolyhedron* boxFaces(const btVector3& edges) {
        NewtonCollision* c = NewtonCreateBox(world, edges.x(), edges.y(), edges.z(), 0, nullptr);
        // The faces returned are borrowed from this collision's core, so it is kept until TearDown
        // and a pair may use them for the whole test.
        collisions.push_back(c);
        return newton::NTriangleContact::facesOf(newton::NShape::from(c)->pieces()[0].core);
    }
    void TearDown() override {
        // Releasing a collision takes the world, so it comes before the base class's teardown.
        for (NewtonCollision* c : collisions) NewtonReleaseCollision(world, c);
        WorldTest::TearDown();
    }

    // Both paths on the pair: the same meeting and the same points.
    void expectSameContacts(const NHullContact::Pair& pair, const char* what) {
        SCOPED_TRACE(what);
        NHullContact::Box box[2];
        ASSERT_TRUE(NHullContact::boxOf(*pair.hull[0], box[0]));
        ASSERT_TRUE(NHullContact::boxOf(*pair.hull[1], box[1]));
        btVertexArray p0, p1;
        const NHullContact::Meeting general = NHullContact::meetHulls(pair, p0, p1);
        const NHullContact::Meeting boxes = NHullContact::meetBoxes(pair, box);
        // Counted by the general path's answer, before the assertion that the box path agrees.
        ++kinds[general.kind];
        ASSERT_EQ(boxes.kind, general.kind);
        EXPECT_NEAR(boxes.breaking, general.breaking, 1e-5f);
        // Any other kind of meeting is compared by its kind and breaking distance alone; only
        // these two are clipped.
        if (general.kind != NHullContact::Meeting::Face && general.kind != NHullContact::Meeting::Edges) return;
        // Where a face of either box is as deep as the other's (one resting flat on the other), either may
        // be the reference: the points are the same on the manifold's side.
        EXPECT_LT(boxes.axis.distance(general.axis), 1e-4f);
        EXPECT_NEAR(boxes.ahead, general.ahead, 1e-5f);

        newton::NTriangleContactScratch scratch;
        Collect a, b;
        // Each path clips from its own meeting, so a difference in the chosen reference carries
        // through to the points and is evened out by onSecondBody.
        NHullContact::clipHulls(pair, general, scratch, a);
        NHullContact::clipBoxes(pair, box, boxes, b);
        const std::vector<Point> pa = onSecondBody(general, a.points), pb = onSecondBody(boxes, b.points);
        ASSERT_EQ(pb.size(), pa.size());
        // The order of the points is free: each general point needs a box point that agrees in
        // position, depth and normal at once.
        for (const Point& p : pa) {
            bool found = false;
            for (const Point& q : pb)
                found = found || (q.at.distance(p.at) < 1e-4f && std::fabs(q.depth - p.depth) < 1e-4f &&
                                  q.normal.distance(p.normal) < 1e-4f);
            EXPECT_TRUE(found) << "point (" << p.at.x() << ", " << p.at.y() << ", " << p.at.z() << ") depth " << p.depth;
        }
    }

    // The clipping's points as the manifold takes them: on the second body, the normal pointing from it.
    static std::vector<Point> onSecondBody(const NHullContact::Meeting& m, const std::vector<Point>& points) {
        std::vector<Point> out;
        for (const Point& p : points) {
            // With the second box as reference, the point is carried along the normal by its depth
            // and the normal is reversed. For example normal (0, 1, 0), point (0, 0.5, 0) and
            // depth -0.001 become normal (0, -1, 0) and point (0, 0.499, 0), the depth unchanged.
            if (m.kind == NHullContact::Meeting::Face && m.side == 1) out.push_back(Point{-p.normal, p.at + p.normal * p.depth, p.depth});
            else out.push_back(p);
        }
        return out;
    }

    std::vector<NewtonCollision*> collisions;
    // Indexed by Meeting's kind, so it needs an entry for each value of that enum.
    int kinds[4] = {};
};

// Both boxes start unturned at the origin and at rest; spin and the kept face are left as Pair
// makes them, for the caller to set.
NHullContact::Pair pairOf(const btConvexPolyhedron* a, const btConvexPolyhedron* b) {
    NHullContact::Pair pair;
    pair.hull[0] = a;
    pair.hull[1] = b;
    for (int s = 0; s < 2; ++s) {
        pair.tr[s].setIdentity();
        pair.velocity[s].setZero();
    }
    pair.dt = btScalar(1) / 60;
    pair.baseThreshold = btScalar(0.02);
    return pair;
}

TEST_F(HullContactTest, TheBoxPathMeetsAndClipsRandomBoxPairsAsTheGeneralPathDoes) {
    // A fixed seed repeats the same pairs on each run, so the number in a failure's trace finds
    // its pair again.
    std::mt19937 random(15);
    std::uniform_real_distribution<float> unit(-1, 1), size(0.2f, 2), gap(0.6f, 1.15f), chance(0, 1);
    std::normal_distribution<float> normal;
    auto rotation = [&] {
        // Four normal deviates, normalized, give a rotation with no favoured direction.
        btQuaternion q(normal(random), normal(random), normal(random), normal(random));
        return btMatrix3x3(q.normalized());
    };
    for (int n = 0; n < 3000; ++n) {
        const btVector3 edgesA(size(random), size(random), size(random));
        const btVector3 edgesB(size(random), size(random), size(random));
        NHullContact::Pair pair = pairOf(boxFaces(edgesA), boxFaces(edgesB));
        // Every tenth pair lies up to 100 from the origin on each axis instead of 5, where floats
        // are coarser.
        const btVector3 at = btVector3(unit(random), unit(random), unit(random)) * (n % 10 == 0 ? 100 : 5);
        // Some pairs resting flat on each other, the rest turned anyhow.
        const bool flat = n % 4 == 0;
        pair.tr[0].setBasis(flat ? btMatrix3x3::getIdentity() : rotation());
        pair.tr[0].setOrigin(at);
        btVector3 way(unit(random), unit(random), unit(random));
        if (flat) {
            btMatrix3x3 yaw;
            // Turned about y only, so the horizontal faces of both boxes stay parallel.
            yaw.setEulerZYX(0, unit(random) * 3, 0);
            pair.tr[1].setBasis(yaw);
            way.setValue(unit(random) * 0.3f, 1, unit(random) * 0.3f);
        } else {
            pair.tr[1].setBasis(rotation());
        }
        // The sum of the two boxes' bounding radii: turned pairs set further apart than this
        // cannot touch.
        const btScalar reach = (edgesA.length() + edgesB.length()) / 2;
        // For a flat pair reach cancels out, leaving the sum of the half heights times the gap:
        // heights 1 and 0.6 give 0.8, so a distance from 0.48 to 0.92.
        pair.tr[1].setOrigin(at + way.normalized() * reach * (flat ? (edgesA.y() + edgesB.y()) / 2 / reach * gap(random) : gap(random)));
        for (int s = 0; s < 2; ++s) {
            pair.velocity[s] = btVector3(unit(random), unit(random), unit(random)) * 3;
            pair.spin[s] = chance(random) * 4;
        }
        if (chance(random) < 0.5f) {
            pair.keptSide = n % 2;
            // Truncation gives faces 0 to 5, and never 6 even if the draw rounds up to 1.
            pair.keptFace = static_cast<int>(chance(random) * 5.99f);
        }
        expectSameContacts(pair, ("random pair " + std::to_string(n)).c_str());
        // A fatal assertion returns only from expectSameContacts, so the loop has to stop itself.
        if (HasFatalFailure()) return;
    }
    // Without these, the test could pass on a table that never reached one of the kinds.
    EXPECT_GT(kinds[NHullContact::Meeting::Apart], 0);
    EXPECT_GT(kinds[NHullContact::Meeting::Face], 0);
    EXPECT_GT(kinds[NHullContact::Meeting::Edges], 0);
}

TEST_F(HullContactTest, TheBoxPathMeetsStackedAndSideBySideBoxesAsTheGeneralPathDoes) {
    const btConvexPolyhedron* crate = boxFaces(btVector3(1, 1, 1));
    const btConvexPolyhedron* plank = boxFaces(btVector3(3, 0.2f, 0.5f));
    struct Case {
        const char* what;
        const btConvexPolyhedron* upper;
        btScalar yawDegrees;
        btVector3 offset;  // of the second box from the first
        int keptSide, keptFace;
    };
    // The crates' half edges add up to 1 and a crate's and the plank's half heights to 0.6, so
    // 0.999 and 0.599 overlap by 0.001, 1 and 0.6 just touch, and 1.001 leaves a gap of 0.001.
    const Case cases[] = {
        {"crate on crate", crate, 0, btVector3(0, 0.999f, 0), -1, -1},
        {"crate on crate, kept top", crate, 0, btVector3(0, 0.999f, 0), 0, 2},
        {"crate on crate, turned", crate, 30, btVector3(0.2f, 0.998f, -0.1f), -1, -1},
        {"crate on crate, turned 45 degrees", crate, 45, btVector3(0, 1.001f, 0), -1, -1},
        {"crate beside crate", crate, 0, btVector3(0.999f, 0, 0), -1, -1},
        {"crate beside crate, shifted", crate, 0, btVector3(1, 0.3f, 0.2f), -1, -1},
        {"plank across crate", plank, 90, btVector3(0, 0.599f, 0), -1, -1},
        {"plank across crate, kept", plank, 10, btVector3(0.4f, 0.6f, 0), 1, 3},
        {"crate under plank", plank, 0, btVector3(0, -0.6f, 0), -1, -1},
    };
    for (const Case& c : cases) {
        for (const btScalar height : {btScalar(0), btScalar(40)}) {
            NHullContact::Pair pair = pairOf(crate, c.upper);
            // Away from the origin, floats near 150 are about 0.000015 apart, still fine enough to
            // keep the 0.001 overlaps.
            pair.tr[0].setOrigin(btVector3(-150, height, 20));
            btMatrix3x3 yaw;
            yaw.setEulerZYX(0, c.yawDegrees * SIMD_RADS_PER_DEG, 0);
            pair.tr[1].setBasis(yaw);
            pair.tr[1].setOrigin(pair.tr[0].getOrigin() + c.offset);
            pair.velocity[1].setValue(0, -0.5f, 0);
            pair.keptSide = c.keptSide;
            pair.keptFace = c.keptFace;
            expectSameContacts(pair, c.what);
        }
    }
}

}  // namespace
