/*
 * Installs the layer's contact rules into Bullet when the dispatcher is built, then answers
 * Bullet's calls. The constructor puts the two contact algorithms into the dispatch table and sets
 * the hooks. For each candidate pair needsCollision decides whether it collides, and new points on
 * bodies flagged by smoothEdges pass through contactAdded.
 */
#include "NDispatcher.h"

#include <utility>

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include "NBody.h"
#include "NMaterialTable.h"
#include "NWorld.h"

namespace newton {

namespace {

// Exchanges the point's two sides: Bullet's edge fix expects the triangle on side B.
void swapSides(btManifoldPoint& p) {
    std::swap(p.m_localPointA, p.m_localPointB);
    std::swap(p.m_positionWorldOnA, p.m_positionWorldOnB);
    // The normal belongs to side B, so it flips with the exchange; a second call restores the
    // point exactly.
    p.m_normalWorldOnB = -p.m_normalWorldOnB;
    std::swap(p.m_partId0, p.m_partId1);
    std::swap(p.m_index0, p.m_index1);
}

}  // namespace

NDispatcher::NDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
    setNearCallback(&NMaterialTable::nearCallback);
    // Taken from the configuration, not the dispatch table, so the fallback can't lead back to
    // m_triangleContact.
    m_triangleContact.fallback = config->getCollisionAlgorithmCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, TRIANGLE_SHAPE_PROXYTYPE);
    for (int type : {BOX_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE, CONE_SHAPE_PROXYTYPE,
                     CAPSULE_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE})
        registerCollisionCreateFunc(type, TRIANGLE_SHAPE_PROXYTYPE, &m_triangleContact);
    const int hulls[2] = {BOX_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE};
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            // Index 0 is a box and 1 a hull, as NHullContact's CreateFunc looks them up: box
            // against hull uses fallback[0][1].
            m_hullContact.fallback[a][b] = config->getCollisionAlgorithmCreateFunc(hulls[a], hulls[b]);
            registerCollisionCreateFunc(hulls[a], hulls[b], &m_hullContact);
        }
    // This hook is one global for the process, shared by all dispatchers, hence a static function
    // without dispatcher state.
    gContactAddedCallback = &NDispatcher::contactAdded;
}

void NDispatcher::smoothEdges(const btCollisionObject* treeBody) {
    const int flags = treeBody->getCollisionFlags();
    if (!(flags & btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK))
        const_cast<btCollisionObject*>(treeBody)->setCollisionFlags(flags | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
}

bool NDispatcher::contactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                               const btCollisionObjectWrapper* w1, int part1, int index1) {
    if (w1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
        btAdjustInternalEdgeContacts(cp, w1, w0, part1, index1);
    } else if (w0->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
        swapSides(cp);
        btAdjustInternalEdgeContacts(cp, w0, w1, part0, index0);
        swapSides(cp);
    }
    return true;
}

bool NDispatcher::needsCollision(const btCollisionObject* body0, const btCollisionObject* body1) {
    if (!btCollisionDispatcher::needsCollision(body0, body1)) return false;
    const NBody* b0 = NBody::from(body0);
    const NBody* b1 = NBody::from(body1);
    // An object without an NBody has no material group, so Bullet's own filter alone decides.
    if (!b0 || !b1) return true;
    if (b0->destroyed() || b1->destroyed()) return false;
    return b0->world()->materials().allows(body0, body1, b0->materialGroup, b1->materialGroup);
}

}  // namespace newton
