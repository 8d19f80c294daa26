#include "BoxSweep.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace newton {
namespace {

// Edge pairs closer to parallel than this (squared sine) give no axis of their own: the face axes already
// separate them.
constexpr btScalar kParallelEdges = btScalar(1e-6);

// The sweep along one axis after another: the box touches the obstacle from the latest time it comes within
// reach along every axis to the earliest time it leaves along any.
class AxisSweep {
public:
    AxisSweep(const MovingBox& box, btScalar limit) : m_box(box), m_limit(limit) {}

    // One axis l, on which the obstacle spans [lo, hi]. False once the box cannot meet the obstacle by the limit.
    bool axis(const btVector3& l, btScalar lo, btScalar hi) {
        const btMatrix3x3& b = m_box.basis;
        const btScalar reach = std::fabs(b.getColumn(0).dot(l)) * m_box.half.x() +
                               std::fabs(b.getColumn(1).dot(l)) * m_box.half.y() +
                               std::fabs(b.getColumn(2).dot(l)) * m_box.half.z();
        const btScalar at = m_box.centre.dot(l), speed = m_box.motion.dot(l);
        lo -= reach;
        hi += reach;
        if (speed == 0) return at >= lo && at <= hi;
        btScalar in = (lo - at) / speed, out = (hi - at) / speed;
        if (speed < 0) std::swap(in, out);
        if (in > m_enter) {
            m_enter = in;
            m_normal = speed > 0 ? -l : l;
        }
        if (out < m_leave) m_leave = out;
        return m_enter <= m_leave && m_enter <= m_limit && m_leave >= 0;
    }

    // An axis given as the cross product of two unit directions; none when they are about parallel.
    bool crossAxis(const btVector3& u, const btVector3& v, btScalar (*span)(const void*, const btVector3&, btScalar&),
                   const void* obstacle) {
        btVector3 l = u.cross(v);
        const btScalar len2 = l.length2();
        if (len2 < kParallelEdges) return true;
        l /= std::sqrt(len2);
        btScalar hi;
        const btScalar lo = span(obstacle, l, hi);
        return axis(l, lo, hi);
    }

    bool finish(SweepHit& hit) const {
        hit.t = m_enter;
        hit.normal = m_normal;
        return true;
    }

private:
    const MovingBox& m_box;
    btScalar m_limit;
    btScalar m_enter = 0;
    btScalar m_leave = BT_LARGE_FLOAT;
    btVector3 m_normal{0, 0, 0};
};

struct FixedBox {
    const btMatrix3x3& basis;
    const btVector3& centre;
    const btVector3& half;
};

btScalar boxSpan(const void* obstacle, const btVector3& l, btScalar& hi) {
    const FixedBox& f = *static_cast<const FixedBox*>(obstacle);
    const btScalar r = std::fabs(f.basis.getColumn(0).dot(l)) * f.half.x() +
                       std::fabs(f.basis.getColumn(1).dot(l)) * f.half.y() +
                       std::fabs(f.basis.getColumn(2).dot(l)) * f.half.z();
    const btScalar c = f.centre.dot(l);
    hi = c + r;
    return c - r;
}

btScalar triangleSpan(const void* obstacle, const btVector3& l, btScalar& hi) {
    const btVector3* v = static_cast<const btVector3*>(obstacle);
    const btScalar a = v[0].dot(l), b = v[1].dot(l), c = v[2].dot(l);
    hi = std::max(a, std::max(b, c));
    return std::min(a, std::min(b, c));
}

}  // namespace

bool sweepBoxAgainstBox(const MovingBox& box, const btMatrix3x3& basis, const btVector3& centre, const btVector3& half,
                        btScalar limit, SweepHit& hit) {
    AxisSweep sweep(box, limit);
    const FixedBox fixed{basis, centre, half};
    btScalar lo, hi;
    for (int i = 0; i < 3; ++i) {
        lo = boxSpan(&fixed, box.basis.getColumn(i), hi);
        if (!sweep.axis(box.basis.getColumn(i), lo, hi)) return false;
    }
    for (int i = 0; i < 3; ++i) {
        lo = boxSpan(&fixed, basis.getColumn(i), hi);
        if (!sweep.axis(basis.getColumn(i), lo, hi)) return false;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!sweep.crossAxis(box.basis.getColumn(i), basis.getColumn(j), boxSpan, &fixed)) return false;
    return sweep.finish(hit);
}

bool sweepBoxAgainstTriangle(const MovingBox& box, const btVector3* v, btScalar limit, SweepHit& hit) {
    AxisSweep sweep(box, limit);
    btScalar lo, hi;
    for (int i = 0; i < 3; ++i) {
        lo = triangleSpan(v, box.basis.getColumn(i), hi);
        if (!sweep.axis(box.basis.getColumn(i), lo, hi)) return false;
    }
    const btVector3 edges[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    btVector3 n = edges[0].cross(edges[1]);
    if (!(n.length2() > 0)) return false;  // no area: nothing to meet
    n.normalize();
    const btScalar d = n.dot(v[0]);
    if (!sweep.axis(n, d, d)) return false;
    for (int j = 0; j < 3; ++j) {
        const btVector3 e = edges[j].normalized();
        for (int i = 0; i < 3; ++i)
            if (!sweep.crossAxis(box.basis.getColumn(i), e, triangleSpan, v)) return false;
    }
    return sweep.finish(hit);
}

}  // namespace newton
