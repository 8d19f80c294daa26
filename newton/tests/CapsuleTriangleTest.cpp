// A capsule or sphere against one triangle through the layer's dispatcher, beside Bullet's own algorithm
// for the same pair (closest points for a capsule, its sphere-triangle test for a sphere): the closest
// contact must be Bullet's, and a capsule lying along the face gets a second contact at its other end.
#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include <algorithm>
#include <vector>

#include "CapsuleTriangle.h"
#include "NDispatcher.h"

namespace {

constexpr btScalar kRadius = btScalar(0.1);
constexpr btScalar kHalf = btScalar(0.3);  // half the core's length, along the capsule's x axis
constexpr btScalar kThreshold = btScalar(0.02);

struct Contact {
    btVector3 normal, point;
    btScalar depth;
};

struct Case {
    const char* name;
    btVector3 centre;
    btVector3 axis;  // the core's direction
    int count;       // the layer's contacts; Bullet's closest points give one, or none
    bool level;      // the core is level with the feature it meets: Bullet's point may lie anywhere along it
    bool sphere = false;  // a sphere of the capsule's radius at the centre instead
};

// The triangle (0,0,0) (0,0,2) (2,0,0), its face up along y: the edge x = 0, the edge z = 0 and the
// hypotenuse x + z = 2.
const Case kCases[] = {
    {"lying along the face, one end lower", {0.6f, 0.095f, 0.6f}, {1, 0.0175f, 0}, 2, false},
    {"lying along the face under it", {0.6f, -0.095f, 0.6f}, {1, 0.0175f, 0.3f}, 2, false},
    {"lying along the face, both ends alike", {0.6f, 0.095f, 0.6f}, {1, 0, 1}, 2, true},
    {"lying across the hypotenuse, the lower end inside", {0.9f, 0.095f, 0.9f}, {-1, -0.0175f, -1}, 2, false},
    {"lying along the face, the other end beyond the threshold", {0.6f, 0.11f, 0.6f}, {1, 0.1f, 0}, 1, false},
    {"standing on its end", {0.7f, 0.39f, 0.5f}, {0, 1, 0}, 1, false},
    {"leaning at 45 degrees", {0.7f, 0.3f, 0.5f}, {1, 1, 0}, 1, false},
    {"standing beside an edge", {-0.095f, 0.1f, 0.8f}, {0, 1, 0}, 1, false},
    {"crossing an edge steeply", {-0.05f, 0.1f, 0.8f}, {0.3f, 1, 0}, 1, false},
    {"above a corner", {-0.05f, 0.35f, -0.05f}, {0, 1, 0}, 1, false},
    {"beyond the hypotenuse, along it", {1.06f, 0.02f, 1.06f}, {1, 0, -1}, 1, true},
    {"above the face out of reach", {0.6f, 0.2f, 0.6f}, {1, 0, 0}, 0, false},
    {"beside an edge out of reach", {-0.15f, 0, 0.8f}, {0, 1, 0}, 0, false},
    {"a sphere on the face", {0.7f, 0.09f, 0.5f}, {1, 0, 0}, 1, false, true},
    {"a sphere under the face", {0.7f, -0.095f, 0.5f}, {1, 0, 0}, 1, false, true},
    {"a sphere beside an edge", {-0.05f, 0.05f, 0.8f}, {1, 0, 0}, 1, false, true},
    {"a sphere above a corner", {-0.05f, 0.05f, -0.05f}, {1, 0, 0}, 1, false, true},
    {"a sphere beyond the hypotenuse", {1.06f, 0.02f, 1.06f}, {1, 0, 0}, 1, false, true},
    {"a sphere out of reach", {0.7f, 0.15f, 0.5f}, {1, 0, 0}, 0, false, true},
};

// The scene's frames: as the table gives it, and turned and moved off the axes.
btTransform frame(int k) {
    if (k == 0) return btTransform::getIdentity();
    return btTransform(btQuaternion(btVector3(1, 2, 3).normalized(), btScalar(0.7)), btVector3(5, -2, 3));
}

// The contacts that dispatcher's contact algorithm for the pair leaves in a fresh manifold.
std::vector<Contact> contacts(btCollisionDispatcher& dispatcher, const Case& c, const btTransform& f) {
    btCapsuleShapeX capsuleShape(kRadius, 2 * kHalf);
    btSphereShape sphereShape(kRadius);
    btConvexShape& capsule = c.sphere ? static_cast<btConvexShape&>(sphereShape) : capsuleShape;
    btTriangleShape triangle(f * btVector3(0, 0, 0), f * btVector3(0, 0, 2), f * btVector3(2, 0, 0));
    triangle.setMargin(0);  // as a tree's triangles have it
    btCollisionObject capsuleBody, triangleBody;
    capsuleBody.setCollisionShape(&capsule);
    triangleBody.setCollisionShape(&triangle);
    capsuleBody.setWorldTransform(f * btTransform(shortestArcQuat(btVector3(1, 0, 0), c.axis.normalized()), c.centre));
    btCollisionObjectWrapper w0(nullptr, &capsule, &capsuleBody, capsuleBody.getWorldTransform(), -1, -1);
    btCollisionObjectWrapper w1(nullptr, &triangle, &triangleBody, triangleBody.getWorldTransform(), -1, -1);
    btPersistentManifold* manifold = dispatcher.getNewManifold(&capsuleBody, &triangleBody);
    manifold->setContactBreakingThreshold(kThreshold);
    btCollisionAlgorithm* algorithm = dispatcher.findAlgorithm(&w0, &w1, manifold, BT_CONTACT_POINT_ALGORITHMS);
    btManifoldResult result(&w0, &w1);
    result.setPersistentManifold(manifold);
    algorithm->processCollision(&w0, &w1, btDispatcherInfo(), &result);
    std::vector<Contact> out;
    for (int i = 0; i < manifold->getNumContacts(); ++i) {
        const btManifoldPoint& p = manifold->getContactPoint(i);
        out.push_back({f.getBasis().transpose() * p.m_normalWorldOnB, f.inverse() * p.m_positionWorldOnB,
                       p.getDistance()});
    }
    std::sort(out.begin(), out.end(), [](const Contact& a, const Contact& b) { return a.depth < b.depth; });
    algorithm->~btCollisionAlgorithm();
    dispatcher.freeCollisionAlgorithm(algorithm);
    dispatcher.releaseManifold(manifold);
    return out;
}

TEST(CapsuleTriangleTest, MatchesBulletsClosestPointsAndLiesOnTwoPointsAlongTheFace) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher bullet(&config);
    newton::NDispatcher layer(&config);
    for (const Case& c : kCases) {
        for (int k = 0; k < 2; ++k) {
            SCOPED_TRACE(testing::Message() << c.name << (k ? ", turned" : ""));
            const std::vector<Contact> expected = contacts(bullet, c, frame(k));
            const std::vector<Contact> got = contacts(layer, c, frame(k));
            ASSERT_EQ(got.size(), static_cast<size_t>(c.count));
            ASSERT_EQ(expected.size(), c.count > 0 ? 1u : 0u);
            if (c.count == 0) continue;
            // The closest contact is Bullet's.
            EXPECT_GT(got[0].normal.dot(expected[0].normal), btScalar(0.9999));
            EXPECT_NEAR(got[0].depth, expected[0].depth, 2e-4);
            if (!c.level) {
                EXPECT_LT(got[0].point.distance(expected[0].point), 2e-3);
            } else if (got.size() == 2) {
                // Between the two ends.
                const btVector3 span = got[1].point - got[0].point;
                const btVector3 off = expected[0].point - got[0].point;
                const btScalar t = off.dot(span) / span.length2();
                EXPECT_GE(t, -1e-3);
                EXPECT_LE(t, 1 + 1e-3);
                EXPECT_LT((off - span * t).length(), 2e-3);
            }
            // A second contact lies on the face, under the core's other end, at that end's depth.
            for (size_t i = 1; i < got.size(); ++i) {
                EXPECT_GT(btFabs(got[i].normal.y()), btScalar(0.9999));
                EXPECT_NEAR(got[i].point.y(), 0, 1e-5);
                EXPECT_GE(got[i].point.x(), -1e-5);
                EXPECT_GE(got[i].point.z(), -1e-5);
                EXPECT_LE(got[i].point.x() + got[i].point.z(), 2 + 1e-5);
                EXPECT_GT(got[i].point.distance(got[0].point), 0.2);
                const btVector3 core = got[i].point + got[i].normal * (got[i].depth + kRadius);
                const btVector3 along = c.axis.normalized();
                const btVector3 off = core - c.centre;
                EXPECT_LT((off - along * off.dot(along)).length(), 1e-4);
                EXPECT_LE(btFabs(off.dot(along)), kHalf + 1e-4);
                EXPECT_LT(got[i].depth, kThreshold);
            }
        }
    }
}

