#include "NTriangleContact.h"

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btConeShape.h>
#include <BulletCollision/CollisionShapes/btCylinderShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include "CapsuleTriangle.h"
#include "NDispatcher.h"

namespace newton {
namespace {

// An edge axis wins over the best face axis only when it is clearly shallower: near ties (a face resting on
// a face has edge axes just as deep) keep the face, whose clipping gives the whole patch.
constexpr btScalar kEdgeRelTolerance = btScalar(0.95);
constexpr btScalar kEdgeAbsTolerance = btScalar(0.005);
// The triangle's face is the reference unless another axis is shallower by this much (m). A body sliding
// over a floor of triangles overlaps the next one by a sliver at first, and that sliver's axis (the body's
// front face, or an edge across the floor) would push it back and let it sink.
constexpr btScalar kTrianglePreference = btScalar(0.04);
// A round shape's flat end lies on a triangle when their normals are this close (cos 2 degrees).
constexpr btScalar kFlatEndCos = btScalar(0.99939);
// Points around a round shape's flat end.
constexpr int kEndSegments = 24;
// Cross products of edges shorter than this are parallel edges and give no axis.
constexpr btScalar kMinAxis2 = btScalar(1e-10);

struct Triangle {
    btVector3 v[3];
    btVector3 normal;  // unit, counter-clockwise
};

Triangle worldTriangle(const btCollisionObjectWrapper* w) {
    const btTriangleShape* tri = static_cast<const btTriangleShape*>(w->getCollisionShape());
    Triangle t;
    for (int i = 0; i < 3; ++i) t.v[i] = w->getWorldTransform() * tri->m_vertices1[i];
    t.normal = (t.v[1] - t.v[0]).cross(t.v[2] - t.v[0]);
    const btScalar l2 = t.normal.length2();
    t.normal = l2 > 0 ? t.normal / btSqrt(l2) : btVector3(0, 1, 0);
    return t;
}

void span(const btVertexArray& points, const btVector3& axis, btScalar& lo, btScalar& hi) {
    lo = hi = axis.dot(points[0]);
    for (int i = 1; i < points.size(); ++i) {
        const btScalar d = axis.dot(points[i]);
        lo = btMin(lo, d);
        hi = btMax(hi, d);
    }
}

btScalar triangleMax(const Triangle& t, const btVector3& axis) {
    return btMax(axis.dot(t.v[0]), btMax(axis.dot(t.v[1]), axis.dot(t.v[2])));
}

// The flat ends of an upright (x-axis) cylinder or cone: their count, outward normals, centres and radius
// in the shape's frame.
struct FlatEnds {
    int count = 0;
    btVector3 normal[2];
    btVector3 centre[2];
    btScalar radius = 0;
};

FlatEnds flatEnds(const btCollisionShape* shape) {
    FlatEnds e;
    if (shape->getShapeType() == CYLINDER_SHAPE_PROXYTYPE) {
        const btCylinderShape* c = static_cast<const btCylinderShape*>(shape);
        if (c->getUpAxis() != 0) return e;
        // The flat disc inside the rounded rim of the margin.
        const btVector3 half = c->getHalfExtentsWithoutMargin();
        const btScalar x = half.x() + c->getMargin();
        e.count = 2;
        e.normal[0] = btVector3(1, 0, 0);
        e.centre[0] = btVector3(x, 0, 0);
        e.normal[1] = btVector3(-1, 0, 0);
        e.centre[1] = btVector3(-x, 0, 0);
        e.radius = half.y();
    } else if (shape->getShapeType() == CONE_SHAPE_PROXYTYPE) {
        const btConeShape* c = static_cast<const btConeShape*>(shape);
        if (c->getConeUpIndex() != 0) return e;
        e.count = 1;
        e.normal[0] = btVector3(-1, 0, 0);
        e.centre[0] = btVector3(-c->getHeight() / 2 - c->getMargin(), 0, 0);
        e.radius = c->getRadius();
    }
    return e;
}

// The edges the triangle shares with a neighbour in its plane, as bits of capsuleTriangleContacts, from the
// tree's edge table (NTreeMesh builds one for the tree's edge smoothing), by the triangle's number that
// Bullet's tree walk gave its wrapper.
unsigned flatEdges(const btCollisionObjectWrapper* triangle) {
    const btCollisionShape* tree = triangle->getCollisionObject()->getCollisionShape();
    if (tree->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) return 0;
    const btTriangleInfoMap* map = static_cast<const btBvhTriangleMeshShape*>(tree)->getTriangleInfoMap();
    if (!map) return 0;
    // Bullet's key of a triangle in the table (btInternalEdgeUtility).
    const btTriangleInfo* info = map->find((triangle->m_partId << (31 - MAX_NUM_PARTS_IN_BITS)) | triangle->m_index);
    if (!info) return 0;
    // Bullet gives an edge in the plane of its neighbour the angle 0; an edge without one keeps 2 pi.
    return (info->m_edgeV0V1Angle == 0 ? 1u : 0u) | (info->m_edgeV1V2Angle == 0 ? 2u : 0u) |
           (info->m_edgeV2V0Angle == 0 ? 4u : 0u);
}

// Capsules and spheres, whose contacts have a closed form.
bool hasClosedForm(const btCollisionShape* shape) {
    return shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE || shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
}

// A box's or hull's faces, which its collision hands it (NShape::setContactFaces).
const btConvexPolyhedron* polyhedronOf(const btCollisionShape* shape) {
    const int type = shape->getShapeType();
    if (type != BOX_SHAPE_PROXYTYPE && type != CONVEX_HULL_SHAPE_PROXYTYPE) return nullptr;
    return static_cast<const btConvexPolyhedron*>(shape->getUserPointer());
}

}  // namespace

void SpreadResult::flush() {
    int chosen[5];
    int n = 0;
    auto choose = [&](int i) {
        for (int k = 0; k < n; ++k)
            if (chosen[k] == i) return;
        chosen[n++] = i;
    };
    if (m_count <= 4) {
        for (int i = 0; i < m_count; ++i) chosen[n++] = i;
    } else {
        btVector3 u, v;
        btPlaneSpace1(m_normal, u, v);
        int deepest = 0, uLo = 0, uHi = 0, vLo = 0, vHi = 0;
        for (int i = 1; i < m_count; ++i) {
            if (m_depths[i] < m_depths[deepest]) deepest = i;
            if (u.dot(m_points[i]) < u.dot(m_points[uLo])) uLo = i;
            if (u.dot(m_points[i]) > u.dot(m_points[uHi])) uHi = i;
            if (v.dot(m_points[i]) < v.dot(m_points[vLo])) vLo = i;
            if (v.dot(m_points[i]) > v.dot(m_points[vHi])) vHi = i;
        }
        choose(deepest);
        choose(uLo);
        choose(uHi);
        choose(vLo);
        choose(vHi);
        if (n == 5) {
            // Four: the extreme nearest the deepest point goes.
            int nearest = 1;
            for (int k = 2; k < 5; ++k)
                if (m_points[chosen[k]].distance2(m_points[deepest]) < m_points[chosen[nearest]].distance2(m_points[deepest]))
                    nearest = k;
            chosen[nearest] = chosen[--n];
        }
    }
    for (int k = 0; k < n; ++k) {
        const btVector3& p = m_points[chosen[k]];
        const btScalar d = m_depths[chosen[k]];
        if (m_flip) m_out->addContactPoint(-m_normal, p + m_normal * d, d);
        else m_out->addContactPoint(m_normal, p, d);
    }
}

NTriangleContactScratch::NTriangleContactScratch() {
    triangle.m_vertices.resize(3);
    triangle.m_faces.resize(2);
    for (int f = 0; f < 2; ++f) triangle.m_faces[f].m_indices.resize(3);
    worldPoints.reserve(64);
    otherPoints.reserve(64);
    clipIn.reserve(64);
    clipOut.reserve(64);
}

const btConvexPolyhedron* NTriangleContact::facesOf(const btCollisionShape* shape) {
    return polyhedronOf(shape);
}

bool NTriangleContact::handles(const btCollisionShape* shape) {
    return polyhedronOf(shape) != nullptr || flatEnds(shape).count > 0 || hasClosedForm(shape);
}

btCollisionAlgorithm* NTriangleContact::CreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                                         const btCollisionObjectWrapper* body0,
                                                                         const btCollisionObjectWrapper* body1) {
    if (!handles(body0->getCollisionShape()) || body1->getCollisionShape()->getShapeType() != TRIANGLE_SHAPE_PROXYTYPE)
        return fallback->CreateCollisionAlgorithm(ci, body0, body1);
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(NTriangleContact));
    NTriangleContact* a = new (mem) NTriangleContact(ci.m_manifold, ci, body0, body1);
    if (flatEnds(body0->getCollisionShape()).count > 0) a->m_fallback = fallback->CreateCollisionAlgorithm(ci, body0, body1);
    return a;
}

