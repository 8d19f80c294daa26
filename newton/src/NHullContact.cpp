#include "NHullContact.h"

#include <cfloat>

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
// A box's face normals and edges lie along its axes to this much of a unit.
constexpr btScalar kBoxAxisTolerance = btScalar(1e-6);
// Edge pairs of two boxes whose overlap is this much (relative) past what could matter skip their division.
constexpr btScalar kEdgeSkipMargin = btScalar(1e-4);
// The corners of a four-cornered face clipped by four planes: eight, and room for the few more that rounding
// may make where corners lie on a plane (any beyond are left out).
constexpr int kMaxClipped = 16;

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
    Approach(const NHullContact::Pair& pair, const btScalar radius[2])
        : velocity(pair.velocity[0] - pair.velocity[1]), spin(pair.spin[0] * radius[0] + pair.spin[1] * radius[1]) {}
    // How far the surfaces can close along the axis (from body 0 to body 1) in a step of dt.
    btScalar along(const btVector3& axis, btScalar dt) const { return btMax(btScalar(0), velocity.dot(axis) + spin) * dt; }
    // How far they can close along any axis.
    btScalar reach(btScalar dt) const { return (velocity.length() + spin) * dt; }
};

btVector3 faceNormal(const btConvexPolyhedron& hull, const btTransform& tr, int face) {
    const btScalar* p = hull.m_faces[face].m_plane;
    return tr.getBasis() * btVector3(p[0], p[1], p[2]);
}

// The axis a unit vector lies along (-1: none) and its sign.
int alongAxis(const btVector3& v, btScalar& sign) {
    const int i = v.closestAxis();
    sign = v[i] < 0 ? btScalar(-1) : btScalar(1);
    for (int k = 0; k < 3; ++k)
        if (btFabs(v[k] - (k == i ? sign : btScalar(0))) > kBoxAxisTolerance) return -1;
    return i;
}

// The face of least overlap among those a search offers, and the overlap of the last step's reference face.
struct FaceSearch {
    int side = -1, face = -1;
    btScalar overlap = BT_LARGE_FLOAT;
    btScalar kept = BT_LARGE_FLOAT;
    void offer(const NHullContact::Pair& pair, int s, int f, btScalar d) {
        if (s == pair.keptSide && f == pair.keptFace) kept = d;
        if (d < overlap) {
            overlap = d;
            side = s;
            face = f;
        }
    }
    // Whether the last step's face stays the reference, and the overlap of the one that will be.
    bool keeps() const { return kept <= overlap + kKeepReference; }
    btScalar deciding() const { return keeps() ? kept : overlap; }
};

// What both searches do once they have the deepest face (faceOverlap, possibly the kept one) and the deepest
// edge pair: the edges win when clearly shallower.
void decide(const NHullContact::Pair& pair, const Approach& approach, const FaceSearch& faces, btScalar edgeOverlap,
            const btVector3& edgeAxis, NHullContact::Meeting& m) {
    const int faceSide = faces.keeps() ? pair.keptSide : faces.side;
    const int faceIndex = faces.keeps() ? pair.keptFace : faces.face;
    const btScalar faceOverlap = faces.deciding();
    if (edgeOverlap + kEdgeAbsTolerance + kEdgeRelTolerance * btFabs(faceOverlap) < faceOverlap) {
        m.kind = NHullContact::Meeting::Edges;
        m.axis = edgeAxis;
    } else {
        m.kind = NHullContact::Meeting::Face;
        m.side = faceSide;
        m.face = faceIndex;
        const btVector3 n = faceNormal(*pair.hull[faceSide], pair.tr[faceSide], faceIndex);
        m.axis = faceSide == 0 ? n : -n;
    }
    m.ahead = approach.along(m.axis, pair.dt);
}

// Bullet's clipping of a polygon by a plane (btPolyhedralContactClipping::clipFace) into an array of
// kMaxClipped.
int clipByPlane(const btVector3* in, int count, btVector3* out, const btVector3& normal, btScalar offset) {
    if (count < 2) return 0;
    int n = 0;
    auto add = [&](const btVector3& p) {
        if (n < kMaxClipped) out[n++] = p;
    };
    btVector3 first = in[count - 1];
    btScalar ds = normal.dot(first) + offset;
    for (int i = 0; i < count; ++i) {
        const btVector3 end = in[i];
        const btScalar de = normal.dot(end) + offset;
        if (ds < 0) {
            add(de < 0 ? end : first.lerp(end, btScalar(ds * 1.f / (ds - de))));
        } else if (de < 0) {
            add(first.lerp(end, btScalar(ds * 1.f / (ds - de))));
            add(end);
        }
        first = end;
        ds = de;
    }
    return n;
}

}  // namespace

