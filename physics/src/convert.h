// Units and axes: the host works in inches with Z up and angles in degrees, the physics world in
// metres with Y up and radians. A host vector (x, y, z) is (x, z, y) in the physics world.
//
// Physics matrices are 16 floats in row order, element (r, c) at index 4r + c: rows 0 to 2 are
// the body's local axes in world space, row 3 its position, the last column (0, 0, 0, 1). Host
// bone transforms are 3x4 floats in row order whose columns 0 to 2 are the bone's axes and
// column 3 its position in inches.
#ifndef PHYSICS_CONVERT_H
#define PHYSICS_CONVERT_H

#include <cstddef>

#include "Newton.h"
#include "physics.h"

constexpr float PHYSICS_INCHES_TO_METRES = 0.0254f;
constexpr float PHYSICS_METRES_TO_INCHES = 39.37f;
constexpr float PHYSICS_PI = 3.14159265358979323846f;
constexpr float PHYSICS_HALF_PI = 1.5707964f;
// Above this |m01| the pitch is taken as a pole (plus or minus a right angle) and roll as 0.
constexpr float PHYSICS_POLE_LIMIT = 0.998f;
constexpr float PHYSICS_MAX_LINEAR_SPEED = 50.8f;  // m/s
constexpr float PHYSICS_MAX_ANGULAR_SPEED = 7.62f;  // rad/s

// (x, y, z) to (x, z, y): a direction either way. `in` and `out` may be the same.
void Physics_Swizzle(const float in[3], float out[3]);
// A host length, position, velocity or bound in inches to metres in physics axes, and back.
void Physics_LengthToPhysics(const float in[3], float out[3]);
void Physics_LengthToHost(const float in[3], float out[3]);
// An angular velocity between the host's convention and the physics world's (sign flipped).
void Physics_OmegaToPhysics(const float in[3], float out[3]);
void Physics_OmegaToHost(const float in[3], float out[3]);
float Physics_DegreesToRadians(float degrees);
float Physics_RadiansToDegrees(float radians);

// A physics matrix as the module hands it to the library, which copies matrices with aligned
// moves: 16 floats on a 16-byte boundary. It passes as a float pointer.
constexpr std::size_t PHYSICS_MATRIX_ALIGN = 16;
struct alignas(PHYSICS_MATRIX_ALIGN) PhysicsMatrix {
    float m[16];
    operator float*() { return m; }
    operator const float*() const { return m; }
};
static_assert(sizeof(PhysicsMatrix) == 16 * sizeof(float), "a physics matrix is 16 floats");
static_assert(alignof(PhysicsMatrix) == PHYSICS_MATRIX_ALIGN, "a physics matrix lies on a 16-byte boundary");

// All 16 elements 0, then the diagonal 1.
void Matrix_Identity(float m[16]);
void Matrix_SetTranslation(float m[16], const float v[3]);
void Matrix_GetTranslation(const float m[16], float out[3]);
// The first three elements of rows 0, 1 and 2.
void Matrix_GetAxes(const float m[16], float r0[3], float r1[3], float r2[3]);
float* Matrix_SetAxes(float m[16], const float r0[3], const float r1[3], const float r2[3]);
// The rotation part from (pitch, yaw, roll) in radians; row 3 and the last column are left alone.
void Matrix_FromAngles(float m[16], const float angles[3]);
// (pitch, yaw, roll) in radians from the rotation part.
void Matrix_ToAngles(const float m[16], float out[3]);

// A host bone transform to a physics matrix, and back.
void Physics_BoneToMatrix(const float bone[3][4], float m[16]);
void Physics_MatrixToBone(const float m[16], float bone[3][4]);
// The rotation rows from host axes A0, A1, A2, and back.
void Physics_AxesToMatrix(const float axes[3][3], float m[16]);
void Physics_MatrixToAxes(const float m[16], float axes[3][3]);

// An entity's pose as a physics matrix: position from origin, rotation from angles, or from
// axes under ACTOR_FLAG_AXES.
void Physics_EntityPoseToMatrix(const PhysicsActor* entity, float m[16]);
// A physics matrix into the entity's pose: origin, and axes under ACTOR_FLAG_AXES, else
// normalised angles.
void Physics_MatrixToEntityPose(const float m[16], PhysicsActor* entity);

// The velocity limits: a vector longer than the limit is scaled to it in place and set on the
// body; otherwise neither the vector nor the body is touched. A vector whose length is not a
// number is left alone.
void Physics_ClampVelocity(const NewtonBody* body, float v[3]);
void Physics_ClampOmega(const NewtonBody* body, float w[3]);

#endif
