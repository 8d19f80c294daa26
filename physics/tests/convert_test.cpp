// Expected values are the single-precision results of the operations as written (SSE floats,
// each product rounded to a float), given as literals that round-trip exactly.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "convert.h"
#include "physics_testhost.h"

namespace {

using Vec3 = std::array<float, 3>;

// Runs a conversion out of place: the input is a copy, so source and destination are separate
// arrays. The in-place call is made by the test itself.
Vec3 apply(void (*convert)(const float*, float*), Vec3 in)
{
    Vec3 out;
    convert(in.data(), out.data());
    return out;
}

struct VectorCase {
    const char* name;
    void (*convert)(const float*, float*);
    Vec3 in;
    Vec3 expected;
};

class VectorConversion : public ::testing::TestWithParam<VectorCase> {};

// Compares floats exactly, so a change in the order of the operations or in their rounding shows
// up here. The in-place half matters because these conversions exchange y and z: one that stored
// the new y before reading the old one would give the same value twice.
TEST_P(VectorConversion, GivesTheExactFloats)
{
    const VectorCase& c = GetParam();
    EXPECT_EQ(apply(c.convert, c.in), c.expected);
    // The conversions also work in place.
    Vec3 v = c.in;
    c.convert(v.data(), v.data());
    EXPECT_EQ(v, c.expected);
}

// Lengths are scaled by 0.0254 with y and z exchanged: 10, 20, 30 gives 10 * 0.0254, 30 * 0.0254,
// 20 * 0.0254. Angular velocities are also negated, while a direction is only exchanged. The
// inputs of the two Out rows are the results of the In rows, and their expected values fall
// slightly short of the starting numbers: a trip there and back is not exact.
INSTANTIATE_TEST_SUITE_P(
    Units, VectorConversion,
    ::testing::Values(
        VectorCase{"LengthIn", Physics_LengthToPhysics, {10, 20, 30}, {0.254000008f, 0.761999965f, 0.508000016f}},
        VectorCase{"LengthOut", Physics_LengthToHost, {0.254000008f, 0.761999965f, 0.508000016f},
                   {9.99997997f, 19.9999599f, 29.9999371f}},
        VectorCase{"OmegaIn", Physics_OmegaToPhysics, {1, 2, 3}, {-0.0253999997f, -0.0762000009f, -0.0507999994f}},
        VectorCase{"OmegaOut", Physics_OmegaToHost, {-0.0253999997f, -0.0762000009f, -0.0507999994f},
                   {0.999997973f, 1.99999595f, 2.99999404f}},
        VectorCase{"Direction", Physics_Swizzle, {0, 0, -1}, {0, -1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AngleConversion, UsesSinglePrecisionPi)
{
    struct Case {
        float in;
        float out;
    };
    for (Case c : {Case{0, 0}, Case{90, 1.57079637f}, Case{180, 3.14159274f}, Case{-45, -0.785398185f},
                   Case{1, 0.0174532924f}})
        EXPECT_EQ(Physics_DegreesToRadians(c.in), c.out) << c.in;
    // The rounding of pi to a float shows in the first value: one radian gives 57.2957764, one
    // float below the one nearest to the true 57.2957795.
    for (Case c : {Case{1, 57.2957764f}, Case{3.14159274f, 180}, Case{-0.5f, -28.6478882f}})
        EXPECT_EQ(Physics_RadiansToDegrees(c.in), c.out) << c.in;
}

// A matrix full of a marker value, to see what a routine leaves alone.
std::array<float, 16> marked()
{
    std::array<float, 16> m;
    // None of the values the tests expect to be written is -7, so a -7 left in the matrix marks an
    // element that was not touched.
    m.fill(-7.0f);
    return m;
}

// The matrix is sixteen floats in rows of four, with the translation in elements 12 to 14. Setting
// the translation must keep element 15 at 1, and setting the axes must keep the fourth column and
// the whole last row, so a caller can fill in the parts in either order.
TEST(Matrix, IdentityTranslationAndAxes)
{
    auto m = marked();
    Matrix_Identity(m.data());
    EXPECT_EQ(m, (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

    const float t[3] = {4, 5, 6};
    Matrix_SetTranslation(m.data(), t);
    float back[3];
    Matrix_GetTranslation(m.data(), back);
    EXPECT_EQ((Vec3{back[0], back[1], back[2]}), (Vec3{4, 5, 6}));
    EXPECT_EQ(m[15], 1.0f);

    const float r0[3] = {1, 2, 3}, r1[3] = {4, 5, 6}, r2[3] = {7, 8, 9};
    m = marked();
    // The setter returns the matrix it was given, so the call can be used as an argument.
    EXPECT_EQ(Matrix_SetAxes(m.data(), r0, r1, r2), m.data());
    EXPECT_EQ(m, (std::array<float, 16>{1, 2, 3, -7, 4, 5, 6, -7, 7, 8, 9, -7, -7, -7, -7, -7}));
    float a[3], b[3], c[3];
    Matrix_GetAxes(m.data(), a, b, c);
    EXPECT_EQ((Vec3{a[0], a[1], a[2]}), (Vec3{1, 2, 3}));
    EXPECT_EQ((Vec3{b[0], b[1], b[2]}), (Vec3{4, 5, 6}));
    EXPECT_EQ((Vec3{c[0], c[1], c[2]}), (Vec3{7, 8, 9}));
}

struct FromAnglesCase {
    Vec3 degrees;
    std::array<float, 9> rotation;  // rows 0 to 2, three elements each
};

class FromAngles : public ::testing::TestWithParam<FromAnglesCase> {};

// Only the nine rotation elements belong to this routine; a caller that needs a full transform
// must supply the fourth column and the translation. The matrix has a stride of four and the
// expected table one of three, hence the two index formulas.
TEST_P(FromAngles, WritesOnlyTheRotation)
{
    float radians[3];
    for (int i = 0; i < 3; ++i)
        radians[i] = Physics_DegreesToRadians(GetParam().degrees[i]);
    auto m = marked();
    Matrix_FromAngles(m.data(), radians);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(m[4 * r + c], GetParam().rotation[3 * r + c]) << "element " << r << "," << c;
    for (int i : {3, 7, 11, 12, 13, 14, 15})
        EXPECT_EQ(m[i], -7.0f) << "element " << i << " written";
}

// The cosine of 90 degrees is not zero here: the quarter turn rounded to a float lies just above
// the true one, which gives -4.37113883e-08. In the last row element 0,1 is -0.5, the negated sine
// of the first angle, 30 degrees.
INSTANTIATE_TEST_SUITE_P(
    Rotations, FromAngles,
    ::testing::Values(FromAnglesCase{{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
                      FromAnglesCase{{0, 90, 0}, {-4.37113883e-08f, 0, 1, 0, 1, 0, -1, 0, -4.37113883e-08f}},
                      FromAnglesCase{{30, 45, 60},
                                     {0.612372398f, -0.5f, 0.612372398f, 0.789149165f, 0.433012664f,
                                      -0.435595781f, -0.0473671257f, 0.75f, 0.659739614f}}));

// The first angle stays within 90 degrees either way and the others within 180, so each rotation
// has just one triple to come back as. The steepest, 85 degrees, has a sine of about 0.9962 and so
// stays in the general branch. The comparison allows a tolerance because the sines and arc
// functions each round.
TEST(ToAngles, InvertsFromAnglesAwayFromThePoles)
{
    for (Vec3 degrees : {Vec3{0, 0, 0}, Vec3{30, 45, 60}, Vec3{-60, 170, -120}, Vec3{85, -90, 179},
                         Vec3{-3, 179.5f, 10}}) {
        float radians[3], back[3];
        for (int i = 0; i < 3; ++i)
            radians[i] = Physics_DegreesToRadians(degrees[i]);
        auto m = marked();
        Matrix_FromAngles(m.data(), radians);
        Matrix_ToAngles(m.data(), back);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i], radians[i], 4e-6f) << degrees[0] << "," << degrees[1] << "," << degrees[2];
    }
}

// The limit is strict: 0.998 itself still takes the general branch, 0.9981 does not. The sign of
// the pole yaw is opposite to that of m01. Float equality treats -0 and 0 as equal, so the signs
// of the zeros are not checked.
TEST(ToAngles, TakesThePoleBranchOnlyBeyond0998)
{
    struct Case {
        float m01;
        Vec3 expected;
    };
    const Case cases[] = {
        {0.998f, {-1.50754058f, -0.0f, -0.0f}},   // general branch: -asin(m01), yaw and roll of the rest
        {-0.998f, {1.50754058f, -0.0f, -0.0f}},
        {0.9981f, {-1.5707964f, -0.643501103f, 0}},  // pole: yaw from m12, m22, roll 0
        {-0.9981f, {1.5707964f, 0.643501103f, 0}},
    };
    for (const Case& c : cases) {
        std::array<float, 16> m{};
        // The elements are chosen to tell the branches apart, not to form a real rotation. In the
        // general branch the zeros beside the ones give no yaw or roll; at the pole 0.3 and 0.4
        // give a yaw of atan(0.3 / 0.4), about 0.6435.
        m[0] = 1, m[1] = c.m01, m[5] = 1, m[6] = 0.3f, m[10] = 0.4f;
        float out[3];
        Matrix_ToAngles(m.data(), out);
        EXPECT_EQ((Vec3{out[0], out[1], out[2]}), c.expected) << c.m01;
    }
}

// Each of the first three bone columns becomes a row with its y and z exchanged, and the second
// and third columns also trade places: column 1, (0.2, 0.5, 0.8), becomes row 2 as (0.2, 0.8,
// 0.5). The last column is the position, which is scaled to metres as well.
TEST(BoneTransform, MapsColumnsToRowsAndBack)
{
    const float bone[3][4] = {{0.1f, 0.2f, 0.3f, 10}, {0.4f, 0.5f, 0.6f, 20}, {0.7f, 0.8f, 0.9f, 30}};
    float m[16];
    Physics_BoneToMatrix(bone, m);
    const float expected[16] = {0.1f, 0.7f, 0.4f, 0, 0.3f, 0.9f, 0.6f, 0, 0.2f, 0.8f, 0.5f, 0,
                                0.254000008f, 0.761999965f, 0.508000016f, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], expected[i]) << "element " << i;

    // The rotation is only moved about, so it returns exactly; the position is scaled twice and
    // returns with rounding, 10 as 9.99997997.
    float back[3][4];
    Physics_MatrixToBone(m, back);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(back[r][c], bone[r][c]) << r << "," << c;
    EXPECT_EQ(back[0][3], 9.99997997f);
    EXPECT_EQ(back[1][3], 19.9999599f);
    EXPECT_EQ(back[2][3], 29.9999371f);
}

// Axis 1, (4, 5, 6), lands in row 2 as (4, 6, 5), and axis 2 in row 1. Nothing is computed, so the
// way back must restore the same bytes.
TEST(AxesForm, RowsAreTheSwizzledAxesInSigmaOrder)
{
    const float axes[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    auto m = marked();
    Physics_AxesToMatrix(axes, m.data());
    EXPECT_EQ(m, (std::array<float, 16>{1, 3, 2, -7, 7, 9, 8, -7, 4, 6, 5, -7, -7, -7, -7, -7}));
    float back[3][3];
    Physics_MatrixToAxes(m.data(), back);
    EXPECT_EQ(std::memcmp(back, axes, sizeof axes), 0);
}

class EntityPose : public ::testing::Test {
protected:
    // The record has to be declared before the pointer, since members are initialised in order of
    // declaration and the pointer is taken from the record.
    testhost::ActorRecord record{5};
    PhysicsActor* entity = record.actor();
};

TEST_F(EntityPose, AnglesFormRoundTripsWithNormalisedAngles)
{
    record.setVec3(ACTOR_ORIGIN, 10, 20, 30);
    record.setVec3(ACTOR_ANGLES, 30, 200, -10);
    float m[16];
    Physics_EntityPoseToMatrix(entity, m);
    EXPECT_EQ((Vec3{m[12], m[13], m[14]}), (Vec3{0.254000008f, 0.761999965f, 0.508000016f}));
    // The array starts uninitialised, so these checks show that the pose conversion fills the
    // fourth column itself, unlike the bare rotation routine.
    EXPECT_EQ((Vec3{m[3], m[7], m[11]}), (Vec3{0, 0, 0}));
    EXPECT_EQ(m[15], 1.0f);

    // Clears the angles so that the values read below can only come from the matrix. The origin
    // needs no clearing: the rounded result differs from the 10, 20, 30 stored before.
    record.setVec3(ACTOR_ANGLES, 0, 0, 0);
    Physics_MatrixToEntityPose(m, entity);
    EXPECT_EQ(record.vec3(ACTOR_ORIGIN), (Vec3{9.99997997f, 19.9999599f, 29.9999371f}));
    const Vec3 angles = record.vec3(ACTOR_ANGLES);
    EXPECT_NEAR(angles[0], 30, 1e-3);
    EXPECT_NEAR(angles[1], -160, 1e-3);  // 200 comes back in the canonical range
    EXPECT_NEAR(angles[2], -10, 1e-3);
}

// The flag selects the axes as the source and the target of the rotation. The angles hold values
// that do not match the axes, so using them by mistake would change the matrix, and writing them
// would show at the end.
TEST_F(EntityPose, AxesFormUsesTheAxesAndLeavesAnglesAlone)
{
    record.set<int32_t>(ACTOR_FLAGS, ACTOR_FLAG_AXES);
    record.setVec3(ACTOR_AXIS0, 0, 1, 0);
    record.setVec3(ACTOR_AXIS1, -1, 0, 0);
    record.setVec3(ACTOR_AXIS2, 0, 0, 1);
    record.setVec3(ACTOR_ANGLES, 11, 22, 33);
    float m[16];
    Physics_EntityPoseToMatrix(entity, m);
    EXPECT_EQ((std::array<float, 12>{m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11]}),
              (std::array<float, 12>{0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0}));

    record.setVec3(ACTOR_AXIS0, 0, 0, 0);
    record.setVec3(ACTOR_AXIS1, 0, 0, 0);
    record.setVec3(ACTOR_AXIS2, 0, 0, 0);
    Physics_MatrixToEntityPose(m, entity);
    EXPECT_EQ(record.vec3(ACTOR_AXIS0), (Vec3{0, 1, 0}));
    EXPECT_EQ(record.vec3(ACTOR_AXIS1), (Vec3{-1, 0, 0}));
    EXPECT_EQ(record.vec3(ACTOR_AXIS2), (Vec3{0, 0, 1}));
    EXPECT_EQ(record.vec3(ACTOR_ANGLES), (Vec3{11, 22, 33}));
}

struct AxesCase {
    Vec3 degrees;
    Vec3 a0, a1, a2;
};

class AnglesToAxes : public ::testing::TestWithParam<AxesCase> {};

TEST_P(AnglesToAxes, WritesOnlyTheAxes)
{
    const AxesCase& c = GetParam();
    testhost::ActorRecord record(9);
    // Fills the whole record with a pattern, then copies it once the inputs are set, so that a
    // stray write to a field the test does not name is noticed too.
    std::memset(record.bytes(), 0xCD, record.size());
    record.setVec3(ACTOR_ANGLES, c.degrees[0], c.degrees[1], c.degrees[2]);
    record.set<int32_t>(ACTOR_FLAGS, 0);  // not in axes form: the axes are written all the same
    std::vector<uint8_t> before(record.bytes(), record.bytes() + record.size());

    // The reset comes before Initialize, so the check for no recorded calls at the end covers both
    // the initialisation and the conversion.
    testhost::PhysicsHost::get().reset();
    PhysicsExports exports;
    ASSERT_EQ(Initialize(&testhost::PhysicsHost::get().table, &exports), 1);
    exports.Physics_AnglesToAxes(record.actor());

    EXPECT_EQ(record.vec3(ACTOR_AXIS0), c.a0);
    EXPECT_EQ(record.vec3(ACTOR_AXIS1), c.a1);
    EXPECT_EQ(record.vec3(ACTOR_AXIS2), c.a2);
    for (int i = 0; i < record.size(); ++i) {
        // The axes take 36 bytes: three vectors of three 4-byte floats.
        if (i < ACTOR_AXES || i >= ACTOR_AXES + 36) {
            ASSERT_EQ(record.bytes()[i], before[i]) << "byte " << i << " written";
        }
    }
    EXPECT_TRUE(testhost::PhysicsHost::get().calls.empty());
}

// These are the rotations of the FromAngles table in host order. For 30, 45, 60 the matrix row 0
// is (0.612, -0.5, 0.612), and exchanging its last two elements gives axis 0; row 2 gives axis 1
// and row 1 gives axis 2.
INSTANTIATE_TEST_SUITE_P(
    Angles, AnglesToAxes,
    ::testing::Values(AxesCase{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                      AxesCase{{0, 90, 0}, {-4.37113883e-08f, 1, 0}, {-1, -4.37113883e-08f, 0}, {0, 0, 1}},
                      AxesCase{{30, 45, 60},
                               {0.612372398f, 0.612372398f, -0.5f},
                               {-0.0473671257f, 0.659739614f, 0.75f},
                               {0.789149165f, -0.435595781f, 0.433012664f}}));

// A dynamic body in a world of its own, whose velocities show what a clamp told it.
class ClampBody : public ::testing::Test {
protected:
    void SetUp() override
    {
        world = NewtonCreate();
        ASSERT_NE(world, nullptr);
        NewtonCollision* box = NewtonCreateBox(world, 1, 1, 1, 0, nullptr);
        ASSERT_NE(box, nullptr);
        float m[16];
        Matrix_Identity(m);
        body = NewtonCreateBody(world, box, m);
        // Gives up the creator's own reference; the body keeps the shape alive.
        NewtonReleaseCollision(world, box);
        ASSERT_NE(body, nullptr);
        // A new body has no finite mass, and this is what makes it dynamic.
        NewtonBodySetMassMatrix(body, 1, 1, 1, 1);
        NewtonBodySetVelocity(body, UNTOLD.data());
        NewtonBodySetOmega(body, UNTOLD.data());
    }
    void TearDown() override
    {
        // TearDown runs even when an assertion in SetUp has failed, so the world may be null.
        // Destroying the world takes the body with it.
        if (world)
            NewtonDestroy(world);
    }

    Vec3 velocity() const
    {
        Vec3 v;
        NewtonBodyGetVelocity(body, v.data());
        return v;
    }
    Vec3 omega() const
    {
        Vec3 w;
        NewtonBodyGetOmega(body, w.data());
        return w;
    }

    // The velocity the body holds before a clamp. It differs from every clamped result, and its
    // fractions are exact in binary, so finding it again means the body was not told anything.
    static constexpr Vec3 UNTOLD{0.25f, 0.5f, 0.75f};
    NewtonWorld* world = nullptr;
    NewtonBody* body = nullptr;
};

struct ClampCase {
    const char* name;
    bool angular;
    Vec3 in;
    bool changed;
    Vec3 out;
};

class Clamp : public ClampBody, public ::testing::WithParamInterface<ClampCase> {};

// A vector at or below the limit must come back unchanged and the body must not be written at all.
// The other velocity of the body must stay as it was in either case.
TEST_P(Clamp, LimitsTheLengthStrictlyAboveAndTellsTheBody)
{
    const ClampCase& c = GetParam();
    Vec3 v = c.in;
    if (c.angular)
        Physics_ClampOmega(body, v.data());
    else
        Physics_ClampVelocity(body, v.data());
    EXPECT_EQ(v, c.out);
    EXPECT_EQ(c.angular ? omega() : velocity(), c.changed ? c.out : UNTOLD);
    EXPECT_EQ(c.angular ? velocity() : omega(), UNTOLD);
}

// The whole vector is scaled, so its direction is kept: (60, 80, 0) has length 100 and is
// multiplied by 50.8 / 100, giving 30.48 and 40.64. For the angular limit (30, 0, 40) has length
// 50 and is multiplied by 7.62 / 50.
INSTANTIATE_TEST_SUITE_P(
    Limits, Clamp,
    ::testing::Values(
        ClampCase{"LinearAtLimit", false, {50.8f, 0, 0}, false, {50.8f, 0, 0}},
        ClampCase{"LinearDouble", false, {0, -101.6f, 0}, true, {0, -50.8f, 0}},
        ClampCase{"LinearDiagonal", false, {60, 80, 0}, true, {30.4800014f, 40.6399994f, 0}},
        ClampCase{"LinearSlow", false, {1, 2, 3}, false, {1, 2, 3}},
        ClampCase{"AngularAtLimit", true, {0, 0, 7.62f}, false, {0, 0, 7.62f}},
        ClampCase{"AngularDiagonal", true, {30, 0, 40}, true, {4.57200003f, 0, 6.09600019f}}),
    [](const auto& info) { return std::string(info.param.name); });

// One NaN component makes the length NaN, and a comparison of NaN with the limit is false, so
// nothing is scaled or passed on. The other components, 100 each, exceed both limits by
// themselves. A test rewritten as "not below or equal" would let NaN through to the body.
TEST_F(ClampBody, LeavesAVectorWithoutALengthAlone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (auto clamp : {Physics_ClampVelocity, Physics_ClampOmega}) {
        float v[3] = {nan, 100, 100};
        clamp(body, v);
        EXPECT_TRUE(std::isnan(v[0]));
        EXPECT_EQ(v[1], 100);
        EXPECT_EQ(v[2], 100);
    }
    EXPECT_EQ(velocity(), UNTOLD);
    EXPECT_EQ(omega(), UNTOLD);
}

}  // namespace