bool NHullContact::boxOf(const btConvexPolyhedron& hull, Box& box) {
    if (hull.m_vertices.size() != 8 || hull.m_faces.size() != 6 || hull.m_uniqueEdges.size() != 3) return false;
    box.half = hull.m_vertices[0].absolute();
    box.radius = box.half.length();
    for (int i = 0; i < 8; ++i)
        if (!(hull.m_vertices[i].absolute() == box.half)) return false;
    int seen = 0;
    for (int f = 0; f < 6; ++f) {
        const btFace& face = hull.m_faces[f];
        if (face.m_indices.size() != 4) return false;
        const btVector3 n(face.m_plane[0], face.m_plane[1], face.m_plane[2]);
        const int axis = alongAxis(n, box.faceSign[f]);
        if (axis < 0) return false;
        box.faceAxis[f] = axis;
        seen |= 1 << (2 * axis + (box.faceSign[f] < 0));
    }
    if (seen != 0x3f) return false;
    for (int e = 0; e < 3; ++e) {
        btScalar sign;
        box.edgeAxis[e] = alongAxis(hull.m_uniqueEdges[e], sign);
        if (box.edgeAxis[e] < 0) return false;
    }
    return true;
}

NHullContact::Meeting NHullContact::meetHulls(const Pair& pair, btVertexArray& points0, btVertexArray& points1) {
    Meeting m;
    const btConvexPolyhedron* const* hull = pair.hull;
    const btTransform* tr = pair.tr;
    btVertexArray* points[2] = {&points0, &points1};
    btVector3 centre[2];
    btScalar radius[2];
    for (int s = 0; s < 2; ++s) toWorld(*hull[s], tr[s], *points[s], centre[s], radius[s]);

    // Points count from as far apart as the motion of a step can close, so that the solver stops the
    // approach at the surface; shapes that are not closing touch only where they overlap.
    const Approach approach(pair, radius);
    m.breaking = btMax(pair.baseThreshold, approach.reach(pair.dt));
    const btScalar threshold = m.breaking + pair.extraThreshold;

    const btVector3 toB = centre[1] - centre[0];
    // Overlap along an axis from body 0 towards body 1 (negative: apart).
    auto overlap = [&](const btVector3& axis) { return maxAlong(*points[0], axis) - minAlong(*points[1], axis); };

    // Faces: each side's outward normals, turned to point from body 0 to body 1.
    FaceSearch faces;
    for (int s = 0; s < 2; ++s) {
        for (int f = 0; f < hull[s]->m_faces.size(); ++f) {
            const btVector3 n = faceNormal(*hull[s], tr[s], f);
            const btVector3 axis = s == 0 ? n : -n;
            if (axis.dot(toB) < 0) continue;
            const btScalar d = overlap(axis);
            if (d < -threshold) return m;
            faces.offer(pair, s, f, d);
        }
    }
    if (faces.side < 0) {
        m.kind = Meeting::Unknown;
        return m;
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
            if (d < -threshold) return m;
            if (d < edgeOverlap) {
                edgeOverlap = d;
                edgeAxis = axis;
            }
        }
    }
    decide(pair, approach, faces, edgeOverlap, edgeAxis, m);
    return m;
}

