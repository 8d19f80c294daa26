// Contacts between two boxes or hulls, made from their faces: the separating axis of least overlap (a face
// of either shape before an edge pair, the face of the last step before a new one), then the other shape's
// face clipped against the reference face. Points come while the shapes are still apart, as far as their
// motion can close in the step, so a crate falling onto another is stopped at its surface instead of found
// centimetres inside it with a normal that tilts with it. Two boxes take a shorter road to the same
// contacts: their reach along an axis from the half extents, the axes from the two rotations, and the
// clipping by the reference box's side faces on the stack.
#pragma once

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>

#include "NTriangleContact.h"

namespace newton {

class NHullContact : public btActivatingCollisionAlgorithm {
public:
    NHullContact(btPersistentManifold* manifold, const btCollisionAlgorithmConstructionInfo& ci,
                 const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1);
    ~NHullContact() override;

    // Overrides btCollisionAlgorithm::processCollision.
    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override;
    // Overrides btCollisionAlgorithm::calculateTimeOfImpact: sweeps go through Bullet's convex casts.
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }
    // Overrides btCollisionAlgorithm::getAllContactManifolds.
    void getAllContactManifolds(btManifoldArray& manifolds) override;

    // Makes this algorithm for two shapes with faces and the configuration's own algorithm for others.
    struct CreateFunc : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithmCreateFunc* fallback[2][2] = {};  // by whether each side is a hull
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override;
    };

    // One step of a pair as its contacts see it.
    struct Pair {
        const btConvexPolyhedron* hull[2] = {};
        btTransform tr[2];
        btVector3 velocity[2];          // the bodies' velocities
        btScalar spin[2] = {};          // and angular speeds
        btScalar dt = 0;
        btScalar baseThreshold = 0;     // the manifold's own breaking distance
        btScalar extraThreshold = 0;    // the result's closest-point distance
        int keptSide = -1;              // the reference face of the last step: its side (-1: none)
        int keptFace = -1;
    };
    // What the separating axes found.
    struct Meeting {
        // Unknown: no face faces the other body (a place of no numbers); the pair is left as it was.
        enum Kind { Apart, Face, Edges, Unknown };
        Kind kind = Apart;
        int side = -1;                  // the reference face (Face)
        int face = -1;
        btVector3 axis{0, 0, 1};        // the separating axis, from body 0 towards body 1
        btScalar breaking = 0;          // the manifold's breaking distance in this step
        btScalar ahead = 0;             // points count from this far apart
    };
    // A box among the polyhedra: its half extents and, for each face and unique edge, the box axis it lies
    // along (faces: with the sign of the normal).
    struct Box {
        btVector3 half{0, 0, 0};
        btScalar radius = 0;  // the length of half
        int faceAxis[6] = {};
        btScalar faceSign[6] = {};
        int edgeAxis[3] = {};
    };
    // Whether the polyhedron is a box centred on its origin along its axes (six four-cornered faces), and
    // what the box path needs of it.
    static bool boxOf(const btConvexPolyhedron& hull, Box& box);
    // The separating axes of any two polyhedra, from their corners in world space (points: working storage).
    static Meeting meetHulls(const Pair& pair, btVertexArray& points0, btVertexArray& points1);
    // The same for two boxes, from their half extents and rotations.
    static Meeting meetBoxes(const Pair& pair, const Box box[2]);
    // The contacts of a meeting (Face or Edges) by Bullet's clipping of the two polyhedra.
    static void clipHulls(const Pair& pair, const Meeting& meeting, NTriangleContactScratch& scratch,
                          btDiscreteCollisionDetectorInterface::Result& out);
    // The same for two boxes, the same arithmetic on four-cornered faces with the clipped polygon on the
    // stack.
    static void clipBoxes(const Pair& pair, const Box box[2], const Meeting& meeting,
                          btDiscreteCollisionDetectorInterface::Result& out);

private:
    btPersistentManifold* m_manifold;
    bool m_ownManifold = false;
    // Both shapes' faces when both are boxes (null otherwise), and the boxes.
    const btConvexPolyhedron* m_boxHull[2] = {};
    Box m_box[2];
    btScalar m_baseThreshold = 0;  // the manifold's own breaking distance
    // The reference of the last step: the side whose face it was (0 or 1; -1 none) and the face.
    int m_refSide = -1;
    int m_refFace = -1;
    NTriangleContactScratch& m_scratch;  // the dispatcher's working storage
};

}  // namespace newton
