// Bullet's collision dispatcher with the material pairs' say: a pair that is not collidable, or that the
// overlap filter dropped in the current sub-step, is never collided, continuous-collision sweeps included.
// Convex shapes meet tree triangles through NTriangleContact, boxes and hulls meet each other through
// NHullContact.
#pragma once

#include <btBulletDynamicsCommon.h>

#include "NHullContact.h"
#include "NTriangleContact.h"

namespace newton {

class NDispatcher : public btCollisionDispatcher {
public:
    explicit NDispatcher(btCollisionConfiguration* config);
    // Overrides btCollisionDispatcher::needsCollision.
    bool needsCollision(const btCollisionObject* body0, const btCollisionObject* body1) override;
    // For a tree's body: its contacts go through contactAdded (Bullet calls it only for flagged bodies).
    static void smoothEdges(const btCollisionObject* treeBody);
    // Working storage of the convex-against-triangle contacts.
    NTriangleContactScratch& triangleScratch() { return m_triangleScratch; }

private:
    // Bullet's contact-added hook: a contact on an internal edge of a tree takes the surface's normal.
    static bool contactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                             const btCollisionObjectWrapper* w1, int part1, int index1);

    NTriangleContact::CreateFunc m_triangleContact;
    NHullContact::CreateFunc m_hullContact;
    NTriangleContactScratch m_triangleScratch;
};

}  // namespace newton
