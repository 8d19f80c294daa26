/*
 * Turns convex collisions into closed face lists with a volume, along two paths. One samples
 * points on a primitive or takes a hull's points, lets Bullet compute their hull and walks its
 * faces; the other takes faces as given and keeps their order. The first runs when a shape is
 * first asked for its polyhedron, and the result stays in the shape's polyhedronCache for later
 * calls. Both paths sum the volume from the faces and refuse a result that is not above zero, so
 * faces wound inwards fail as well.
 */
#include "Polyhedron.h"

#include <cmath>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btConeShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <LinearMath/btConvexHullComputer.h>

#include "EllipsoidShape.h"
#include "NShape.h"

namespace newton {
namespace {

// Points of an ellipsoid of semi-axes r whose poles lie on the x axis; the points with x > 0 are pushed out by
// +stretch along x and the others by -stretch (a capsule's two caps), the equator appearing on both sides.
void roundPoints(btAlignedObjectArray<btVector3>& out, const btVector3& r, btScalar stretch) {
    // The poles are added once here and the loop skips i = 0 and i = kRoundRings, where a ring
    // would shrink to one point repeated 24 times.
    out.push_back(btVector3(r.x() + stretch, 0, 0));
    out.push_back(btVector3(-r.x() - stretch, 0, 0));
    for (int i = 1; i < kRoundRings; ++i) {
        const btScalar theta = SIMD_PI * i / kRoundRings;
        const btScalar x = std::cos(theta), s = std::sin(theta);
        for (int j = 0; j < kRoundSegments; ++j) {
            const btScalar phi = SIMD_2_PI * j / kRoundSegments;
            const btVector3 p(r.x() * x, r.y() * s * std::cos(phi), r.z() * s * std::sin(phi));
            // With 12 rings, i = 6 is the equator. The test is on integers because the computed
            // cosine of a right angle is not exactly 0, and its sign would put the ring on one
            // side only: a capsule would then lose one rim and its straight side would slope. With
            // stretch 0 the two copies coincide, which the hull step tolerates.
            if (2 * i == kRoundRings) {
                out.push_back(p + btVector3(stretch, 0, 0));
                out.push_back(p - btVector3(stretch, 0, 0));
            } else {
                out.push_back(p + btVector3(x > 0 ? stretch : -stretch, 0, 0));
            }
        }
    }
}

// A ring of radius r around the x axis at x.
void ring(btAlignedObjectArray<btVector3>& out, btScalar x, btScalar r) {
    for (int j = 0; j < kRoundSegments; ++j) {
        const btScalar phi = SIMD_2_PI * j / kRoundSegments;
        out.push_back(btVector3(x, r * std::cos(phi), r * std::sin(phi)));
    }
}

}  // namespace

// Searches the whole list for each corner, so the cost is corners times count. On a tie the
// earlier point wins, and a count of 0 leaves the corners as they are.
void snapToPoints(btAlignedObjectArray<btVector3>& corners, const btVector3* points, int count) {
    for (int i = 0; i < corners.size(); ++i) {
        int best = 0;
        for (int j = 1; j < count; ++j)
            if (points[j].distance2(corners[i]) < points[best].distance2(corners[i])) best = j;
        if (count > 0) corners[i] = points[best];
    }
}

// Appends to the index lists, so it must run on a fresh object; on false the object may be partly
// filled and build deletes it. It reads points[0], so count must be at least 1.
bool Polyhedron::fromPoints(const btVector3* points, int count) {
    btConvexHullComputer hull;
    hull.compute(points[0].m_floats, static_cast<int>(sizeof(btVector3)), count, 0, 0);
    if (hull.vertices.size() < 4 || hull.faces.size() < 4) return false;
    // Snapped before the faces are walked, so that the stored points and the volume both use the
    // given coordinates and not the grid's.
    snapToPoints(hull.vertices, points, count);
    m_points = hull.vertices;
    btScalar volume = 0;
    for (int f = 0; f < hull.faces.size(); ++f) {
        const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
        const btConvexHullComputer::Edge* e = first;
        const std::uint32_t start = static_cast<std::uint32_t>(m_indices.size());
        do {
            m_indices.push_back(static_cast<std::uint32_t>(e->getSourceVertex()));
            e = e->getNextEdgeOfFace();
        } while (e != first);
        m_faceStarts.push_back(start);
        m_faceSizes.push_back(static_cast<std::uint32_t>(m_indices.size()) - start);
        const btVector3& a = m_points[static_cast<int>(m_indices[start])];
        // Cuts the face into a fan from its first point (4 points give 0,1,2 and 0,2,3) and adds
        // each triangle's signed tetrahedron to the origin. Parts outside the solid cancel, so the
        // origin may lie anywhere. The end of m_indices serves as the face's end because this face
        // was appended last.
        for (std::uint32_t i = start + 1; i + 1 < m_indices.size(); ++i) {
            volume += a.dot(m_points[static_cast<int>(m_indices[i])].cross(m_points[static_cast<int>(m_indices[i + 1])])) / 6;
        }
    }
    m_volume = volume;
    return volume > 0;
}

// Runs through indices once, face after face. The caller must pass face sizes of at least 1 and
// indices below pointCount, as neither is tested here; ShapeReader::hull checks both first. The
// caller owns the result.
Polyhedron* Polyhedron::fromFaces(const btVector3* points, int pointCount, const std::uint32_t* indices,
                                  const std::uint32_t* faceSizes, std::size_t faceCount) {
    Polyhedron* p = new Polyhedron();
    try {
        for (int i = 0; i < pointCount; ++i) p->m_points.push_back(points[i]);
        btScalar volume = 0;
        for (std::size_t f = 0; f < faceCount; ++f) {
            const std::uint32_t start = static_cast<std::uint32_t>(p->m_indices.size());
            for (std::uint32_t i = 0; i < faceSizes[f]; ++i) p->m_indices.push_back(*indices++);
            p->m_faceStarts.push_back(start);
            p->m_faceSizes.push_back(faceSizes[f]);
            const btVector3& a = points[p->m_indices[start]];
            for (std::uint32_t i = start + 1; i + 1 < p->m_indices.size(); ++i)
                volume += a.dot(points[p->m_indices[i]].cross(points[p->m_indices[i + 1]])) / 6;
        }
        p->m_volume = volume;
    } catch (...) {
        delete p;
        throw;
    }
    // Written as a negated comparison so that a NaN volume is refused too.
    if (!(p->m_volume > 0)) {
        delete p;
        return nullptr;
    }
    return p;
}

// A build that gives NULL leaves the cache empty, so the next call tries again. ShapeReader::hull
// fills the cache itself, and such a shape returns its stored faces here without a build.
const Polyhedron* Polyhedron::of(const NShape& shape) {
    if (!shape.polyhedronCache && shape.isConvex() && shape.pieces().size() == 1)
        shape.polyhedronCache = build(shape.kind(), shape.pieces()[0].core);
    return shape.polyhedronCache;
}

Polyhedron* Polyhedron::build(ShapeKind kind, const btCollisionShape* core) {
    btAlignedObjectArray<btVector3> points;
    switch (kind) {
        case ShapeKind::Box: {
            // The margin is included so that the corners lie on the collision's real surface. The
            // bits of i choose the signs: i = 5 gives +x, -y, +z.
            const btVector3 h = static_cast<const btBoxShape*>(core)->getHalfExtentsWithMargin();
            for (int i = 0; i < 8; ++i)
                points.push_back(btVector3(i & 1 ? h.x() : -h.x(), i & 2 ? h.y() : -h.y(), i & 4 ? h.z() : -h.z()));
            break;
        }
        case ShapeKind::Sphere: {
            const btScalar r = static_cast<const btSphereShape*>(core)->getRadius();
            roundPoints(points, btVector3(r, r, r), 0);
            break;
        }
        case ShapeKind::Ellipsoid:
            roundPoints(points, static_cast<const EllipsoidShape*>(core)->radii(), 0);
            break;
        case ShapeKind::Cylinder: {
            const btVector3 h = static_cast<const btCylinderShape*>(core)->getHalfExtentsWithMargin();
            ring(points, h.x(), h.y());
            ring(points, -h.x(), h.y());
            break;
        }
        case ShapeKind::ChamferCylinder: {
            // A flat core disc swept by a sphere of the rim radius: rings along the rim's half torus.
            const btVector3 h = static_cast<const btCylinderShape*>(core)->getHalfExtentsWithMargin();
            // The half thickness is the rim radius. With h.x() = 0.2 and h.y() = 1 the core radius
            // is 0.8: the rings go from radius 0.8 at x = -0.2 over radius 1 at x = 0 back to 0.8
            // at x = 0.2.
            const btScalar rim = h.x(), coreRadius = h.y() - rim;
            for (int i = 0; i <= kRoundRings; ++i) {
                const btScalar psi = SIMD_PI * i / kRoundRings - SIMD_HALF_PI;
                ring(points, rim * std::sin(psi), coreRadius + rim * std::cos(psi));
            }
            break;
        }
        case ShapeKind::Cone: {
            const btConeShape* cone = static_cast<const btConeShape*>(core);
            points.push_back(btVector3(cone->getHeight() / 2, 0, 0));
            ring(points, -cone->getHeight() / 2, cone->getRadius());
            break;
        }
        case ShapeKind::Capsule: {
            const btCapsuleShape* capsule = static_cast<const btCapsuleShape*>(core);
            const btScalar r = capsule->getRadius();
            // The half height leaves out the caps: radius 0.5 and half height 1 put the poles at x
            // = 1.5 and -1.5 and the rims at 1 and -1.
            roundPoints(points, btVector3(r, r, r), capsule->getHalfHeight());
            break;
        }
        case ShapeKind::ConvexHull: {
            const btConvexHullShape* hull = static_cast<const btConvexHullShape*>(core);
            for (int i = 0; i < hull->getNumPoints(); ++i) points.push_back(hull->getUnscaledPoints()[i]);
            break;
        }
        default: return nullptr;
    }
    // Fewer than four points enclose no volume, and &points[0] below needs a non-empty array.
    if (points.size() < 4) return nullptr;
    Polyhedron* p = new Polyhedron();
    try {
        if (!p->fromPoints(&points[0], points.size())) {
            delete p;
            return nullptr;
        }
    } catch (...) {
        delete p;
        throw;
    }
    return p;
}

}  // namespace newton
