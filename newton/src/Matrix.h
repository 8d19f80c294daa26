// Newton's 16-float matrices (row-major, rows are the axes, translation at 12..14) and Bullet transforms.
// The memory layout is the one of btTransform's OpenGL form.
#pragma once

#include <cmath>

#include <LinearMath/btTransform.h>

namespace newton {

inline bool finite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

inline btVector3 vec3(const float* v) { return btVector3(v[0], v[1], v[2]); }

inline void store3(const btVector3& v, float* out) {
    out[0] = v.x();
    out[1] = v.y();
    out[2] = v.z();
}

// Reads a matrix; NULL is the identity. False when an element is not finite. A rotation that is not
// orthonormal is replaced by the nearest rotation, since Bullet's integrator assumes one.
inline bool readMatrix(const float* m, btTransform& out) {
    if (!m) {
        out.setIdentity();
        return true;
    }
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i])) return false;
    out.setFromOpenGLMatrix(m);
    const btMatrix3x3& r = out.getBasis();
    const btMatrix3x3 rtr = r.transpose() * r;
    btScalar err = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) err = std::fmax(err, std::fabs(rtr[i][j] - (i == j ? 1 : 0)));
    if (err > btScalar(1e-4)) {
        btQuaternion q;
        r.getRotation(q);
        if (!(q.length2() > 0) || !std::isfinite(q.length2())) return false;
        out.setRotation(q.normalized());
    }
    return true;
}

inline void writeMatrix(const btTransform& t, float* m) { t.getOpenGLMatrix(m); }

}  // namespace newton
