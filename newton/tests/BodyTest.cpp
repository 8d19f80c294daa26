/*
 * Drives rigid bodies through the public C calls and checks mass, placement, impulses, sleep,
 * damping, shape swaps and rejected input. Each test builds its bodies in the fixture's world,
 * changes them through setters, usually steps with NewtonUpdate, then reads the state back. Where
 * the public getters hide something, such as clamped inertia or the centre of mass frame, the
 * handle is cast to NBody and the Bullet body behind it is inspected. Gravity acts only on bodies
 * that were given gravityForce as their callback, so the others stay where they are or coast. The
 * order of calls matters, since some setters act at once and others show only after an update.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "NBody.h"
#include "TestWorld.h"

namespace {

using BodyTest = WorldTest;

// Compares all 16 elements, so the rotation rows, the translation in 12 to 14 and the constant
// last column are covered. A tolerance of 0 demands exact equality.
void expectMatrixNear(const Mat& a, const Mat& b, float tol = 1e-5f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tol) << "element " << i;
}

// Reads the mass back from the body, so one callback serves bodies of different mass: mass 1 gets
// -9.81 along y, and a body set to mass 0 gets no force.
void gravityForce(const NewtonBody* body, float, int) {
    float m, x, y, z;
    NewtonBodyGetMassMatrix(body, &m, &x, &y, &z);
    const float f[3] = {0, -9.81f * m, 0};
    NewtonBodySetForce(body, f);
}

// The matrix is set once before and once after the offset. Both readings must give the body
// origin, although Bullet itself stores the centre of mass.
TEST_F(BodyTest, TheCentreOfMassNeverMovesTheBodyOrigin) {
    NewtonBody* b = dynamicBox(1, 0, 0, 0);
    const Mat m = rotatedZ(30, 1, 2, 3);
    NewtonBodySetMatrix(b, m.data());
    const float com[3] = {0.25f, -0.5f, 0.1f};
    NewtonBodySetCentreOfMass(b, com);
    expectMatrixNear(matrixOf(b), m);
    const Mat m2 = rotatedZ(-70, -4, 1, 0.5f);
    NewtonBodySetMatrix(b, m2.data());
    const Mat got = matrixOf(b);
    expectMatrixNear(got, m2);
    EXPECT_EQ(got[3], 0);
    EXPECT_EQ(got[7], 0);
    EXPECT_EQ(got[11], 0);
    EXPECT_EQ(got[15], 1);

    // Bullet's frame is the centre of mass: the origin plus the turned offset.
    const btVector3 c = static_cast<newton::NBody*>(b)->rigid()->getCenterOfMassPosition();
    // The axes are the rows of the matrix: elements 0 to 2 are x, 4 to 6 are y, 8 to 10 are z. The
    // offset is therefore a sum of rows weighted by com. The turn is about z, so the z offset
    // below is added as it is.
    const float cx = m2[12] + com[0] * m2[0] + com[1] * m2[4] + com[2] * m2[8];
    const float cy = m2[13] + com[0] * m2[1] + com[1] * m2[5] + com[2] * m2[9];
    EXPECT_NEAR(c.x(), cx, 1e-5f);
    EXPECT_NEAR(c.y(), cy, 1e-5f);
    EXPECT_NEAR(c.z(), m2[14] + com[2], 1e-5f);

    // The shape stays on the body origin: the box still spans +-0.5 around it.
    std::vector<const NewtonBody*> found;
    auto collect = [](const NewtonBody* body, void* u) {
        static_cast<std::vector<const NewtonBody*>*>(u)->push_back(body);
    };
    // A 0.1 wide probe around the new origin (-4, 1, 0.5).
    const float lo[3] = {-4.05f, 0.95f, 0.45f}, hi[3] = {-3.95f, 1.05f, 0.55f};
    NewtonWorldForEachBodyInAABBDo(world, lo, hi, collect, &found);
    EXPECT_EQ(found.size(), 1u);

    // Spinning turns the body about its centre of mass, which stays put.
    const float w[3] = {0, 0, 2 * 3.14159265f};
    // Clears the rotation, so the centre of mass lies at com itself in world space. Half a turn
    // about it, 2 pi rad/s for 0.5 s, carries the origin from 0 to twice com, here (0.5, -1) in x
    // and y.
    const Mat square = translated(0, 0, 0);
    NewtonBodySetMatrix(b, square.data());
    NewtonBodySetOmega(b, w);
    NewtonUpdate(world, 0.5f);  // half a turn
    const Mat after = matrixOf(b);
    EXPECT_NEAR(after[12], 2 * com[0], 2e-2f);
    EXPECT_NEAR(after[13], 2 * com[1], 2e-2f);
}

// A mass of 0.0009 makes the body static and reads back as all zeros, while 0.001 is still
// dynamic. Negative values come back as their magnitudes, and inertia given with zero mass is
// dropped.
TEST_F(BodyTest, MassIsReadBackAsGivenAndClampedOnlyInTheDynamics) {
    struct Case {
        float in[4];
        float out[4];
        bool dynamic;
    } cases[] = {
        {{2, 0, 0, 0}, {2, 0, 0, 0}, true},
        {{0.0009f, 1, 1, 1}, {0, 0, 0, 0}, false},
        {{0.001f, 1, 1, 1}, {0.001f, 1, 1, 1}, true},
        {{-3, -1, -2, -3}, {3, 1, 2, 3}, true},
        {{0, 5, 5, 5}, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mass " << c.in[0]);
        NewtonBody* b = dynamicBox(1, 0, 0, 0);
        NewtonBodySetMassMatrix(b, c.in[0], c.in[1], c.in[2], c.in[3]);
        float out[4];
        NewtonBodyGetMassMatrix(b, &out[0], &out[1], &out[2], &out[3]);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], c.out[i]);
        const btRigidBody* r = static_cast<newton::NBody*>(b)->rigid();
        EXPECT_EQ(r->isStaticObject(), !c.dynamic);
        NewtonDestroyBody(world, b);
    }
    // Mass 2 with inertia 0 and 1000 moves with inertia 0.002 and 200.
    NewtonBody* b = dynamicBox(1, 0, 0, 0);
    // The third inertia, 1, lies between the two limits and passes unchanged, so its inverse is 1.
    NewtonBodySetMassMatrix(b, 2, 0, 1000, 1);
    const btVector3 inv = static_cast<newton::NBody*>(b)->rigid()->getInvInertiaDiagLocal();
    EXPECT_FLOAT_EQ(inv.x(), 1 / 0.002f);
    EXPECT_FLOAT_EQ(inv.y(), 1 / 200.0f);
    EXPECT_FLOAT_EQ(inv.z(), 1.0f);
}

TEST_F(BodyTest, StaticAndDynamicSwitchBothWays) {
    NewtonBody* floor = floorBox();
    NewtonBody* b = dynamicBox(1, 0, 3, 0);
    NewtonBodySetForceAndTorqueCallback(b, gravityForce);
    // The callback stays attached while the body is static, so giving it mass again below is
    // enough to make it fall.
    NewtonBodySetMassMatrix(b, 0, 0, 0, 0);
    for (int i = 0; i < 10; ++i) NewtonUpdate(world, 1.0f / 60);
    EXPECT_FLOAT_EQ(matrixOf(b)[13], 3) << "static bodies do not fall";
    NewtonBodySetMassMatrix(b, 1, 0.1f, 0.1f, 0.1f);
    // Two seconds of steps. The 2.5 m drop takes about 0.71 s, or 43 steps, which leaves time to
    // settle at half the box's height.
    for (int i = 0; i < 120; ++i) NewtonUpdate(world, 1.0f / 60);
    EXPECT_NEAR(matrixOf(b)[13], 0.5f, 0.05f) << "falls onto the floor and rests there";
    // A static floor made dynamic and back keeps colliding as a static body.
    NewtonBodySetMassMatrix(floor, 100, 1, 1, 1);
    // No update runs between the two switches, so the floor has no chance to move while it is
    // dynamic. What is checked is that contacts still work afterwards.
    NewtonBodySetMassMatrix(floor, 0, 0, 0, 0);
    for (int i = 0; i < 30; ++i) NewtonUpdate(world, 1.0f / 60);
    EXPECT_NEAR(matrixOf(b)[13], 0.5f, 0.05f);
    EXPECT_FLOAT_EQ(matrixOf(floor)[13], 0);
}

// The change asked for is that of the struck point, not of the whole body. For the off-centre hit,
// v + w x r gives 0.4 + 1.2 * 0.5 = 1 along z, as requested. Inertia in proportion to mass, m / 6
// here, makes the split 1 / (1 + 0.25 * 6) = 0.4, so masses 1 and 10 give the same result. A hit
// at the centre causes no spin.
TEST_F(BodyTest, AddImpulseGivesThePointAVelocityChange) {
    struct Case {
        float mass;
        float at[3];
        float v[3];
        float w[3];
    } cases[] = {
        {1, {0.5f, 0, 0}, {0, 0, 0.4f}, {0, -1.2f, 0}},
        {10, {0.5f, 0, 0}, {0, 0, 0.4f}, {0, -1.2f, 0}},
        {1, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mass " << c.mass << " at x " << c.at[0]);
        NewtonBody* b = dynamicBox(c.mass, 0, 0, 0);
        const float dv[3] = {0, 0, 1};
        NewtonBodyAddImpulse(b, dv, c.at);
        float v[3], w[3];
        NewtonBodyGetVelocity(b, v);
        NewtonBodyGetOmega(b, w);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(v[i], c.v[i], 1e-5f);
            EXPECT_NEAR(w[i], c.w[i], 1e-5f);
        }
        NewtonDestroyBody(world, b);
    }
}

TEST_F(BodyTest, AddImpulseLeavesStaticBodiesAndWakesSleepingOnes) {
    NewtonBody* floor = floorBox();
    const float dv[3] = {0, 5, 0}, at[3] = {0, 0, 0};
    NewtonBodyAddImpulse(floor, dv, at);
    float v[3];
    NewtonBodyGetVelocity(floor, v);
    EXPECT_EQ(v[1], 0);

    // Without a force callback the box hangs still in the air, and two updates are enough to put
    // it to sleep.
    NewtonBody* b = dynamicBox(1, 0, 5, 0);
    NewtonUpdate(world, 1.0f / 60);
    NewtonUpdate(world, 1.0f / 60);
    ASSERT_EQ(NewtonBodyGetSleepState(b), 1);
    const float zero[3] = {0, 0, 0}, pos[3] = {0, 5, 0};
    NewtonBodyAddImpulse(b, zero, pos);
    EXPECT_EQ(NewtonBodyGetSleepState(b), 0) << "a zero change only wakes, at once";
    // Freezing also puts the body to sleep, so the impulse has to clear both states.
    NewtonBodySetFreezeState(b, 1);
    NewtonBodyAddImpulse(b, zero, pos);
    EXPECT_EQ(NewtonBodyGetFreezeState(b), 0);
    EXPECT_EQ(NewtonBodyGetSleepState(b), 0);
}

TEST_F(BodyTest, SleepAndFreezeStates) {
    NewtonBody* floor = floorBox();
    NewtonBody* resting = dynamicBox(1, 10, 5, 0);
    NewtonBody* moving = dynamicBox(1, -10, 5, 0);
    const float slide[3] = {0.5f, 0, 0};
    NewtonBodySetVelocity(moving, slide);
    NewtonBody* dropped = dynamicBox(1, 0, 2, 0);  // 1.5 m above the floor
    NewtonBodySetForceAndTorqueCallback(dropped, gravityForce);
    // Nothing reports sleep before the first update, not even the static floor.
    for (NewtonBody* b : {floor, resting, moving, dropped}) {
        EXPECT_EQ(NewtonBodyGetSleepState(b), 0);
        EXPECT_EQ(NewtonBodyGetFreezeState(b), 0);
    }
    NewtonUpdate(world, 1.0f / 60);
    EXPECT_EQ(NewtonBodyGetSleepState(floor), 1);
    EXPECT_EQ(NewtonBodyGetSleepState(resting), 0);
    NewtonUpdate(world, 1.0f / 60);
    EXPECT_EQ(NewtonBodyGetSleepState(resting), 1) << "at rest: asleep from the second step";
    int sleptAt = 0;
    // Counting starts at 3 because two updates have already run. The sliding box must stay awake
    // through every step, while the first step at which the dropped one sleeps is recorded.
    for (int step = 3; step <= 400; ++step) {
        NewtonUpdate(world, 1.0f / 60);
        EXPECT_EQ(NewtonBodyGetSleepState(moving), 0);
        if (!sleptAt && NewtonBodyGetSleepState(dropped)) sleptAt = step;
    }
    // Falling 1.5 m takes about 0.55 s, or 33 steps, so sleep by step 36 would mean the box dozed
    // off in the air or just on landing.
    EXPECT_GT(sleptAt, 36) << "not before it reaches the floor";
    EXPECT_LT(sleptAt, 300);
    EXPECT_NEAR(matrixOf(dropped)[13], 0.5f, 0.02f);

    // A velocity set on a sleeping body takes effect at the next update.
    const float up[3] = {0, 1, 0};
    // Unlike NewtonBodyAddImpulse, setting a velocity leaves the sleep state alone until the next
    // update.
    NewtonBodySetVelocity(resting, up);
    EXPECT_EQ(NewtonBodyGetSleepState(resting), 1);
    NewtonUpdate(world, 1.0f / 60);
    EXPECT_EQ(NewtonBodyGetSleepState(resting), 0);
    EXPECT_GT(matrixOf(resting)[13], 5);

    NewtonBodySetFreezeState(moving, 1);
    EXPECT_EQ(NewtonBodyGetFreezeState(moving), 1);
    EXPECT_EQ(NewtonBodyGetSleepState(moving), 1);
    const float x = matrixOf(moving)[12];
    NewtonUpdate(world, 1.0f / 60);
    // Exact equality is intended: a frozen body is not moved at all, even though it was sliding
    // when it was frozen.
    EXPECT_EQ(matrixOf(moving)[12], x);
    EXPECT_EQ(NewtonBodyGetFreezeState(moving), 1);
    NewtonBodySetFreezeState(moving, 0);
    EXPECT_EQ(NewtonBodyGetFreezeState(moving), 0);
    EXPECT_EQ(NewtonBodyGetSleepState(moving), 0);
    NewtonBodySetFreezeState(floor, 1);
    EXPECT_EQ(NewtonBodyGetFreezeState(floor), 0) << "only dynamic bodies freeze";
}

// Each sub-step multiplies the velocity by 1 - 0.02 * damping, with the damping limited to 0 to 1.
// So 5 acts as 1 and gives 0.98, and -1 acts as 0 and gives 1. Two sub-steps square the factor:
// damping 0.5 leaves 0.99 * 0.99 = 0.9801.
TEST_F(BodyTest, DampingTakesAFixedShareEverySubStep) {
    NewtonBody* b = dynamicBox(1, 0, 0, 0);
    const float v0[3] = {1, 0, 0};
    const float w0[3] = {0, 0, 1};
    struct Case {
        float linear;
        float angular;
        float factorV;
        float factorW;
    } cases[] = {
        {0.1045f, 0.1045f, 1 - 0.02f * 0.1045f, 1 - 0.02f * 0.1045f},
        {5, -1, 0.98f, 1},
        {0.5f, 1, 0.99f, 0.98f},
    };
    // The same body serves all cases, so both velocities are set back to 1 before each update.
    for (const Case& c : cases) {
        NewtonBodySetLinearDamping(b, c.linear);
        const float ang[3] = {c.angular, c.angular, c.angular};
        NewtonBodySetAngularDamping(b, ang);
        NewtonBodySetVelocity(b, v0);
        NewtonBodySetOmega(b, w0);
        NewtonUpdate(world, 1.0f / 30);  // two sub-steps
        float v[3], w[3];
        NewtonBodyGetVelocity(b, v);
        NewtonBodyGetOmega(b, w);
        EXPECT_NEAR(v[0], c.factorV * c.factorV, 1e-5f);
        EXPECT_NEAR(w[2], c.factorW * c.factorW, 1e-5f);
    }
    // A new body has Newton's default damping.
    NewtonCollision* box = NewtonCreateBox(world, 1, 1, 1, 0, nullptr);
    // Placed 5 m away so that it does not touch the first box, which has drifted only slightly
    // from the origin.
    const Mat m = translated(5, 0, 0);
    NewtonBody* fresh = NewtonCreateBody(world, box, m.data());
    NewtonReleaseCollision(world, box);
    NewtonBodySetMassMatrix(fresh, 1, 1, 1, 1);
    NewtonBodySetVelocity(fresh, v0);
    NewtonUpdate(world, 1.0f / 60);
    float v[3];
    NewtonBodyGetVelocity(fresh, v);
    // The expected loss is just 0.00209, hence the tighter tolerance.
    EXPECT_NEAR(v[0], 1 - 0.02f * 0.1045f, 1e-6f);
}

// The ball is released right after the swap, so from then on the body's own reference keeps it
// alive. The old pointer is only compared, not used, as the swap may have freed it.
TEST_F(BodyTest, SetCollisionSwapsTheShapeAndItsReference) {
    NewtonBody* b = dynamicBox(1, 0, 0, 0);
    NewtonCollision* old = NewtonBodyGetCollision(b);
    NewtonCollision* ball = NewtonCreateSphere(world, 2, 2, 2, 0, nullptr);
    NewtonBodySetCollision(b, ball);
    NewtonReleaseCollision(world, ball);
    EXPECT_EQ(NewtonBodyGetCollision(b), ball);
    EXPECT_NE(old, ball);
    std::vector<const NewtonBody*> found;
    auto collect = [](const NewtonBody* body, void* u) {
        static_cast<std::vector<const NewtonBody*>*>(u)->push_back(body);
    };
    // The probe spans 1.8 to 1.9 along x, beyond the old box's 0.5 but within the ball's radius of
    // 2.
    const float lo[3] = {1.8f, -0.1f, -0.1f}, hi[3] = {1.9f, 0.1f, 0.1f};
    NewtonWorldForEachBodyInAABBDo(world, lo, hi, collect, &found);
    EXPECT_EQ(found.size(), 1u) << "the body's box is the ball's";
    NewtonBodySetContinuousCollisionMode(b, 1);
    // Bullet does continuous collision only for a motion threshold above zero, so the mode is
    // visible there.
    EXPECT_GT(static_cast<newton::NBody*>(b)->rigid()->getCcdMotionThreshold(), 0);
    NewtonBodySetContinuousCollisionMode(b, 0);
    EXPECT_EQ(static_cast<newton::NBody*>(b)->rigid()->getCcdMotionThreshold(), 0);
    int marker = 0;
    NewtonBodySetUserData(b, &marker);
    EXPECT_EQ(NewtonBodyGetUserData(b), &marker);
    NewtonBodySetMaterialGroupID(b, 3);
    EXPECT_EQ(static_cast<newton::NBody*>(b)->materialGroup, 3);
}

// Each setter must drop the whole call when any part is not finite. The update afterwards would
// spread a NaN that had slipped into the state, and the zero tolerance would expose it.
TEST_F(BodyTest, NonFiniteInputLeavesTheBodyAsItWas) {
    NewtonBody* b = dynamicBox(1, 1, 2, 3);
    const Mat before = matrixOf(b);
    Mat bad = translated(0, 0, 0);
    bad[5] = NAN;
    NewtonBodySetMatrix(b, bad.data());
    const float nan3[3] = {NAN, 0, 0};
    NewtonBodySetVelocity(b, nan3);
    NewtonBodySetOmega(b, nan3);
    NewtonBodySetCentreOfMass(b, nan3);
    NewtonBodySetMassMatrix(b, NAN, 1, 1, 1);
    NewtonBodyAddImpulse(b, nan3, nan3);
    NewtonUpdate(world, 1.0f / 60);
    expectMatrixNear(matrixOf(b), before, 0);
    float v[3], w[3], m[4];
    NewtonBodyGetVelocity(b, v);
    NewtonBodyGetOmega(b, w);
    NewtonBodyGetMassMatrix(b, &m[0], &m[1], &m[2], &m[3]);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(m[0], 1);
    EXPECT_EQ(NewtonCreateBody(world, nullptr, before.data()), nullptr);
    NewtonCollision* box = NewtonCreateBox(world, 1, 1, 1, 0, nullptr);
    // Creation refuses a bad matrix by returning null, whereas NewtonBodySetMatrix keeps the old
    // placement.
    EXPECT_EQ(NewtonCreateBody(world, box, bad.data()), nullptr);
    NewtonReleaseCollision(world, box);

    // A skewed rotation is replaced by a rotation, so the body stays rigid.
    Mat skewed = identity();
    // The y row becomes (0.5, 1, 0), of length 1.118, so a matrix stored as given would fail the
    // unit length check below.
    skewed[4] = 0.5f;  // y axis leans towards x
    NewtonBodySetMatrix(b, skewed.data());
    const Mat r = matrixOf(b);
    for (int i = 0; i < 3; ++i) {
        const float len = std::sqrt(r[4 * i] * r[4 * i] + r[4 * i + 1] * r[4 * i + 1] + r[4 * i + 2] * r[4 * i + 2]);
        EXPECT_NEAR(len, 1, 1e-5f);
    }
}

}  // namespace
