#include "NHullContact.h"

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "NDispatcher.h"

namespace newton {
namespace {

// An edge pair wins over the best face only when it is clearly shallower: a face resting on a face has edge
// axes just as deep, and the face's clipping gives the whole patch.
constexpr btScalar kEdgeRelTolerance = btScalar(0.05);
constexpr btScalar kEdgeAbsTolerance = btScalar(0.005);
// The last step's reference face stays unless another face is shallower by this much (m): a crate rocking
// on another keeps the lower one's top as its reference instead of a normal that turns with it.
constexpr btScalar kKeepReference = btScalar(0.01);
// Cross products of edges shorter than this are parallel edges and give no axis.
constexpr btScalar kMinAxis2 = btScalar(1e-10);

void toWorld(const btConvexPolyhedron& hull, const btTransform& tr, btVertexArray& out, btVector3& centre,
             btScalar& radius) {
    out.resize(0);
    centre.setZero();
    for (int i = 0; i < hull.m_vertices.size(); ++i) {
        out.push_back(tr * hull.m_vertices[i]);
        centre += out[i];
    }
    if (out.size() > 0) centre /= btScalar(out.size());
    radius = 0;
    for (int i = 0; i < out.size(); ++i) radius = btMax(radius, out[i].distance2(centre));
    radius = btSqrt(radius);
}

btScalar maxAlong(const btVertexArray& points, const btVector3& axis) {
    btScalar m = -BT_LARGE_FLOAT;
    for (int i = 0; i < points.size(); ++i) m = btMax(m, axis.dot(points[i]));
    return m;
}

btScalar minAlong(const btVertexArray& points, const btVector3& axis) {
    btScalar m = BT_LARGE_FLOAT;
    for (int i = 0; i < points.size(); ++i) m = btMin(m, axis.dot(points[i]));
    return m;
}

// The bodies' motion relative to each other: body 0's velocity less body 1's, and the speed their turning
// adds at their surfaces.
struct Approach {
    btVector3 velocity{0, 0, 0};
    btScalar spin = 0;
    // How far the surfaces can close along the axis (from body 0 to body 1) in a step of dt.
    btScalar along(const btVector3& axis, btScalar dt) const { return btMax(btScalar(0), velocity.dot(axis) + spin) * dt; }
};

Approach approachOf(const btCollisionObject* a, btScalar radiusA, const btCollisionObject* b, btScalar radiusB) {
    Approach m;
    if (const btRigidBody* r = btRigidBody::upcast(a)) {
        m.velocity += r->getLinearVelocity();
        m.spin += r->getAngularVelocity().length() * radiusA;
    }
    if (const btRigidBody* r = btRigidBody::upcast(b)) {
        m.velocity -= r->getLinearVelocity();
        m.spin += r->getAngularVelocity().length() * radiusB;
    }
    return m;
}

}  // namespace

btCollisionAlgorithm* NHullContact::CreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                                     const btCollisionObjectWrapper* body0,
                                                                     const btCollisionObjectWrapper* body1) {
    if (!NTriangleContact::facesOf(body0->getCollisionShape()) || !NTriangleContact::facesOf(body1->getCollisionShape())) {
        const int hull0 = body0->getCollisionShape()->getShapeType() == CONVEX_HULL_SHAPE_PROXYTYPE;
        const int hull1 = body1->getCollisionShape()->getShapeType() == CONVEX_HULL_SHAPE_PROXYTYPE;
        return fallback[hull0][hull1]->CreateCollisionAlgorithm(ci, body0, body1);
    }
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(NHullContact));
    return new (mem) NHullContact(ci.m_manifold, ci, body0, body1);
}

NHullContact::NHullContact(btPersistentManifold* manifold, const btCollisionAlgorithmConstructionInfo& ci,
                           const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1)
    : btActivatingCollisionAlgorithm(ci, body0, body1),
      m_manifold(manifold),
      m_scratch(static_cast<NDispatcher*>(ci.m_dispatcher1)->triangleScratch()) {
    if (!m_manifold) {
        m_manifold = m_dispatcher->getNewManifold(body0->getCollisionObject(), body1->getCollisionObject());
        m_ownManifold = true;
    }
    m_baseThreshold = m_manifold->getContactBreakingThreshold();
}

NHullContact::~NHullContact() {
    if (m_ownManifold && m_manifold) m_dispatcher->releaseManifold(m_manifold);
}

void NHullContact::getAllContactManifolds(btManifoldArray& manifolds) {
    if (m_manifold && m_ownManifold) manifolds.push_back(m_manifold);
}