NHullContact::Meeting NHullContact::meetBoxes(const Pair& pair, const Box box[2]) {
    Meeting m;
    const btMatrix3x3& basisA = pair.tr[0].getBasis();
    const btMatrix3x3& basisB = pair.tr[1].getBasis();
    const btVector3 a[3] = {basisA.getColumn(0), basisA.getColumn(1), basisA.getColumn(2)};
    const btVector3 b[3] = {basisB.getColumn(0), basisB.getColumn(1), basisB.getColumn(2)};
    const btVector3& hA = box[0].half;
    const btVector3& hB = box[1].half;
    const btScalar radius[2] = {box[0].radius, box[1].radius};
    const Approach approach(pair, radius);
    m.breaking = btMax(pair.baseThreshold, approach.reach(pair.dt));
    const btScalar threshold = m.breaking + pair.extraThreshold;

    const btVector3 toB = pair.tr[1].getOrigin() - pair.tr[0].getOrigin();
    // The rotation from B's frame to A's, its magnitudes, and the way to B in either frame.
    btScalar c[3][3], absC[3][3], toBinA[3], toBinB[3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            c[i][j] = a[i].dot(b[j]);
            absC[i][j] = btFabs(c[i][j]);
        }
        toBinA[i] = a[i].dot(toB);
        toBinB[i] = b[i].dot(toB);
    }

    // Both boxes' reach along each face axis of either.
    btScalar reach[2][3];
    for (int i = 0; i < 3; ++i) {
        reach[0][i] = hA[i] + hB[0] * absC[i][0] + hB[1] * absC[i][1] + hB[2] * absC[i][2];
        reach[1][i] = hA[0] * absC[0][i] + hA[1] * absC[1][i] + hA[2] * absC[2][i] + hB[i];
    }
    // Faces, in the order the polyhedra list them: A's normal points to B, B's away from A.
    FaceSearch faces;
    for (int s = 0; s < 2; ++s) {
        const btScalar* toBinS = s == 0 ? toBinA : toBinB;
        for (int f = 0; f < 6; ++f) {
            const int i = box[s].faceAxis[f];
            const btScalar dist = (s == 0 ? box[s].faceSign[f] : -box[s].faceSign[f]) * toBinS[i];
            if (dist < 0) continue;
            const btScalar d = reach[s][i] - dist;
            if (d < -threshold) return m;
            faces.offer(pair, s, f, d);
        }
    }
    if (faces.side < 0) {
        m.kind = Meeting::Unknown;
        return m;
    }
    // Edge against edge: the reach of either box along a_i x b_j from the rotation's other entries.
    btScalar edgeOverlap = BT_LARGE_FLOAT;
    btVector3 edgeAxis(0, 0, 1);
    // An edge pair that overlaps more than this can neither part the boxes nor win over the face (see
    // decide). Its axis is no longer than a unit, so its overlap before the division is no larger, and the
    // division is left out for it (the margin covers the rounding).
    const btScalar face = faces.deciding();
    const btScalar matters = btMax(face - kEdgeAbsTolerance - kEdgeRelTolerance * btFabs(face), -threshold);
    const btScalar deepFrom = btMax(btScalar(0), matters + kEdgeSkipMargin * (1 + btFabs(matters)));
    static const int kNext[3] = {1, 2, 0}, kLast[3] = {2, 0, 1};
    for (int e0 = 0; e0 < 3; ++e0) {
        const int i = box[0].edgeAxis[e0];
        const int i1 = kNext[i], i2 = kLast[i];
        for (int e1 = 0; e1 < 3; ++e1) {
            const int j = box[1].edgeAxis[e1];
            const int j1 = kNext[j], j2 = kLast[j];
            // a_i x b_j = c[i1][j] a_i2 - c[i2][j] a_i1: its way to B from A's frame first.
            const btScalar reachA = hA[i1] * absC[i2][j] + hA[i2] * absC[i1][j];
            const btScalar reachB = hB[j1] * absC[i][j2] + hB[j2] * absC[i][j1];
            if (reachA + reachB - btFabs(c[i1][j] * toBinA[i2] - c[i2][j] * toBinA[i1]) >= deepFrom) continue;
            btVector3 axis = a[i].cross(b[j]);
            const btScalar l2 = axis.length2();
            if (l2 < kMinAxis2) continue;
            btScalar dist = axis.dot(toB);
            if (dist < 0) {
                axis = -axis;
                dist = -dist;
            }
            const btScalar inv = 1 / btSqrt(l2);
            const btScalar d = (reachA + reachB - dist) * inv;
            if (d < -threshold) return m;
            if (d < edgeOverlap) {
                edgeOverlap = d;
                edgeAxis = axis * inv;
            }
        }
    }
    decide(pair, approach, faces, edgeOverlap, edgeAxis, m);
    return m;
}

void NHullContact::clipHulls(const Pair& pair, const Meeting& meeting, NTriangleContactScratch& scratch,
                             btDiscreteCollisionDetectorInterface::Result& out) {
    // The reference face's side is the clipping's first hull; its separating normal points from the other
    // side to it. Crossing edges: Bullet's clipping of the faces nearest the axis.
    const int ref = meeting.kind == Meeting::Face ? meeting.side : 0;
    const btVector3 normal = ref == 0 ? -meeting.axis : meeting.axis;
    btPolyhedralContactClipping::clipHullAgainstHull(normal, *pair.hull[ref], *pair.hull[1 - ref], pair.tr[ref],
                                                     pair.tr[1 - ref], -BT_LARGE_FLOAT, meeting.ahead, scratch.clipIn,
                                                     scratch.clipOut, out);
}

