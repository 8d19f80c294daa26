// Contacts between two boxes or hulls, made from their faces: the separating axis of least overlap (a face
// of either shape before an edge pair, the face of the last step before a new one), then the other shape's
// face clipped against the reference face. Points come while the shapes are still apart, as far as their
// motion can close in the step, so a crate falling onto another is stopped at its surface instead of found
// centimetres inside it with a normal that tilts with it.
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

private:
    btPersistentManifold* m_manifold;
    bool m_ownManifold = false;
    btScalar m_baseThreshold = 0;  // the manifold's own breaking distance
    // The reference of the last step: the side whose face it was (0 or 1; -1 none) and the face.
    int m_refSide = -1;
    int m_refFace = -1;
    NTriangleContactScratch& m_scratch;  // the dispatcher's working storage
};

}  // namespace newton
