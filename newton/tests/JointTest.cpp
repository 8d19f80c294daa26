#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "NBody.h"
#include "NJoint.h"
#include "NWorld.h"
#include "TestWorld.h"

namespace {

class JointTest : public WorldTest {
protected:
    int constraints() const { return newton::NWorld::from(world)->dynamics()->getNumConstraints(); }
};

void gravityForce(const NewtonBody* body, float, int) {
    float m, x, y, z;
    NewtonBodyGetMassMatrix(body, &m, &x, &y, &z);
    const float f[3] = {0, -9.81f * m, 0};
    NewtonBodySetForce(body, f);
}

btVector3 originOf(const NewtonBody* b) {
    Mat m{};
    NewtonBodyGetMatrix(b, m.data());
    return btVector3(m[12], m[13], m[14]);
}

// The child's point that was at the pivot, where the child's pose puts it now.
btVector3 childPoint(const NewtonBody* b, const btVector3& local) {
    Mat m{};
    NewtonBodyGetMatrix(b, m.data());
    btTransform t;
    t.setFromOpenGLMatrix(m.data());
    return t * local;
}

TEST_F(JointTest, ABallHoldsItsChildAtThePivotToTheWorldAndToAParent) {
    struct Case {
        const char* name;
        bool toParent;
        bool comBefore;  // centre of mass moved before the joint is made (else after)
    };
    const Case cases[] = {{"world", false, true}, {"parent", true, true}, {"parent, com after", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewtonBody* parent = c.toParent ? dynamicBox(0, 0, 3, 0) : nullptr;  // mass 0: static
        NewtonBody* child = dynamicBox(1, 1, 2, 0);
        NewtonBodySetForceAndTorqueCallback(child, gravityForce);
        const float com[3] = {0.2f, -0.1f, 0};
        if (c.comBefore) NewtonBodySetCentreOfMass(child, com);
        const float pivot[3] = {0, 3, 0};
        NewtonJoint* j = NewtonConstraintCreateBall(world, pivot, child, parent);
        ASSERT_NE(j, nullptr);
        if (!c.comBefore) NewtonBodySetCentreOfMass(child, com);
        EXPECT_EQ(NewtonJointGetBody0(j), child);
        EXPECT_EQ(NewtonJointGetBody1(j), parent);
        const btVector3 local(-1, 1, 0);  // the pivot in the child's frame
        const btVector3 start = originOf(child);
        float worst = 0;
        for (int i = 0; i < 120; ++i) {
            NewtonUpdate(world, 1.0f / 60);
            worst = std::max(worst, (childPoint(child, local) - btVector3(0, 3, 0)).length());
        }
        // It swings down about the pivot without falling away.
        EXPECT_LT(worst, 0.05f);
        EXPECT_GT((originOf(child) - start).length(), 0.3f);
        EXPECT_NEAR((originOf(child) - btVector3(0, 3, 0)).length(), std::sqrt(2.0f), 0.05f);
        NewtonDestroyAllBodies(world);
    }
}

TEST_F(JointTest, ConeAndTwistLimitsHoldTheChildAndZeroLeavesItFree) {
    struct Case {
        float cone, twist;
        btVector3 omega;  // the child's starting spin, in the world
        float maxSwing, maxTwist;
        float minSwing, minTwist;  // what it must reach at least
    };
    // A limit may be passed by about one sub-step of motion before it pushes back (8 rad/s: 0.13 rad).
    const Case cases[] = {
        {0.3f, 0, {0, 0, 6}, 0.3f + 0.08f, 10, 0, 0},   // swings 6 rad/s sideways, held by the cone
        {0, 0, {0, 0, 6}, 10, 10, 0.6f, 0},             // no cone: it swings far
        {0, 0.4f, {0, 8, 0}, 10, 0.4f + 0.15f, 0, 0},   // spins about the pin, held by the twist limit
        {0, 0, {0, 8, 0}, 10, 10, 0, 1.0f},             // free twist: it turns on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cone " << c.cone << " twist " << c.twist);
        NewtonBody* child = dynamicBox(1, 0, 2, 0);
        const float pivot[3] = {0, 3, 0};
        NewtonJoint* j = NewtonConstraintCreateBall(world, pivot, child, nullptr);
        ASSERT_NE(j, nullptr);
        const float pin[3] = {0, -2, 0};  // not unit: the joint takes the direction
        NewtonBallSetConeLimits(j, pin, c.cone, c.twist);
        const float w[3] = {c.omega.x(), c.omega.y(), c.omega.z()};
        NewtonBodySetOmega(child, w);
        float swing = 0, twist = 0;
        for (int i = 0; i < 90; ++i) {
            NewtonUpdate(world, 1.0f / 60);
            Mat m{};
            NewtonBodyGetMatrix(child, m.data());
            // Rows are the body's axes: row 1 (y) starts along the pin's opposite, row 0 (x) turns with the twist.
            const btVector3 down(-m[4], -m[5], -m[6]);
            swing = std::max(swing, std::acos(std::min(1.0f, std::max(-1.0f, down.dot(btVector3(0, -1, 0))))));
            twist = std::max(twist, std::fabs(std::atan2(-m[2], m[0])));
        }
        EXPECT_LE(swing, c.maxSwing);
        EXPECT_LE(twist, c.maxTwist);
        EXPECT_GE(swing, c.minSwing);
        EXPECT_GE(twist, c.minTwist);
        NewtonDestroyAllBodies(world);
    }
}

TEST_F(JointTest, AChainLyingUnderALoadHoldsItsPivots) {
    // Five 0.2 m cubes of 5 kg in a row on the floor, each jointed to the next at the middle of their shared
    // face, and a 0.4 m cube of 120 kg set down across the middle three: the joints carry the load between
    // the floor and the weight, and must still hold their pivots.
    floorBox();
    const int kLinks = 5;
    const float edge = 0.2f;
    NewtonBody* links[kLinks];
    for (int i = 0; i < kLinks; ++i) {
        links[i] = dynamicBox(5, edge * static_cast<float>(i), edge / 2, 0, edge);
        NewtonBodySetForceAndTorqueCallback(links[i], gravityForce);
    }
    std::vector<btVector3> pivots;
    for (int i = 1; i < kLinks; ++i) {
        const float pivot[3] = {edge * (static_cast<float>(i) - 0.5f), edge / 2, 0};
        NewtonJoint* j = NewtonConstraintCreateBall(world, pivot, links[i], links[i - 1]);
        ASSERT_NE(j, nullptr);
        const float pin[3] = {1, 0, 0};
        NewtonBallSetConeLimits(j, pin, 0.5f, 0.3f);
        pivots.push_back(btVector3(-edge / 2, 0, 0));  // in the child's frame
    }
    NewtonBody* weight = dynamicBox(120, edge * 2, edge + 0.2f + 0.01f, 0.05f, 0.4f);
    NewtonBodySetForceAndTorqueCallback(weight, gravityForce);
    float worst = 0;
    for (int frame = 0; frame < 240; ++frame) {
        NewtonUpdate(world, 1.0f / 60);
        if (frame < 120) continue;  // landed and settled
        for (int i = 1; i < kLinks; ++i) {
            const btVector3 onChild = childPoint(links[i], pivots[static_cast<size_t>(i - 1)]);
            const btVector3 onParent = childPoint(links[i - 1], btVector3(edge / 2, 0, 0));
            worst = std::max(worst, (onChild - onParent).length());
        }
    }
    EXPECT_LT(worst, 0.00005f);  // a twentieth of a millimetre
}

TEST_F(JointTest, CollisionBetweenTheJoinedBodiesIsOffUntilSwitchedOn) {
    NewtonBody* parent = dynamicBox(1, 0, 0, 0);
    NewtonBody* child = dynamicBox(1, 0.5f, 0, 0);  // overlaps the parent by half
    const float pivot[3] = {0.25f, 0, 0};
    NewtonJoint* j = NewtonConstraintCreateBall(world, pivot, child, parent);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(NewtonJointGetCollisionState(j), 0);
    btRigidBody* a = static_cast<newton::NBody*>(child)->rigid();
    btRigidBody* b = static_cast<newton::NBody*>(parent)->rigid();
    EXPECT_FALSE(a->checkCollideWith(b));
    // Overlapping but not colliding: nothing pushes them apart.
    for (int i = 0; i < 30; ++i) NewtonUpdate(world, 1.0f / 60);
    EXPECT_NEAR((originOf(child) - originOf(parent)).length(), 0.5f, 0.02f);

    NewtonJointSetCollisionState(j, 1);
    EXPECT_EQ(NewtonJointGetCollisionState(j), 1);
    EXPECT_TRUE(a->checkCollideWith(b));
    NewtonJointSetCollisionState(j, 0);
    EXPECT_FALSE(a->checkCollideWith(b));
    EXPECT_EQ(NewtonJointGetCollisionState(j), 0);
}

TEST_F(JointTest, StiffnessStartsAt09AndIsClampedToZeroOne) {
    NewtonBody* child = dynamicBox(1, 0, 0, 0);
    const float pivot[3] = {0, 1, 0};
    NewtonJoint* j = NewtonConstraintCreateBall(world, pivot, child, nullptr);
    ASSERT_NE(j, nullptr);
    EXPECT_FLOAT_EQ(NewtonJointGetStiffness(j), 0.9f);
    const struct {
        float given, read;
    } cases[] = {{0.8f, 0.8f}, {2, 1}, {-1, 0}, {NAN, 0}, {0.5f, 0.5f}, {INFINITY, 0.5f}};
    for (const auto& c : cases) {
        NewtonJointSetStiffness(j, c.given);
        EXPECT_FLOAT_EQ(NewtonJointGetStiffness(j), c.read) << c.given;
        // It sets the share of the pivot's drift the constraint corrects each sub-step.
        EXPECT_FLOAT_EQ(newton::NJoint::from(j)->constraint()->getParam(BT_CONSTRAINT_ERP, 0),
                        c.read * newton::kJointErpAtFullStiffness);
    }
}

TEST_F(JointTest, ABallIsRefusedWithoutAChildOnOneBodyTwiceOrAtABadPivot) {
    NewtonBody* a = dynamicBox(1, 0, 0, 0);
    NewtonBody* b = dynamicBox(1, 1, 0, 0);
    const float pivot[3] = {0.5f, 0, 0};
    const float bad[3] = {NAN, 0, 0};
    EXPECT_EQ(NewtonConstraintCreateBall(world, pivot, nullptr, b), nullptr);
    EXPECT_EQ(NewtonConstraintCreateBall(world, pivot, a, a), nullptr);
    EXPECT_EQ(NewtonConstraintCreateBall(world, bad, a, b), nullptr);
    EXPECT_EQ(NewtonConstraintCreateBall(world, nullptr, a, b), nullptr);
    EXPECT_EQ(NewtonConstraintCreateBall(nullptr, pivot, a, b), nullptr);
    // Limits with a pin of no direction or angles that are not numbers change nothing.
    NewtonJoint* j = NewtonConstraintCreateBall(world, pivot, a, b);
    ASSERT_NE(j, nullptr);
    const float zero[3] = {0, 0, 0}, pin[3] = {1, 0, 0};
    NewtonBallSetConeLimits(j, zero, 0.5f, 0.5f);
    NewtonBallSetConeLimits(j, pin, NAN, 0.5f);
    EXPECT_EQ(newton::NJoint::from(j)->coneLimit(), 0);
    NewtonBallSetConeLimits(j, pin, 0.5f, 0.25f);
    EXPECT_FLOAT_EQ(newton::NJoint::from(j)->coneLimit(), 0.5f);
    EXPECT_FLOAT_EQ(newton::NJoint::from(j)->twistLimit(), 0.25f);
}

TEST_F(JointTest, JointsGoWithEitherOfTheirBodiesWithAllBodiesAndWithTheWorld) {
    const float pivot[3] = {0.5f, 0, 0};
    // Destroying the parent takes the joint: the child no longer lists it.
    NewtonBody* a = dynamicBox(1, 0, 0, 0);
    NewtonBody* b = dynamicBox(1, 1, 0, 0);
    ASSERT_NE(NewtonConstraintCreateBall(world, pivot, b, a), nullptr);
    NewtonDestroyBody(world, a);
    EXPECT_TRUE(static_cast<newton::NBody*>(b)->joints.empty());
    EXPECT_EQ(constraints(), 0);
    NewtonUpdate(world, 1.0f / 60);

    // Destroying the child, and a joint destroyed by itself first.
    NewtonBody* c = dynamicBox(1, 0, 0, 0);
    ASSERT_NE(NewtonConstraintCreateBall(world, pivot, c, b), nullptr);
    NewtonJoint* j = NewtonConstraintCreateBall(world, pivot, b, nullptr);
    ASSERT_NE(j, nullptr);
    NewtonDestroyJoint(world, j);
    EXPECT_EQ(static_cast<newton::NBody*>(b)->joints.size(), 1u);
    NewtonDestroyBody(world, c);
    EXPECT_TRUE(static_cast<newton::NBody*>(b)->joints.empty());

    // A chain under every body's destruction, then one left for the world's.
    for (int round = 0; round < 2; ++round) {
        NewtonBody* prev = nullptr;
        for (int i = 0; i < 4; ++i) {
            NewtonBody* link = dynamicBox(1, float(i), 0, 0);
            NewtonBodySetForceAndTorqueCallback(link, gravityForce);
            const float p[3] = {float(i) - 0.5f, 0, 0};
            ASSERT_NE(NewtonConstraintCreateBall(world, p, link, prev), nullptr);
            prev = link;
        }
        NewtonUpdate(world, 1.0f / 60);
        if (round == 0) {
            NewtonDestroyAllBodies(world);
            EXPECT_EQ(constraints(), 0);
        }
    }
}

NewtonWorld* g_world = nullptr;
NewtonBody* g_victim = nullptr;

void destroyVictim(const NewtonBody* body, float, int) {
    gravityForce(body, 0, 0);
    if (g_victim) NewtonDestroyBody(g_world, g_victim);
    g_victim = nullptr;
}

TEST_F(JointTest, AJointedBodyDestroyedInsideAnUpdateTakesItsJointAtTheEnd) {
    NewtonBody* a = dynamicBox(1, 0, 0, 0);
    NewtonBody* b = dynamicBox(1, 1, 0, 0);
    const float pivot[3] = {0.5f, 0, 0};
    NewtonJoint* j = NewtonConstraintCreateBall(world, pivot, b, a);
    ASSERT_NE(j, nullptr);
    NewtonBodySetForceAndTorqueCallback(a, destroyVictim);
    NewtonBodySetForceAndTorqueCallback(b, destroyVictim);
    g_world = world;
    g_victim = a;
    NewtonUpdate(world, 1.0f / 20);  // three sub-steps
    EXPECT_TRUE(static_cast<newton::NBody*>(b)->joints.empty());
    EXPECT_EQ(constraints(), 0);
    NewtonUpdate(world, 1.0f / 60);
}

}  // namespace