void NHullContact::processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                                    const btDispatcherInfo& info, btManifoldResult* result) {
    if (!m_manifold) return;
    result->setPersistentManifold(m_manifold);
    const btConvexPolyhedron* hull[2] = {NTriangleContact::facesOf(body0->getCollisionShape()),
                                         NTriangleContact::facesOf(body1->getCollisionShape())};
    const btTransform tr[2] = {body0->getWorldTransform(), body1->getWorldTransform()};
    btVertexArray* points[2] = {&m_scratch.worldPoints, &m_scratch.otherPoints};
    btVector3 centre[2];
    btScalar radius[2];
    for (int s = 0; s < 2; ++s) toWorld(*hull[s], tr[s], *points[s], centre[s], radius[s]);
    if (points[0]->size() == 0 || points[1]->size() == 0) return;

    // Points count from as far apart as the motion of a step can close, so that the solver stops the
    // approach at the surface; shapes that are not closing touch only where they overlap.
    const Approach approach = approachOf(body0->getCollisionObject(), radius[0], body1->getCollisionObject(), radius[1]);
    const btScalar dt = info.m_timeStep;
    const btScalar reach = (approach.velocity.length() + approach.spin) * dt;
    const btScalar threshold = btMax(m_baseThreshold, reach) + result->m_closestPointDistanceThreshold;
    m_manifold->setContactBreakingThreshold(btMax(m_baseThreshold, reach));

    const btVector3 toB = centre[1] - centre[0];
    // Overlap along an axis from body 0 towards body 1 (negative: apart).
    auto overlap = [&](const btVector3& axis) { return maxAlong(*points[0], axis) - minAlong(*points[1], axis); };

    // Faces: each side's outward normals, turned to point from body 0 to body 1.
    int faceSide = -1, faceIndex = -1;
    btScalar faceOverlap = BT_LARGE_FLOAT;
    btScalar keptOverlap = BT_LARGE_FLOAT;
    for (int s = 0; s < 2; ++s) {
        for (int f = 0; f < hull[s]->m_faces.size(); ++f) {
            const btScalar* p = hull[s]->m_faces[f].m_plane;
            const btVector3 n = tr[s].getBasis() * btVector3(p[0], p[1], p[2]);
            const btVector3 axis = s == 0 ? n : -n;
            if (axis.dot(toB) < 0) continue;
            const btScalar d = overlap(axis);
            if (d < -threshold) {
                m_refSide = -1;
                if (m_ownManifold) result->refreshContactPoints();
                return;
            }
            if (s == m_refSide && f == m_refFace) keptOverlap = d;
            if (d < faceOverlap) {
                faceOverlap = d;
                faceSide = s;
                faceIndex = f;
            }
        }
    }
    if (faceSide < 0) return;
    if (keptOverlap <= faceOverlap + kKeepReference) {
        faceSide = m_refSide;
        faceIndex = m_refFace;
        faceOverlap = keptOverlap;
    }
    // Edge against edge.
    btScalar edgeOverlap = BT_LARGE_FLOAT;
    btVector3 edgeAxis(0, 0, 1);
    for (int e0 = 0; e0 < hull[0]->m_uniqueEdges.size(); ++e0) {
        const btVector3 edge0 = tr[0].getBasis() * hull[0]->m_uniqueEdges[e0];
        for (int e1 = 0; e1 < hull[1]->m_uniqueEdges.size(); ++e1) {
            btVector3 axis = edge0.cross(tr[1].getBasis() * hull[1]->m_uniqueEdges[e1]);
            const btScalar l2 = axis.length2();
            if (l2 < kMinAxis2) continue;
            axis /= btSqrt(l2);
            if (axis.dot(toB) < 0) axis = -axis;
            const btScalar d = overlap(axis);
            if (d < -threshold) {
                m_refSide = -1;
                if (m_ownManifold) result->refreshContactPoints();
                return;
            }
            if (d < edgeOverlap) {
                edgeOverlap = d;
                edgeAxis = axis;
            }
        }
    }

    if (edgeOverlap + kEdgeAbsTolerance + kEdgeRelTolerance * btFabs(faceOverlap) < faceOverlap) {
        // Edges cross: Bullet's clipping of the faces nearest the axis.
        m_refSide = -1;
        SpreadResult spread(result, false);
        btPolyhedralContactClipping::clipHullAgainstHull(-edgeAxis, *hull[0], *hull[1], tr[0], tr[1], -BT_LARGE_FLOAT,
                                                         approach.along(edgeAxis, dt), m_scratch.clipIn, m_scratch.clipOut, spread);
        spread.flush();
    } else {
        m_refSide = faceSide;
        m_refFace = faceIndex;
        const btScalar* p = hull[faceSide]->m_faces[faceIndex].m_plane;
        const btVector3 n = tr[faceSide].getBasis() * btVector3(p[0], p[1], p[2]);
        // The reference face's side is the clipping's first hull; its separating normal points from the
        // other side to it.
        const int other = 1 - faceSide;
        const btScalar ahead = approach.along(faceSide == 0 ? n : -n, dt);
        SpreadResult spread(result, faceSide == 1);
        btPolyhedralContactClipping::clipHullAgainstHull(-n, *hull[faceSide], *hull[other], tr[faceSide], tr[other],
                                                         -BT_LARGE_FLOAT, ahead, m_scratch.clipIn, m_scratch.clipOut, spread);
        spread.flush();
    }
    if (m_ownManifold) result->refreshContactPoints();
}

}  // namespace newton