// Edges shared with a neighbour in the triangle's plane: a capsule nearest one of them lies over the
// neighbour and gets nothing from this triangle; the triangle's other edges and its face still hold it.
TEST(CapsuleTriangleTest, GivesNoContactAtAnEdgeSharedWithANeighbourInItsPlane) {
    const btVector3 tri[3] = {{0, 0, 0}, {0, 0, 2}, {2, 0, 0}};  // edge 0: x = 0, edge 1: the hypotenuse, edge 2: z = 0
    struct Shared {
        const char* name;
        btVector3 a, b;
        unsigned flatEdges;
        int count;
    } cases[] = {
        {"beside edge 0, which is shared", {-0.095f, -0.2f, 0.8f}, {-0.095f, 0.4f, 0.8f}, 1, 0},
        {"beside edge 0, another one shared", {-0.095f, -0.2f, 0.8f}, {-0.095f, 0.4f, 0.8f}, 2, 1},
        {"above the corner of edges 0 and 2, one shared", {-0.05f, 0.05f, -0.05f}, {-0.05f, 0.65f, -0.05f}, 1, 1},
        {"above the corner of edges 0 and 2, both shared", {-0.05f, 0.05f, -0.05f}, {-0.05f, 0.65f, -0.05f}, 5, 0},
        {"lying over the face, every edge shared", {0.3f, 0.09f, 0.6f}, {0.9f, 0.09f, 0.6f}, 7, 2},
        {"lying across edge 0, every edge shared", {-0.3f, 0.09f, 0.6f}, {0.3f, 0.09f, 0.6f}, 7, 2},
    };
    for (const Shared& c : cases) {
        SCOPED_TRACE(c.name);
        newton::CapsuleTriangleContact out[2];
        const int n = newton::capsuleTriangleContacts(c.a, c.b, kRadius, tri, kThreshold, out, c.flatEdges);
        ASSERT_EQ(n, c.count);
        // Lying, it rests on the face at both ends of the part over this triangle.
        for (int i = 0; n == 2 && i < n; ++i) {
            EXPECT_GT(out[i].normal.y(), btScalar(0.9999));
            EXPECT_GE(out[i].point.x(), -1e-5);
        }
    }
}

}  // namespace
