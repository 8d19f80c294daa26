// Units, axes, matrices and angles between the host and the physics world.
#include "convert.h"

#include <cmath>

#include "baselib.h"
#include "operations.h"

// Converts poses, lengths, velocities and angles between host entities or bones and the physics
// world, and holds bodies to the speed limits. The vector conversions rest on exchanging y and z,
// which is its own inverse, so one function serves both directions; it reads all of `in` before
// writing, so both arguments may be one array. An entity's pose passes through a matrix that
// starts as identity, because the rotation and translation writers fill only their own elements.
void Physics_Swizzle(const float in[3], float out[3])
{
    const float x = in[0], y = in[1], z = in[2];
    out[0] = x;
    out[1] = z;
    out[2] = y;
}

void Physics_LengthToPhysics(const float in[3], float out[3])
{
    Physics_Swizzle(in, out);
    for (int i = 0; i < 3; ++i)
        out[i] = out[i] * PHYSICS_INCHES_TO_METRES;
}

// The two factors are rounded separately: 0.0254 times 39.37 is 0.999998, so a length taken to
// metres and back returns about two millionths short.
void Physics_LengthToHost(const float in[3], float out[3])
{
    Physics_Swizzle(in, out);
    for (int i = 0; i < 3; ++i)
        out[i] = out[i] * PHYSICS_METRES_TO_INCHES;
}

void Physics_OmegaToPhysics(const float in[3], float out[3])
{
    Physics_Swizzle(in, out);
    // Exchanging two axes mirrors space and so reverses the sense of a rotation, hence the minus
    // that lengths do not have. A host vector (0, 0, 10) comes out with y = -0.254.
    for (int i = 0; i < 3; ++i)
        out[i] = -out[i] * PHYSICS_INCHES_TO_METRES;
}

void Physics_OmegaToHost(const float in[3], float out[3])
{
    Physics_Swizzle(in, out);
    for (int i = 0; i < 3; ++i)
        out[i] = -out[i] * PHYSICS_METRES_TO_INCHES;
}

float Physics_DegreesToRadians(float degrees)
{
    return degrees * PHYSICS_PI / 180.0f;
}

float Physics_RadiansToDegrees(float radians)
{
    return radians * 180.0f / PHYSICS_PI;
}