NTriangleContact::NTriangleContact(btPersistentManifold* manifold, const btCollisionAlgorithmConstructionInfo& ci,
                                   const btCollisionObjectWrapper* convex, const btCollisionObjectWrapper* triangle)
    : btActivatingCollisionAlgorithm(ci, convex, triangle),
      m_manifold(manifold),
      m_scratch(static_cast<NDispatcher*>(ci.m_dispatcher1)->triangleScratch()) {
    if (!m_manifold) {
        m_manifold = m_dispatcher->getNewManifold(convex->getCollisionObject(), triangle->getCollisionObject());
        m_ownManifold = true;
    }
}

NTriangleContact::~NTriangleContact() {
    if (m_fallback) {
        m_fallback->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(m_fallback);
    }
    if (m_ownManifold && m_manifold) m_dispatcher->releaseManifold(m_manifold);
}

void NTriangleContact::getAllContactManifolds(btManifoldArray& manifolds) {
    if (m_manifold && m_ownManifold) manifolds.push_back(m_manifold);
}

void NTriangleContact::processCollision(const btCollisionObjectWrapper* convex, const btCollisionObjectWrapper* triangle,
                                        const btDispatcherInfo& info, btManifoldResult* result) {
    if (!m_manifold) return;
    result->setPersistentManifold(m_manifold);
    const btScalar threshold = m_manifold->getContactBreakingThreshold() + result->m_closestPointDistanceThreshold;
    if (const btConvexPolyhedron* hull = polyhedronOf(convex->getCollisionShape())) {
        polyhedronContacts(*hull, convex, triangle, threshold, result);
    } else if (hasClosedForm(convex->getCollisionShape())) {
        capsuleContacts(convex, triangle, threshold, result);
    } else {
        roundContacts(convex, triangle, info, threshold, result);
    }
    if (m_ownManifold) result->refreshContactPoints();
}

