// The host library's math functions, with the results the module relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "baselib.h"

namespace {

TEST(LbMath, SinCosAndSqrt)
{
    for (float a : {0.0f, 0.5f, -1.0f, 1.57079637f, 3.14159274f, -2.5f}) {
        // Both start at 2, outside the range of sine and cosine, so an output left unwritten fails
        // the comparison.
        float s = 2, c = 2;
        Lb_SinCosPrecise(a, &s, &c);
        // The expected value is worked out in double and rounded to float once, and the comparison
        // is exact: a result one float step away fails.
        EXPECT_EQ(s, static_cast<float>(std::sin(static_cast<double>(a)))) << a;
        EXPECT_EQ(c, static_cast<float>(std::cos(static_cast<double>(a)))) << a;
    }
    EXPECT_EQ(Lb_Sqrt(2580.64f), std::sqrt(2580.64f));
    EXPECT_EQ(Lb_Sqrt(0.0f), 0.0f);
}

TEST(LbMath, VectorNormalize)
{
    float v[3] = {3, 0, -4};
    // The return value is the length before scaling, sqrt(9 + 16) = 5; the vector is divided by it
    // in place, giving 3/5 and -4/5.
    EXPECT_EQ(Lb_VectorNormalize(v), 5.0f);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_EQ(v[1], 0.0f);
    EXPECT_FLOAT_EQ(v[2], -0.8f);

    float zero[3] = {0, 0, 0};
    // A zero vector has no direction: the length is 0 and the components must stay 0, where a
    // plain division would leave NaN.
    EXPECT_EQ(Lb_VectorNormalize(zero), 0.0f);
    EXPECT_EQ(zero[0], 0.0f);
    EXPECT_EQ(zero[1], 0.0f);
    EXPECT_EQ(zero[2], 0.0f);
}

TEST(LbMath, NormalizeAnglesIntoMinus180To180)
{
    struct Case {
        float in, out;
    };
    // The range leaves out -180 and keeps 180, so -180 becomes 180. 181 - 360 gives -179, and -540
    // needs two whole turns added to reach 180.
    const Case cases[] = {{0, 0},      {179, 179},   {180, 180},   {181, -179}, {-180, 180},
                          {-181, 179}, {359, -1},    {360, 0},     {540, 180},  {-540, 180},
                          {720.5f, 0.5f}, {-90, -90}};
    // The function takes three angles at once, so the cases go through in triples; the modulo
    // keeps the index in range should their count stop being a multiple of three.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i += 3) {
        float angles[3];
        for (size_t k = 0; k < 3; ++k)
            angles[k] = cases[(i + k) % (sizeof cases / sizeof cases[0])].in;
        Lb_NormalizeAngles(angles);
        for (size_t k = 0; k < 3; ++k) {
            const Case& c = cases[(i + k) % (sizeof cases / sizeof cases[0])];
            EXPECT_EQ(angles[k], c.out) << c.in;
        }
    }
}

// A rotation of a quarter turn about z with a translation.
const float QUARTER_Z[3][4] = {{0, -1, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 3}};

TEST(LbMath, ConcatTransformsAppliesBThenA)
{
    const float b[3][4] = {{1, 0, 0, 10}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    float out[3][4];
    Lb_ConcatTransforms(QUARTER_Z, b, out);
    // b moves by 10 along x, the quarter turn carries that onto y, and the translation adds 2: 12.
    // memcmp compares bits, so a -0 in place of 0 would fail.
    const float expected[3][4] = {{0, -1, 0, 1}, {1, 0, 0, 12}, {0, 0, 1, 3}};
    EXPECT_EQ(std::memcmp(out, expected, sizeof out), 0);

    // The output may be one of the inputs.
    float a[3][4];
    std::memcpy(a, QUARTER_Z, sizeof a);
    // A product written straight into the output would overwrite entries it still has to read. The
    // translation (1, 2, 3) turns into (-2, 1, 3), and adding (1, 2, 3) gives (-1, 3, 6).
    Lb_ConcatTransforms(a, a, a);
    const float twice[3][4] = {{-1, 0, 0, -1}, {0, -1, 0, 3}, {0, 0, 1, 6}};
    EXPECT_EQ(std::memcmp(a, twice, sizeof a), 0);
}

TEST(LbMath, VectorRotateIgnoresTheTranslation)
{
    const float in[3] = {1, 0, 5};
    float out[3];
    Lb_VectorRotate(in, QUARTER_Z, out);
    // With the translation added the result would be (1, 3, 8).
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_EQ(out[2], 5.0f);
}

// The rotation matrix of a unit quaternion (x, y, z, w).
void quaternionMatrix(const float q[4], float m[3][4])
{
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    m[0][0] = 1 - 2 * (y * y + z * z), m[0][1] = 2 * (x * y - z * w), m[0][2] = 2 * (x * z + y * w);
    m[1][0] = 2 * (x * y + z * w), m[1][1] = 1 - 2 * (x * x + z * z), m[1][2] = 2 * (y * z - x * w);
    m[2][0] = 2 * (x * z - y * w), m[2][1] = 2 * (y * z + x * w), m[2][2] = 1 - 2 * (x * x + y * y);
    m[0][3] = m[1][3] = m[2][3] = 0;
}

TEST(LbMath, MatrixQuaternionOnEveryBranch)
{
    const float h = std::sqrt(0.5f);
    struct Case {
        float q[4];
    };
    // Identity (positive trace), half turns about x, y and z (each axis's own branch), a quarter
    // turn about z and a mixed rotation.
    const Case cases[] = {{{0, 0, 0, 1}}, {{1, 0, 0, 0}}, {{0, 1, 0, 0}}, {{0, 0, 1, 0}},
                          {{0, 0, h, h}}, {{0.5f, -0.5f, 0.5f, 0.5f}}, {{0.1f, 0.7f, -0.7f, 0.1f}}};
    for (const Case& c : cases) {
        float n = std::sqrt(c.q[0] * c.q[0] + c.q[1] * c.q[1] + c.q[2] * c.q[2] + c.q[3] * c.q[3]);
        // Dividing by the length takes out the rounding in the typed components, as the matrix
        // formula holds for unit quaternions only.
        float q[4] = {c.q[0] / n, c.q[1] / n, c.q[2] / n, c.q[3] / n};
        float m[3][4];
        quaternionMatrix(q, m);
        float out[4];
        // The trace of the matrix is 4w^2 - 1: 3 for the identity, -1 for the half turns, and
        // about 0 for the case with w = 0.5, right where its sign changes.
        Lb_MatrixQuaternion(m, out);
        // q and -q are the same rotation.
        float sign = out[0] * q[0] + out[1] * q[1] + out[2] * q[2] + out[3] * q[3] < 0 ? -1.0f : 1.0f;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(sign * out[i], q[i], 1e-6f) << "component " << i << " of " << q[0] << "," << q[1]
                                                   << "," << q[2] << "," << q[3];
    }
}

}  // namespace
