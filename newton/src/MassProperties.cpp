#include "MassProperties.h"

#include <algorithm>
#include <cmath>

namespace newton {
namespace {

constexpr btScalar kPi = btScalar(3.14159265358979323846);

// Ellipsoids are integrated over an octahedron split this many times and pushed onto the sphere.
constexpr int kEllipsoidSplits = 3;
// Chamfer cylinders are integrated over this many rings along the rounded rim, each of this many points.
constexpr int kChamferSlices = 12;
constexpr int kChamferBreaks = 24;
// The flat core disc never shrinks below this radius.
constexpr btScalar kChamferMinCore = btScalar(0.001);
// A capsule's straight part is never shorter than this (so its height is at least 2r + 0.02).
constexpr btScalar kCapsuleMinHalfCylinder = btScalar(0.01);

btMatrix3x3 diag(btScalar x, btScalar y, btScalar z) { return btMatrix3x3(x, 0, 0, 0, y, 0, 0, 0, z); }

// |c|^2 E - c c^T: the parallel-axis term of a unit mass at c.
btMatrix3x3 shiftTerm(const btVector3& c) {
    const btScalar d = c.length2();
    return btMatrix3x3(d - c.x() * c.x(), -c.x() * c.y(), -c.x() * c.z(),
                       -c.y() * c.x(), d - c.y() * c.y(), -c.y() * c.z(),
                       -c.z() * c.x(), -c.z() * c.y(), d - c.z() * c.z());
}

btMatrix3x3 scaled(const btMatrix3x3& m, btScalar s) {
    return btMatrix3x3(m[0][0] * s, m[0][1] * s, m[0][2] * s, m[1][0] * s, m[1][1] * s, m[1][2] * s,
                       m[2][0] * s, m[2][1] * s, m[2][2] * s);
}

btMatrix3x3 added(const btMatrix3x3& a, const btMatrix3x3& b) {
    return btMatrix3x3(a[0][0] + b[0][0], a[0][1] + b[0][1], a[0][2] + b[0][2], a[1][0] + b[1][0],
                       a[1][1] + b[1][1], a[1][2] + b[1][2], a[2][0] + b[2][0], a[2][1] + b[2][1],
                       a[2][2] + b[2][2]);
}

void splitSphereTriangle(MeshIntegrator& mesh, const btVector3& radii, const btVector3& a, const btVector3& b,
                         const btVector3& c, int depth) {
    if (depth == 0) {
        mesh.addTriangle(a * radii, b * radii, c * radii);
        return;
    }
    const btVector3 ab = (a + b).normalized();
    const btVector3 bc = (b + c).normalized();
    const btVector3 ca = (c + a).normalized();
    splitSphereTriangle(mesh, radii, a, ab, ca, depth - 1);
    splitSphereTriangle(mesh, radii, ab, b, bc, depth - 1);
    splitSphereTriangle(mesh, radii, ca, bc, c, depth - 1);
    splitSphereTriangle(mesh, radii, ab, bc, ca, depth - 1);
}

}  // namespace

MassProperties MassProperties::transformed(const btTransform& t) const {
    MassProperties out;
    out.volume = volume;
    out.centroid = t * centroid;
    const btMatrix3x3& r = t.getBasis();
    out.inertia = r * inertia * r.transpose();
    return out;
}

void MeshIntegrator::addTriangle(const btVector3& a, const btVector3& b, const btVector3& c) {
    // Tetrahedron (0, a, b, c): volume, first moment and the second moment integral of x x^T.
    const btScalar v = a.dot(b.cross(c)) / 6;
    const btVector3 s = a + b + c;
    m_volume += v;
    m_first += s * (v / 4);
    const btVector3 p[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            btScalar sum = s[i] * s[j];
            for (const btVector3& q : p) sum += q[i] * q[j];
            m_second[i][j] += v / 20 * sum;
        }
    }
}

bool MeshIntegrator::finish(MassProperties& out) const {
    if (!(std::fabs(m_volume) > btScalar(1e-12))) return false;
    out.volume = std::fabs(m_volume);
    out.centroid = m_first / m_volume;
    // Covariance about the centroid, per unit volume; the winding's sign cancels in the ratio.
    btScalar cov[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) cov[i][j] = m_second[i][j] / m_volume - out.centroid[i] * out.centroid[j];
    const btScalar tr = cov[0][0] + cov[1][1] + cov[2][2];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out.inertia[i][j] = (i == j ? tr : 0) - cov[i][j];
    return true;
}

void CompoundIntegrator::add(const MassProperties& part) {
    m_volume += part.volume;
    m_first += part.centroid * part.volume;
    m_second = added(m_second, scaled(added(part.inertia, shiftTerm(part.centroid)), part.volume));
}