void NTriangleContact::polyhedronContacts(const btConvexPolyhedron& hull, const btCollisionObjectWrapper* convex,
                                          const btCollisionObjectWrapper* triangle, btScalar threshold,
                                          btManifoldResult* result) {
    const btTransform& tr = convex->getWorldTransform();
    const Triangle t = worldTriangle(triangle);
    btVertexArray& points = m_scratch.worldPoints;
    points.resize(0);
    btVector3 centre(0, 0, 0);
    for (int i = 0; i < hull.m_vertices.size(); ++i) {
        points.push_back(tr * hull.m_vertices[i]);
        centre += points[i];
    }
    if (points.size() == 0) return;
    centre /= btScalar(points.size());
    const btVector3 toConvex = centre - (t.v[0] + t.v[1] + t.v[2]) / 3;

    // Depth of the overlap along an axis pointing from the triangle towards the shape.
    auto depthAlong = [&](const btVector3& axis) {
        btScalar lo, hi;
        span(points, axis, lo, hi);
        return triangleMax(t, axis) - lo;
    };

    // The triangle's face.
    const btVector3 triAxis = t.normal.dot(toConvex) >= 0 ? t.normal : -t.normal;
    const btScalar triDepth = depthAlong(triAxis);
    if (triDepth < -threshold) return;
    // The shape's faces: each faces the triangle along minus its outward normal.
    btScalar faceDepth = BT_LARGE_FLOAT;
    btVector3 faceAxis = triAxis;
    for (int f = 0; f < hull.m_faces.size(); ++f) {
        const btScalar* p = hull.m_faces[f].m_plane;
        const btVector3 axis = -(tr.getBasis() * btVector3(p[0], p[1], p[2]));
        const btScalar d = depthAlong(axis);
        if (d < -threshold) return;
        if (d < faceDepth) {
            faceDepth = d;
            faceAxis = axis;
        }
    }
    // Edge against edge.
    btScalar edgeDepth = BT_LARGE_FLOAT;
    btVector3 edgeAxis = triAxis;
    for (int e = 0; e < hull.m_uniqueEdges.size(); ++e) {
        const btVector3 edge = tr.getBasis() * hull.m_uniqueEdges[e];
        for (int k = 0; k < 3; ++k) {
            btVector3 axis = edge.cross(t.v[(k + 1) % 3] - t.v[k]);
            const btScalar l2 = axis.length2();
            if (l2 < kMinAxis2) continue;
            axis /= btSqrt(l2);
            if (axis.dot(toConvex) < 0) axis = -axis;
            const btScalar d = depthAlong(axis);
            if (d < -threshold) return;
            if (d < edgeDepth) {
                edgeDepth = d;
                edgeAxis = axis;
            }
        }
    }

    if (triDepth <= btMin(faceDepth, edgeDepth) + kTrianglePreference) {
        // The shape's face turned most against the triangle, clipped by the triangle.
        int incident = -1;
        btScalar most = BT_LARGE_FLOAT;
        for (int f = 0; f < hull.m_faces.size(); ++f) {
            const btScalar* p = hull.m_faces[f].m_plane;
            const btScalar d = (tr.getBasis() * btVector3(p[0], p[1], p[2])).dot(triAxis);
            if (d < most) {
                most = d;
                incident = f;
            }
        }
        if (incident < 0) return;
        const btFace& face = hull.m_faces[incident];
        m_scratch.clipIn.resize(0);
        for (int i = 0; i < face.m_indices.size(); ++i) m_scratch.clipIn.push_back(points[face.m_indices[i]]);
        clipAgainstTriangle(triAxis, triangle, threshold, result);
        return;
    }
    m_scratch.clipIn.resize(0);
    for (int i = 0; i < 3; ++i) m_scratch.clipIn.push_back(t.v[i]);
    SpreadResult spread(result, false);
    if (edgeDepth + kEdgeAbsTolerance < kEdgeRelTolerance * faceDepth) {
        // Edges cross: the shape's face nearest the axis clips the triangle.
        btPolyhedralContactClipping::clipFaceAgainstHull(edgeAxis, hull, tr, m_scratch.clipIn, m_scratch.clipOut,
                                                         -BT_LARGE_FLOAT, threshold, spread);
    } else {
        // A face of the shape: it clips the triangle.
        btPolyhedralContactClipping::clipFaceAgainstHull(faceAxis, hull, tr, m_scratch.clipIn, m_scratch.clipOut,
                                                         -BT_LARGE_FLOAT, threshold, spread);
    }
    spread.flush();
}