void NHullContact::clipBoxes(const Pair& pair, const Box box[2], const Meeting& meeting,
                             btDiscreteCollisionDetectorInterface::Result& out) {
    const int ref = meeting.kind == Meeting::Face ? meeting.side : 0;
    const btConvexPolyhedron& hullA = *pair.hull[ref];
    const btConvexPolyhedron& hullB = *pair.hull[1 - ref];
    const btTransform& trA = pair.tr[ref];
    const btTransform& trB = pair.tr[1 - ref];
    const btVector3 normal = (ref == 0 ? -meeting.axis : meeting.axis).normalized();
    // A box face's normal in world space: its one component along the column of its axis.
    auto faceNormalOf = [](const btConvexPolyhedron& hull, const Box& b, const btTransform& tr, int f) {
        const int i = b.faceAxis[f];
        return tr.getBasis().getColumn(i) * hull.m_faces[f].m_plane[i];
    };
    // The incident face, most against the normal, and the reference face, most along it, as Bullet's
    // clipping chooses them (the reference face of a meeting of faces is that face itself).
    const bool known = meeting.kind == Meeting::Face;
    int faceB = 0, faceA = known ? meeting.face : 0;
    btScalar dmax = -FLT_MAX, dmin = FLT_MAX;
    for (int f = 0; f < 6; ++f) {
        const btScalar dB = faceNormalOf(hullB, box[1 - ref], trB, f).dot(normal);
        if (dB > dmax) {
            dmax = dB;
            faceB = f;
        }
        if (known) continue;
        const btScalar dA = faceNormalOf(hullA, box[ref], trA, f).dot(normal);
        if (dA < dmin) {
            dmin = dA;
            faceA = f;
        }
    }
    btVector3 polygon[2][kMaxClipped];
    int count = 4;
    for (int k = 0; k < 4; ++k) polygon[0][k] = trB * hullB.m_vertices[hullB.m_faces[faceB].m_indices[k]];
    // Clipped by the planes through the reference face's edges.
    const btFace& polyA = hullA.m_faces[faceA];
    const btVector3 planeA = faceNormalOf(hullA, box[ref], trA, faceA);
    int in = 0;
    for (int e = 0; e < 4 && count > 0; ++e) {
        const btVector3& p = hullA.m_vertices[polyA.m_indices[e]];
        const btVector3& q = hullA.m_vertices[polyA.m_indices[(e + 1) % 4]];
        const btVector3 side = -(trA.getBasis() * (p - q)).cross(planeA);
        count = clipByPlane(polygon[in], count, polygon[1 - in], side, -(trA * p).dot(side));
        in = 1 - in;
    }
    // The corners below the reference face, as far above it as the motion closes.
    const btScalar offset = polyA.m_plane[3] - planeA.dot(trA.getOrigin());
    for (int k = 0; k < count; ++k) {
        const btScalar depth = planeA.dot(polygon[in][k]) + offset;
        if (depth <= meeting.ahead) out.addContactPoint(normal, polygon[in][k], depth);
    }
}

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
    m_boxHull[0] = NTriangleContact::facesOf(body0->getCollisionShape());
    m_boxHull[1] = NTriangleContact::facesOf(body1->getCollisionShape());
    for (int s = 0; s < 2; ++s)
        if (!m_boxHull[s] || !boxOf(*m_boxHull[s], m_box[s])) m_boxHull[0] = m_boxHull[1] = nullptr;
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
    Pair pair;
    const btCollisionObjectWrapper* body[2] = {body0, body1};
    for (int s = 0; s < 2; ++s) {
        pair.hull[s] = NTriangleContact::facesOf(body[s]->getCollisionShape());
        pair.tr[s] = body[s]->getWorldTransform();
        pair.velocity[s].setZero();
        if (const btRigidBody* r = btRigidBody::upcast(body[s]->getCollisionObject())) {
            pair.velocity[s] = r->getLinearVelocity();
            pair.spin[s] = r->getAngularVelocity().length();
        }
    }
    if (pair.hull[0]->m_vertices.size() == 0 || pair.hull[1]->m_vertices.size() == 0) return;
    pair.dt = info.m_timeStep;
    pair.baseThreshold = m_baseThreshold;
    pair.extraThreshold = result->m_closestPointDistanceThreshold;
    pair.keptSide = m_refSide;
    pair.keptFace = m_refFace;

    const bool boxes = m_boxHull[0] && pair.hull[0] == m_boxHull[0] && pair.hull[1] == m_boxHull[1];
    const Meeting meeting = boxes ? meetBoxes(pair, m_box) : meetHulls(pair, m_scratch.worldPoints, m_scratch.otherPoints);
    m_manifold->setContactBreakingThreshold(meeting.breaking);
    if (meeting.kind == Meeting::Unknown) return;
    if (meeting.kind == Meeting::Apart) {
        m_refSide = -1;
        if (m_ownManifold) result->refreshContactPoints();
        return;
    }
    m_refSide = meeting.kind == Meeting::Face ? meeting.side : -1;
    m_refFace = meeting.face;
    // Points of the clipping lie on the other side's face; with the reference on body 1 they are turned to
    // the manifold's side.
    SpreadResult spread(result, meeting.kind == Meeting::Face && meeting.side == 1);
    if (boxes) clipBoxes(pair, m_box, meeting, spread);
    else clipHulls(pair, meeting, m_scratch, spread);
    spread.flush();
    if (m_ownManifold) result->refreshContactPoints();
}

}  // namespace newton