void Matrix_Identity(float m[16])
{
    for (int i = 0; i < 16; ++i)
        m[i] = 0.0f;
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void Matrix_SetTranslation(float m[16], const float v[3])
{
    m[12] = v[0];
    m[13] = v[1];
    m[14] = v[2];
}

void Matrix_GetTranslation(const float m[16], float out[3])
{
    out[0] = m[12];
    out[1] = m[13];
    out[2] = m[14];
}

void Matrix_GetAxes(const float m[16], float r0[3], float r1[3], float r2[3])
{
    float* rows[3] = {r0, r1, r2};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rows[r][c] = m[4 * r + c];
}

float* Matrix_SetAxes(float m[16], const float r0[3], const float r1[3], const float r2[3])
{
    const float* rows[3] = {r0, r1, r2};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[4 * r + c] = rows[r][c];
    return m;
}

void Matrix_FromAngles(float m[16], const float angles[3])
{
    float sp, cp, sy, cy, sr, cr;
    Lb_SinCosPrecise(-angles[0], &sp, &cp);
    Lb_SinCosPrecise(-angles[1], &sy, &cy);
    Lb_SinCosPrecise(-angles[2], &sr, &cr);

    // A yaw of a quarter turn gives sy = -1 and cy = 0, so with no pitch row 0 becomes (0, 0, 1),
    // which is the host's +y.
    m[0] = cp * cy;
    m[1] = sp;
    m[2] = -cp * sy;

    m[4] = sy * sr - sp * cy * cr;
    m[5] = cp * cr;
    m[6] = cy * sr + sp * sy * cr;

    m[8] = sy * cr + sp * cy * sr;
    m[9] = -cp * sr;
    m[10] = cy * cr - sp * sy * sr;
}

namespace {

// Each result is rounded to a float before the caller negates it.
float atan2Float(float y, float x)
{
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

float asinFloat(float x)
{
    return static_cast<float>(std::asin(static_cast<double>(x)));
}

}  // namespace

void Matrix_ToAngles(const float m[16], float out[3])
{
    const float m00 = m[0], m01 = m[1], m02 = m[2];
    const float m11 = m[5], m12 = m[6];
    const float m21 = m[9], m22 = m[10];
    // Near a pole the cosine of pitch nears zero, and m00, m02, m11 and m21 with it, so yaw and
    // roll cannot be told apart. The limit is reached at about 86.4 degrees, beyond which pitch
    // snaps to 90.
    if (m01 > PHYSICS_POLE_LIMIT) {
        out[0] = -PHYSICS_HALF_PI;
        // Here m12 and m22 give the sine and cosine of the negated yaw and roll added together, so
        // 30 degrees of yaw and 10 of roll come back as 40 and 0.
        out[1] = -atan2Float(m12, m22);
        out[2] = 0.0f;
    } else if (m01 < -PHYSICS_POLE_LIMIT) {
        out[0] = PHYSICS_HALF_PI;
        // At this pole they give the difference instead: 30 and 10 come back as 20 and 0.
        out[1] = atan2Float(m12, m22);
        out[2] = 0.0f;
    } else {
        out[0] = -asinFloat(m01);
        // The cosine of pitch is positive here and scales both arguments alike, so it cancels out
        // of yaw and roll.
        out[1] = -atan2Float(-m02, m00);
        out[2] = -atan2Float(-m21, m11);
    }
}

void Physics_BoneToMatrix(const float w[3][4], float m[16])
{
    // Physics row r is host axis sigma(r) with its components reordered by sigma = (0, 2, 1).
    m[0] = w[0][0], m[1] = w[2][0], m[2] = w[1][0], m[3] = 0.0f;
    // Bone columns become matrix rows: row 1, the physics up axis, comes from host column 2.
    m[4] = w[0][2], m[5] = w[2][2], m[6] = w[1][2], m[7] = 0.0f;
    m[8] = w[0][1], m[9] = w[2][1], m[10] = w[1][1], m[11] = 0.0f;
    m[12] = w[0][3] * PHYSICS_INCHES_TO_METRES;
    m[13] = w[2][3] * PHYSICS_INCHES_TO_METRES;
    m[14] = w[1][3] * PHYSICS_INCHES_TO_METRES;
    m[15] = 1.0f;
}

void Physics_MatrixToBone(const float m[16], float w[3][4])
{
    w[0][0] = m[0], w[0][1] = m[8], w[0][2] = m[4], w[0][3] = m[12] * PHYSICS_METRES_TO_INCHES;
    w[1][0] = m[2], w[1][1] = m[10], w[1][2] = m[6], w[1][3] = m[14] * PHYSICS_METRES_TO_INCHES;
    w[2][0] = m[1], w[2][1] = m[9], w[2][2] = m[5], w[2][3] = m[13] * PHYSICS_METRES_TO_INCHES;
}

void Physics_AxesToMatrix(const float axes[3][3], float m[16])
{
    float r0[3], r1[3], r2[3];
    Physics_Swizzle(axes[0], r0);
    // Axes and components are both exchanged; the two mirrorings cancel, so a right-handed host
    // frame stays right-handed.
    Physics_Swizzle(axes[2], r1);
    Physics_Swizzle(axes[1], r2);
    Matrix_SetAxes(m, r0, r1, r2);
}

void Physics_MatrixToAxes(const float m[16], float axes[3][3])
{
    float r0[3], r1[3], r2[3];
    Matrix_GetAxes(m, r0, r1, r2);
    Physics_Swizzle(r0, axes[0]);
    Physics_Swizzle(r2, axes[1]);
    Physics_Swizzle(r1, axes[2]);
}

void Physics_EntityPoseToMatrix(const PhysicsActor* entity, float m[16])
{
    Matrix_Identity(m);
    if (entity->flags & ACTOR_FLAG_AXES) {
        Physics_AxesToMatrix(entity->axes, m);
    } else {
        float radians[3];
        for (int i = 0; i < 3; ++i)
            radians[i] = Physics_DegreesToRadians(entity->angles[i]);
        Matrix_FromAngles(m, radians);
    }
    float position[3];
    Physics_LengthToPhysics(entity->origin, position);
    Matrix_SetTranslation(m, position);
}

void Physics_MatrixToEntityPose(const float m[16], PhysicsActor* entity)
{
    float position[3];
    Matrix_GetTranslation(m, position);
    Physics_LengthToHost(position, entity->origin);
    // Only the rotation form that the flag selects is refreshed; the other keeps its old value.
    if (entity->flags & ACTOR_FLAG_AXES) {
        Physics_MatrixToAxes(m, entity->axes);
    } else {
        float radians[3];
        Matrix_ToAngles(m, radians);
        for (int i = 0; i < 3; ++i)
            entity->angles[i] = Physics_RadiansToDegrees(radians[i]);
        Lb_NormalizeAngles(entity->angles);
    }
}

namespace {

bool clampLength(float v[3], float limit)
{
    const float sum = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const float length = Lb_Sqrt(sum);
    // The negated comparison also catches a NaN length, and a zero length leaves before the
    // division.
    if (!(length > limit))
        return false;
    const float scale = limit / length;
    for (int i = 0; i < 3; ++i)
        v[i] = v[i] * scale;
    return true;
}

}  // namespace

void Physics_ClampVelocity(const NewtonBody* body, float v[3])
{
    if (clampLength(v, PHYSICS_MAX_LINEAR_SPEED))
        NewtonBodySetVelocity(body, v);
}

void Physics_ClampOmega(const NewtonBody* body, float w[3])
{
    if (clampLength(w, PHYSICS_MAX_ANGULAR_SPEED))
        NewtonBodySetOmega(body, w);
}

void Physics_AnglesToAxes(PhysicsActor* entity)
{
    float radians[3];
    for (int i = 0; i < 3; ++i)
        radians[i] = Physics_DegreesToRadians(entity->angles[i]);
    float m[16];
    Matrix_Identity(m);
    Matrix_FromAngles(m, radians);
    Physics_MatrixToAxes(m, entity->axes);
}
