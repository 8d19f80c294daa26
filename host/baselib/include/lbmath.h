/* The host's baselib math functions. Declarations only; included from baselib.h. */
#ifndef BASELIB_LBMATH_H
#define BASELIB_LBMATH_H

/* Sine and cosine of an angle in radians, each computed in double precision and rounded once. */
void Lb_SinCosPrecise(float radians, float* sine, float* cosine);
/* Square root; a negative or NaN input gives NaN. */
float Lb_Sqrt(float x);
/* Scales v to unit length in place and returns its old length; a zero vector is left alone. */
float Lb_VectorNormalize(float v[3]);
/* Brings three angles in degrees into the canonical range (-180, 180], in place. */
void Lb_NormalizeAngles(float angles[3]);
/* out = a x b for two 3x4 transforms (rotation in columns 0-2, translation in column 3).
   out may be a or b. */
void Lb_ConcatTransforms(const float a[3][4], const float b[3][4], float out[3][4]);
/* out = the 3x3 rotation part of m applied to in. out may be in. */
void Lb_VectorRotate(const float in[3], const float m[3][4], float out[3]);
/* The rotation of m as a unit quaternion (x, y, z, w), the order of the pose messages. */
void Lb_MatrixQuaternion(const float m[3][4], float q[4]);

#endif