void NTriangleContact::capsuleContacts(const btCollisionObjectWrapper* convex, const btCollisionObjectWrapper* triangle,
                                       btScalar threshold, btManifoldResult* result) {
    const btCollisionShape* shape = convex->getCollisionShape();
    const btTransform& tr = convex->getWorldTransform();
    // A sphere is a capsule whose core is its centre.
    btVector3 half(0, 0, 0);
    btScalar radius;
    if (shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
        const btCapsuleShape* capsule = static_cast<const btCapsuleShape*>(shape);
        half[capsule->getUpAxis()] = capsule->getHalfHeight();
        radius = capsule->getRadius();
    } else {
        radius = static_cast<const btSphereShape*>(shape)->getRadius();
    }
    const Triangle t = worldTriangle(triangle);
    // A tree's triangles have no margin unless the tree was given one.
    radius += triangle->getCollisionShape()->getMargin();
    CapsuleTriangleContact contacts[2];
    const int n = capsuleTriangleContacts(tr * -half, tr * half, radius, t.v, threshold, contacts,
                                          flatEdges(triangle));
    for (int i = 0; i < n; ++i) result->addContactPoint(contacts[i].normal, contacts[i].point, contacts[i].depth);
}

void NTriangleContact::roundContacts(const btCollisionObjectWrapper* convex, const btCollisionObjectWrapper* triangle,
                                     const btDispatcherInfo& info, btScalar threshold, btManifoldResult* result) {
    const FlatEnds ends = flatEnds(convex->getCollisionShape());
    const btTransform& tr = convex->getWorldTransform();
    const Triangle t = worldTriangle(triangle);
    const btVector3 axis = t.normal.dot(tr.getOrigin() - t.v[0]) >= 0 ? t.normal : -t.normal;
    for (int i = 0; i < ends.count; ++i) {
        const btVector3 n = tr.getBasis() * ends.normal[i];
        if (-n.dot(axis) < kFlatEndCos) continue;
        // The end lies on the triangle: its rim, clipped by the triangle.
        m_scratch.clipIn.resize(0);
        for (int k = 0; k < kEndSegments; ++k) {
            const btScalar a = SIMD_2_PI * btScalar(k) / kEndSegments;
            const btVector3 local = ends.centre[i] + btVector3(0, ends.radius * btCos(a), ends.radius * btSin(a));
            m_scratch.clipIn.push_back(tr * local);
        }
        clipAgainstTriangle(axis, triangle, threshold, result);
        return;
    }
    if (m_fallback) m_fallback->processCollision(convex, triangle, info, result);
}

void NTriangleContact::clipAgainstTriangle(const btVector3& normal, const btCollisionObjectWrapper* triangle,
                                           btScalar threshold, btManifoldResult* result) {
    const Triangle t = worldTriangle(triangle);
    btConvexPolyhedron& poly = m_scratch.triangle;
    for (int i = 0; i < 3; ++i) poly.m_vertices[i] = t.v[i];
    const int order[2][3] = {{0, 1, 2}, {0, 2, 1}};
    for (int f = 0; f < 2; ++f) {
        const btVector3 n = f == 0 ? t.normal : -t.normal;
        btFace& face = poly.m_faces[f];
        for (int i = 0; i < 3; ++i) face.m_indices[i] = order[f][i];
        face.m_plane[0] = n.x();
        face.m_plane[1] = n.y();
        face.m_plane[2] = n.z();
        face.m_plane[3] = -n.dot(t.v[0]);
    }
    SpreadResult spread(result, true);
    btPolyhedralContactClipping::clipFaceAgainstHull(-normal, poly, btTransform::getIdentity(), m_scratch.clipIn,
                                                     m_scratch.clipOut, -BT_LARGE_FLOAT, threshold, spread);
    spread.flush();
}

}  // namespace newton
