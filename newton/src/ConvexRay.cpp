/*
 * Finds where a ray first enters one convex part, using closed formulas for most shapes and a
 * distance march for the chamfer cylinder. convexRayCast moves both ends of the ray into the
 * part's frame, and part picks the routine for the shape's kind. Each routine offers candidate
 * entries to the shared Ray, which keeps the earliest one under the limit. The direction is left
 * unnormalised, so t is the fraction of the way from start to end in every routine and needs no
 * conversion on return.
 */
#include "ConvexRay.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btConeShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include "EllipsoidShape.h"
#include "NShape.h"
#include "Polyhedron.h"

namespace newton {
namespace {

// Steps of the distance march over a chamfer cylinder's rounded rim, and the distance that counts as on it.
constexpr int kMarchSteps = 256;
constexpr double kMarchTolerance = 1e-7;

// Double precision vector, since the squared terms and differences in the root formulas lose too
// much in single precision.
struct V {
    double x, y, z;
};

V v(const btVector3& b) { return V{b.x(), b.y(), b.z()}; }
double dot(const V& a, const V& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A ray p + t d in a part's frame; the best entry so far.
struct Ray {
    V p, d;
    // Starts as the caller's limit and shrinks with each accepted entry, so later offers must beat
    // it.
    double best;
    V normal{0, 0, 0};
    bool found = false;

    V at(double t) const { return V{p.x + t * d.x, p.y + t * d.y, p.z + t * d.z}; }
    void offer(double t, const V& n) {
        // Entries behind the start are refused, as is one exactly at the limit; on a tie the first
        // offer keeps its normal.
        if (t >= 0 && t < best) {
            best = t;
            normal = n;
            found = true;
        }
    }
};

// The smaller root of a t^2 + b t + c = 0 (false when none).
bool firstRoot(double a, double b, double c, double& t0, double& t1) {
    // No quadratic term: for a cylinder the ray runs parallel to the axis, where only the end caps
    // can be entered.
    if (a == 0) return false;
    const double disc = b * b - 4 * a * c;
    if (disc < 0) return false;
    const double s = std::sqrt(disc);
    // b and s are added with like signs, which avoids the cancellation of the textbook formula;
    // the other root follows from the product c / a. For t^2 - 5t + 6, s = 1 and q = 3, giving 3
    // and 6 / 3 = 2, then swapped into order. q is zero only when both roots are zero.
    const double q = b < 0 ? -(b - s) / 2 : -(b + s) / 2;
    t0 = q / a;
    t1 = q != 0 ? c / q : t0;
    if (t0 > t1) std::swap(t0, t1);
    return true;
}

// Convex polyhedron given by planes n . x <= w.
struct Clip {
    // The ray is inside the solid from the latest entry through any plane to the earliest exit.
    // Normals must be of unit length, since the winning one is returned as the hit normal.
    double enter = -1e300, leave = 1e300;
    V normal{0, 0, 0};
    bool miss = false;
    void plane(const Ray& r, const V& n, double w) {
        const double dn = dot(n, r.d), dist = dot(n, r.p) - w;
        // A ray parallel to the plane never crosses it, so it either misses the whole solid or is
        // not limited by this plane.
        if (dn == 0) {
            if (dist > 0) miss = true;
            return;
        }
        // For the face x = -1 (n = (-1, 0, 0), w = 1), a start at x = -3 and d.x = 4 give dn = -4
        // and dist = 2, so the ray enters at t = 0.5.
        const double t = -dist / dn;
        if (dn < 0) {
            if (t > enter) {
                enter = t;
                normal = n;
            }
        } else {
            leave = std::min(leave, t);
        }
    }
    void finish(Ray& r) const {
        if (miss || enter > leave || enter < 0) return;  // missed, or started inside
        r.offer(enter, normal);
    }
};

// Two opposite planes per axis share the same distance from the centre, as the box is centred on
// its frame.
void box(Ray& r, const btVector3& half) {
    Clip c;
    for (int k = 0; k < 3; ++k) {
        V n{0, 0, 0};
        (&n.x)[k] = 1;
        c.plane(r, n, half[k]);
        (&n.x)[k] = -1;
        c.plane(r, n, half[k]);
    }
    c.finish(r);
}

void polyhedron(Ray& r, const Polyhedron& poly) {
    Clip c;
    for (int f = 0; f < poly.faceCount(); ++f) {
        const btVector3& a = poly.point(f, 0);
        btVector3 n(0, 0, 0);
        // Summing the fan's cross products gives a normal weighted by area, so collinear corners
        // do no harm. It points outwards only if the face is wound counter-clockwise from outside.
        for (int i = 1; i + 1 < poly.faceSize(f); ++i) n += (poly.point(f, i) - a).cross(poly.point(f, i + 1) - a);
        if (!(n.length2() > 0)) continue;
        n.normalize();
        c.plane(r, v(n), dot(v(n), v(a)));
    }
    c.finish(r);
}

// An ellipsoid of semi-axes e centred at x = cx on the axis.
void ellipsoid(Ray& r, const V& e, double cx) {
    // Scaling space by the semi-axes turns the ellipsoid into a unit sphere and leaves t
    // unchanged. With e.x = 2, p.x = -6 and d.x = 8 the scaled ray is -3 + 4t, which meets the
    // sphere at t = 0.5, or x = -2 unscaled.
    const V p{(r.p.x - cx) / e.x, r.p.y / e.y, r.p.z / e.z}, d{r.d.x / e.x, r.d.y / e.y, r.d.z / e.z};
    const double c = dot(p, p) - 1;
    if (c <= 0) return;  // starts inside
    double t0, t1;
    if (!firstRoot(dot(d, d), 2 * dot(p, d), c, t0, t1)) return;
    // The library's normal: that of the unit sphere the ellipsoid is scaled from.
    const V n{p.x + t0 * d.x, p.y + t0 * d.y, p.z + t0 * d.z};
    const double len = std::sqrt(dot(n, n));
    r.offer(t0, V{n.x / len, n.y / len, n.z / len});
}

// A cylinder of radius rad about the x axis between x = -h and x = +h.
void cylinder(Ray& r, double rad, double h) {
    const double rho2 = r.p.y * r.p.y + r.p.z * r.p.z;
    if (std::fabs(r.p.x) <= h && rho2 <= rad * rad) return;  // starts inside
    double t0, t1;
    if (firstRoot(r.d.y * r.d.y + r.d.z * r.d.z, 2 * (r.p.y * r.d.y + r.p.z * r.d.z), rho2 - rad * rad, t0, t1)) {
        // Only the smaller root can be an entry through the side; if it lies beyond the ends, the
        // ray can enter only through a cap.
        const V q = r.at(t0);
        if (std::fabs(q.x) <= h) {
            const double len = std::sqrt(q.y * q.y + q.z * q.z);
            if (len > 0) r.offer(t0, V{0, q.y / len, q.z / len});
        }
    }
    for (double side : {-1.0, 1.0}) {
        // A cap counts only when the start is beyond it and the ray heads back towards it, which
        // also rules out a zero divisor. With h = 1, p.x = 3 and d.x = -4, t is 0.5.
        if (side * r.p.x <= h || side * r.d.x >= 0) continue;
        const double t = (side * h - r.p.x) / r.d.x;
        const V q = r.at(t);
        if (q.y * q.y + q.z * q.z <= rad * rad) r.offer(t, V{side, 0, 0});
    }
}

// A cone about the x axis: base of radius rad at x = -h/2, apex at x = +h/2.
void cone(Ray& r, double rad, double h) {
    // k is the radius gained per unit of distance from the apex: rad = 1 and h = 2 give k = 0.5
    // and a radius of 0.5 halfway up.
    const double a = h / 2, k = rad / h;
    auto radiusAt = [&](double x) { return k * (a - x); };
    const double rho = std::sqrt(r.p.y * r.p.y + r.p.z * r.p.z);
    if (r.p.x >= -a && r.p.x <= a && rho <= radiusAt(r.p.x)) return;  // starts inside
    const double ux = a - r.p.x;
    double t0, t1;
    if (firstRoot(r.d.y * r.d.y + r.d.z * r.d.z - k * k * r.d.x * r.d.x,
                  2 * (r.p.y * r.d.y + r.p.z * r.d.z + k * k * ux * r.d.x),
                  r.p.y * r.p.y + r.p.z * r.p.z - k * k * ux * ux, t0, t1)) {
        // The quadratic describes a double cone, so the smaller root may lie on the mirrored half
        // past the apex. Both roots are tried and the range check drops those off the real cone.
        for (double t : {t0, t1}) {
            const V q = r.at(t);
            if (q.x < -a || q.x > a) continue;
            // The gradient of the cone's equation; it vanishes at the apex, where no normal exists
            // and no entry is offered.
            V n{k * k * (a - q.x), q.y, q.z};
            const double len = std::sqrt(dot(n, n));
            if (len > 0) r.offer(t, V{n.x / len, n.y / len, n.z / len});
        }
    }
    // The base can be entered only from below, by a ray going towards the apex.
    if (r.p.x < -a && r.d.x > 0) {
        const double t = (-a - r.p.x) / r.d.x;
        const V q = r.at(t);
        if (q.y * q.y + q.z * q.z <= rad * rad) r.offer(t, V{-1, 0, 0});
    }
}

// A flat disc of radius core about the x axis swept by a sphere of radius rim: marched by its exact distance.
void chamfer(Ray& r, double core, double rim) {
    // Over the flat faces the radial part is zero and only the height counts; past the core it is
    // the distance to the disc's edge, less the rim.
    auto distance = [&](const V& q) {
        const double radial = std::max(std::sqrt(q.y * q.y + q.z * q.z) - core, 0.0);
        return std::sqrt(radial * radial + q.x * q.x) - rim;
    };
    if (distance(r.p) <= 0) return;  // starts inside
    // Start where the segment enters the shape's box.
    Ray boxRay = r;
    boxRay.best = r.best;
    const double reach = core + rim;
    box(boxRay, btVector3(btScalar(rim), btScalar(reach), btScalar(reach)));
    if (!boxRay.found) return;
    const double length = std::sqrt(dot(r.d, r.d));
    double t = boxRay.best;
    for (int step = 0; step < kMarchSteps && t < r.best; ++step) {
        const V q = r.at(t);
        const double dist = distance(q);
        if (dist <= kMarchTolerance * std::max(1.0, reach)) {
            const double rho = std::sqrt(q.y * q.y + q.z * q.z);
            V n{q.x, 0, 0};
            if (rho > core) {
                // Over the rim the normal points away from the nearest point of the disc's edge:
                // core = 1 and rho = 1.25 give s = 0.2, keeping 0.25 of the radial offset. Over
                // the flat part it stays along the axis.
                const double s = (rho - core) / rho;
                n = V{q.x, q.y * s, q.z * s};
            }
            const double len = std::sqrt(dot(n, n));
            if (len > 0) r.offer(t, V{n.x / len, n.y / len, n.z / len});
            return;
        }
        // No surface is nearer than dist, so the step cannot jump past one. Dividing by the ray's
        // length turns it into a fraction: 0.5 on a ray of length 10 advances t by 0.05.
        t += dist / length;
    }
}

// The entry into one convex part in its own frame.
void part(Ray& r, const NShape& s) {
    // The casts below rely on the kind matching the core's Bullet class, so a new kind needs its
    // own case here.
    if (s.pieces().size() != 1) return;
    const btCollisionShape* core = s.pieces()[0].core;
    switch (s.kind()) {
        case ShapeKind::Box: box(r, static_cast<const btBoxShape*>(core)->getHalfExtentsWithMargin()); break;
        case ShapeKind::Sphere: {
            const double rad = static_cast<const btSphereShape*>(core)->getRadius();
            ellipsoid(r, V{rad, rad, rad}, 0);
            break;
        }
        case ShapeKind::Ellipsoid: ellipsoid(r, v(static_cast<const EllipsoidShape*>(core)->radii()), 0); break;
        case ShapeKind::Cylinder: {
            const btVector3 h = static_cast<const btCylinderShape*>(core)->getHalfExtentsWithMargin();
            cylinder(r, h.y(), h.x());
            break;
        }
        case ShapeKind::ChamferCylinder: {
            const btVector3 h = static_cast<const btCylinderShape*>(core)->getHalfExtentsWithMargin();
            // The half extents hold the rim radius in x and the full outer radius in y: (0.25, 1,
            // 1) gives a core of 0.75 and a rim of 0.25.
            chamfer(r, h.y() - h.x(), h.x());
            break;
        }
        case ShapeKind::Cone: {
            const btConeShape* c = static_cast<const btConeShape*>(core);
            cone(r, c->getRadius(), c->getHeight());
            break;
        }
        case ShapeKind::Capsule: {
            const btCapsuleShape* c = static_cast<const btCapsuleShape*>(core);
            const double rad = c->getRadius(), half = c->getHalfHeight();
            // A capsule is the union of a cylinder and a sphere at each end; for a ray from
            // outside, the earliest offer is the entry into the whole.
            cylinder(r, rad, half);
            ellipsoid(r, V{rad, rad, rad}, half);
            ellipsoid(r, V{rad, rad, rad}, -half);
            break;
        }
        case ShapeKind::ConvexHull:
            if (const Polyhedron* poly = Polyhedron::of(s)) polyhedron(r, *poly);
            break;
        default: break;
    }
}

}  // namespace

// On a miss fraction and normal keep their old values. The fraction is measured along the whole of
// from-to, whatever the limit.
bool convexRayCast(const NShape& part, const btTransform& at, const btVector3& from, const btVector3& to,
                   btScalar limit, btScalar& fraction, btVector3& normal) {
    Ray r{v(at.invXform(from)), {0, 0, 0}, limit};
    const V q = v(at.invXform(to));
    r.d = V{q.x - r.p.x, q.y - r.p.y, q.z - r.p.z};
    // Qualified because the parameter named part hides the function.
    newton::part(r, part);
    if (!r.found) return false;
    fraction = static_cast<btScalar>(r.best);
    // A normal is a direction, so only the rotation applies and not the translation.
    normal = at.getBasis() * btVector3(btScalar(r.normal.x), btScalar(r.normal.y), btScalar(r.normal.z));
    return true;
}

}  // namespace newton