bool CompoundIntegrator::finish(MassProperties& out) const {
    if (!(m_volume > 0)) return false;
    out.volume = m_volume;
    out.centroid = m_first / m_volume;
    out.inertia = added(scaled(m_second, 1 / m_volume), scaled(shiftTerm(out.centroid), -1));
    return true;
}

MassProperties boxMass(const btVector3& size) {
    MassProperties m;
    const btVector3 s2 = size * size;
    m.volume = size.x() * size.y() * size.z();
    m.inertia = diag((s2.y() + s2.z()) / 12, (s2.x() + s2.z()) / 12, (s2.x() + s2.y()) / 12);
    return m;
}

MassProperties sphereMass(btScalar r) {
    MassProperties m;
    m.volume = 4 * kPi * r * r * r / 3;
    const btScalar i = btScalar(0.4) * r * r;
    m.inertia = diag(i, i, i);
    return m;
}

MassProperties ellipsoidMass(const btVector3& radii) {
    MeshIntegrator mesh;
    const btVector3 axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int sx = 0; sx < 2; ++sx) {
        for (int sy = 0; sy < 2; ++sy) {
            for (int sz = 0; sz < 2; ++sz) {
                const btVector3& a = axes[sx];
                btVector3 b = axes[2 + sy];
                btVector3 c = axes[4 + sz];
                // An odd number of negative axes flips the winding.
                if ((sx + sy + sz) % 2 == 1) std::swap(b, c);
                splitSphereTriangle(mesh, radii, a, b, c, kEllipsoidSplits);
            }
        }
    }
    MassProperties m;
    mesh.finish(m);
    m.centroid.setZero();  // symmetric: keep rounding noise out of the origin
    return m;
}

MassProperties cylinderMass(btScalar r, btScalar h) {
    MassProperties m;
    m.volume = kPi * r * r * h;
    const btScalar side = r * r / 4 + h * h / 12;
    m.inertia = diag(r * r / 2, side, side);
    return m;
}

MassProperties coneMass(btScalar r, btScalar h) {
    // The moments are the library's own formulas, not the solid cone's; the centroid sits a quarter of the
    // height above the base.
    MassProperties m;
    m.volume = kPi * r * r * h / 3;
    const btScalar half = h / 2;
    const btScalar side = btScalar(0.15) * r * r + btScalar(0.4) * half * half;
    m.inertia = diag(btScalar(0.3) * r * r, side, side);
    m.centroid.setValue(-h / 4, 0, 0);
    return m;
}

MassProperties capsuleMass(btScalar r, btScalar h) {
    const btScalar len = 2 * std::max(kCapsuleMinHalfCylinder, h / 2 - r);  // straight part
    const btScalar vc = kPi * r * r * len;
    const btScalar vs = 4 * kPi * r * r * r / 3;
    const btScalar mc = vc / (vc + vs);
    const btScalar ms = vs / (vc + vs);
    MassProperties m;
    m.volume = vc + vs;
    const btScalar axial = mc * r * r / 2 + ms * btScalar(0.4) * r * r;
    const btScalar side = mc * (r * r / 4 + len * len / 12) + ms * (btScalar(0.4) * r * r + len * len / 4);
    m.inertia = diag(axial, side, side);
    return m;
}

MassProperties chamferCylinderMass(btScalar r, btScalar h) {
    // Rings along the rounded rim from x = -h/2 to x = +h/2, closed by the two flat faces.
    const btScalar a = h / 2;
    const btScalar core = std::max(kChamferMinCore, r - a);
    btVector3 ring[kChamferSlices + 1][kChamferBreaks];
    for (int j = 0; j <= kChamferSlices; ++j) {
        const btScalar t = kPi * j / kChamferSlices;
        const btScalar x = -a * std::cos(t);
        const btScalar rho = core + a * std::sin(t);
        for (int k = 0; k < kChamferBreaks; ++k) {
            const btScalar phi = 2 * kPi * k / kChamferBreaks;
            ring[j][k].setValue(x, rho * std::cos(phi), rho * std::sin(phi));
        }
    }
    MeshIntegrator mesh;
    const btVector3 bottom(-a, 0, 0), top(a, 0, 0);
    for (int k = 0; k < kChamferBreaks; ++k) {
        const int k1 = (k + 1) % kChamferBreaks;
        for (int j = 0; j < kChamferSlices; ++j) {
            mesh.addTriangle(ring[j][k], ring[j + 1][k], ring[j + 1][k1]);
            mesh.addTriangle(ring[j][k], ring[j + 1][k1], ring[j][k1]);
        }
        mesh.addTriangle(bottom, ring[0][k], ring[0][k1]);
        mesh.addTriangle(top, ring[kChamferSlices][k1], ring[kChamferSlices][k]);
    }
    MassProperties m;
    mesh.finish(m);
    m.centroid.setZero();
    return m;
}

}  // namespace newton
