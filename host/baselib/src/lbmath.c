/* The host's baselib math functions. */
#include "baselib.h"

#include <math.h>
#include <string.h>

void Lb_SinCosPrecise(float radians, float* sine, float* cosine)
{
    double a = (double)radians;
    *sine = (float)sin(a);
    *cosine = (float)cos(a);
}

float Lb_Sqrt(float x)
{
    return sqrtf(x);
}

float Lb_VectorNormalize(float v[3])
{
    float length = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    /* A zero length skips the division, and so does NaN, because the comparison is then false. */
    if (length > 0.0f) {
        float inverse = 1.0f / length;
        v[0] *= inverse;
        v[1] *= inverse;
        v[2] *= inverse;
    }
    return length;
}

void Lb_NormalizeAngles(float angles[3])
{
    for (int i = 0; i < 3; ++i) {
        /* fmodf keeps the sign and leaves a value strictly between -360 and 360, so one correction
           is enough: 270 becomes -90, 540 becomes 180, and -180 becomes 180. */
        float a = fmodf(angles[i], 360.0f);
        if (a > 180.0f)
            a -= 360.0f;
        else if (a <= -180.0f)
            a += 360.0f;
        angles[i] = a;
    }
}

void Lb_ConcatTransforms(const float a[3][4], const float b[3][4], float out[3][4])
{
    /* Built in a local array so that out can be a or b without overwriting inputs still to be
       read. */
    float r[3][4];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
        /* The unstored bottom row counts as 0 0 0 1, so only the translation column picks up a's
           own translation. */
        r[i][3] += a[i][3];
    }
    memcpy(out, r, sizeof r);
}

void Lb_VectorRotate(const float in[3], const float m[3][4], float out[3])
{
    /* Copied first because out may be in. */
    float x = in[0], y = in[1], z = in[2];
    out[0] = x * m[0][0] + y * m[0][1] + z * m[0][2];
    out[1] = x * m[1][0] + y * m[1][1] + z * m[1][2];
    out[2] = x * m[2][0] + y * m[2][1] + z * m[2][2];
}

void Lb_MatrixQuaternion(const float m[3][4], float q[4])
{
    /* The largest of the four candidates keeps the division well away from zero. */
    float trace = m[0][0] + m[1][1] + m[2][2];
    float x, y, z, w;
    /* Here s is four times w; in the other branches it is four times the component taken as 0.25 *
       s. A half turn about z has the diagonal (-1, -1, 1) and trace -1, so it reaches the last
       branch, where s = 4, z = 1 and w = 0. */
    if (trace > 0.0f) {
        float s = 2.0f * sqrtf(trace + 1.0f);
        w = 0.25f * s;
        x = (m[2][1] - m[1][2]) / s;
        y = (m[0][2] - m[2][0]) / s;
        z = (m[1][0] - m[0][1]) / s;
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        float s = 2.0f * sqrtf(1.0f + m[0][0] - m[1][1] - m[2][2]);
        w = (m[2][1] - m[1][2]) / s;
        x = 0.25f * s;
        y = (m[0][1] + m[1][0]) / s;
        z = (m[0][2] + m[2][0]) / s;
    } else if (m[1][1] > m[2][2]) {
        float s = 2.0f * sqrtf(1.0f + m[1][1] - m[0][0] - m[2][2]);
        w = (m[0][2] - m[2][0]) / s;
        x = (m[0][1] + m[1][0]) / s;
        y = 0.25f * s;
        z = (m[1][2] + m[2][1]) / s;
    } else {
        float s = 2.0f * sqrtf(1.0f + m[2][2] - m[0][0] - m[1][1]);
        w = (m[1][0] - m[0][1]) / s;
        x = (m[0][2] + m[2][0]) / s;
        y = (m[1][2] + m[2][1]) / s;
        z = 0.25f * s;
    }
    q[0] = x;
    q[1] = y;
    q[2] = z;
    q[3] = w;
}
