#include "CapsuleTriangle.h"

#include <algorithm>

namespace newton {
namespace {

// Squared length of the triangle's edge cross product below which it has no face (a sliver or a point).
constexpr btScalar kMinArea2 = btScalar(1e-12);
// Distances below this (m) give no direction: the core touches the triangle.
constexpr btScalar kMinDistance = btScalar(1e-6);
// The closest points lie along the face's normal this closely (cos 2 degrees): the capsule lies over the face.
constexpr btScalar kFaceCos = btScalar(0.99939);
// Two ends of the part over the face closer than this (m) are one point.
constexpr btScalar kSamePoint = btScalar(1e-3);
// A point this close (m) to an edge lies on it.
constexpr btScalar kOnEdge = btScalar(1e-5);
// Segments whose directions are this close to parallel (sine squared) have no single closest pair.
constexpr btScalar kParallel2 = btScalar(1e-6);

// The point of the triangle abc closest to p, by the regions of its vertices, edges and face.
btVector3 closestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c) {
    const btVector3 ab = b - a, ac = c - a, ap = p - a;
    const btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const btVector3 bp = p - b;
    const btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const btScalar vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const btVector3 cp = p - c;
    const btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const btScalar vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const btScalar va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const btScalar inv = 1 / (va + vb + vc);
    return a + ab * (vb * inv) + ac * (vc * inv);
}

btScalar clamp01(btScalar x) { return std::min(btScalar(1), std::max(btScalar(0), x)); }

// The closest points c1 of segment p1-q1 and c2 of segment p2-q2 (the second of non-zero length). Parallel
// segments take the first one's start, or the nearest point to it.
void closestOnSegments(const btVector3& p1, const btVector3& q1, const btVector3& p2, const btVector3& q2,
                       btVector3& c1, btVector3& c2) {
    const btVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    const btScalar a = d1.dot(d1), e = d2.dot(d2), f = d2.dot(r);
    btScalar s = 0, t;
    if (a <= kMinDistance * kMinDistance) {
        t = clamp01(f / e);
    } else {
        const btScalar c = d1.dot(r), b = d1.dot(d2);
        const btScalar denom = a * e - b * b;
        if (denom > kParallel2 * a * e) s = clamp01((b * f - c * e) / denom);
        t = (b * s + f) / e;
        if (t < 0) {
            t = 0;
            s = clamp01(-c / a);
        } else if (t > 1) {
            t = 1;
            s = clamp01((b - c) / a);
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
}

// Whether x lies on the segment from p to q.
bool onSegment(const btVector3& x, const btVector3& p, const btVector3& q) {
    const btVector3 d = q - p;
    const btScalar t = clamp01(d.dot(x - p) / d.length2());
    return x.distance2(p + d * t) < kOnEdge * kOnEdge;
}

}  // namespace

int capsuleTriangleContacts(const btVector3& a, const btVector3& b, btScalar radius, const btVector3 tri[3],
                            btScalar threshold, CapsuleTriangleContact out[2], unsigned flatEdges) {
    const btScalar reach = radius + threshold;
    btVector3 face = (tri[1] - tri[0]).cross(tri[2] - tri[0]);
    const btScalar area2 = face.length2();
    const bool flat = area2 > kMinArea2;
    const btVector3 ab = b - a;

    // The closest points of the core and the triangle.
    btVector3 onCore = a, onTri = tri[0];
    btScalar best2 = BT_LARGE_FLOAT;
    bool pierced = false;
    if (flat) {
        face /= btSqrt(area2);
        const btScalar ha = face.dot(a - tri[0]), hb = face.dot(b - tri[0]);
        if ((ha > reach && hb > reach) || (ha < -reach && hb < -reach)) return 0;
        if (((ha <= 0 && hb >= 0) || (ha >= 0 && hb <= 0)) && ha != hb) {
            const btVector3 x = a + ab * (ha / (ha - hb));
            bool inside = true;
            for (int i = 0; i < 3 && inside; ++i)
                inside = (tri[(i + 1) % 3] - tri[i]).cross(x - tri[i]).dot(face) >= 0;
            if (inside) {
                pierced = true;
                onCore = onTri = x;
                best2 = 0;
            }
        }
    }
    if (!pierced) {
        auto consider = [&](const btVector3& p, const btVector3& q) {
            const btScalar d2 = p.distance2(q);
            if (d2 < best2) {
                best2 = d2;
                onCore = p;
                onTri = q;
            }
        };
        consider(a, closestOnTriangle(a, tri[0], tri[1], tri[2]));
        consider(b, closestOnTriangle(b, tri[0], tri[1], tri[2]));
        for (int i = 0; i < 3; ++i) {
            const btVector3& p = tri[i];
            const btVector3& q = tri[(i + 1) % 3];
            if (p.distance2(q) <= kMinDistance * kMinDistance) continue;
            btVector3 c1, c2;
            closestOnSegments(a, b, p, q, c1, c2);
            consider(c1, c2);
        }
    }
    if (best2 > reach * reach) return 0;
    const btScalar distance = btSqrt(best2);

    if (flat) {
        // Which side of the face the capsule is on, and whether it lies over the face.
        btScalar side;
        bool overFace;
        if (distance > kMinDistance) {
            side = face.dot(onCore - onTri) / distance;
            overFace = btFabs(side) >= kFaceCos;
        } else {
            side = face.dot((a + b) * btScalar(0.5) - tri[0]);
            overFace = true;
        }
        if (overFace) {
            const btVector3 up = side >= 0 ? face : -face;
            // The part of the core over the triangle: the segment clipped by the planes through its edges.
            btScalar t0 = 0, t1 = 1;
            bool empty = false;
            for (int i = 0; i < 3 && !empty; ++i) {
                const btVector3 inward = face.cross(tri[(i + 1) % 3] - tri[i]);
                const btScalar da = inward.dot(a - tri[i]), db = inward.dot(b - tri[i]);
                if (da < 0 && db < 0) empty = true;
                else if (da < 0) t0 = std::max(t0, da / (da - db));
                else if (db < 0) t1 = std::min(t1, da / (da - db));
            }
            if (!empty && t0 <= t1) {
                btVector3 ends[2] = {a + ab * t0, a + ab * t1};
                btScalar heights[2] = {up.dot(ends[0] - tri[0]), up.dot(ends[1] - tri[0])};
                if (heights[1] < heights[0]) {
                    std::swap(ends[0], ends[1]);
                    std::swap(heights[0], heights[1]);
                }
                const int count = ends[0].distance2(ends[1]) < kSamePoint * kSamePoint ? 1 : 2;
                int n = 0;
                for (int k = 0; k < count; ++k) {
                    const btScalar depth = heights[k] - radius;
                    if (!(depth < threshold)) continue;
                    out[n].normal = up;
                    out[n].point = ends[k] - up * heights[k];
                    out[n].depth = depth;
                    ++n;
                }
                if (n > 0) return n;
            }
        }
    }
    const btScalar depth = distance - radius;
    if (!(depth < threshold)) return 0;
    if (flatEdges != 0) {
        bool onEdge = false, onlyFlat = true;
        for (int i = 0; i < 3; ++i) {
            const btVector3& p = tri[i];
            const btVector3& q = tri[(i + 1) % 3];
            if (p.distance2(q) <= kMinDistance * kMinDistance || !onSegment(onTri, p, q)) continue;
            onEdge = true;
            onlyFlat = onlyFlat && (flatEdges >> i & 1u);
        }
        if (onEdge && onlyFlat) return 0;
    }
    out[0].normal = distance > kMinDistance ? (onCore - onTri) / distance : flat ? face : btVector3(0, 1, 0);
    out[0].point = onTri;
    out[0].depth = depth;
    return 1;
}

}  // namespace newton
