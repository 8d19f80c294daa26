// Contacts of a convex body against one triangle of a tree, made from faces: a flat face on a flat triangle
// touches at every corner of their overlap, in one pass, so a crate lands and rests on its face instead of
// rocking on the one or two points that closest-point queries give.
#pragma once

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <BulletCollision/NarrowPhaseCollision/btPolyhedralContactClipping.h>

namespace newton {

// Working storage of the algorithm, kept by the dispatcher so that the per-triangle algorithms (made and
// dropped for every triangle of every step) allocate nothing once it has grown.
struct NTriangleContactScratch {
    btConvexPolyhedron triangle;  // the triangle as a two-faced polyhedron
    btVertexArray worldPoints;    // the convex shape's points in world space
    btVertexArray clipIn, clipOut;
    NTriangleContactScratch();
};

class NTriangleContact : public btActivatingCollisionAlgorithm {
public:
    NTriangleContact(btPersistentManifold* manifold, const btCollisionAlgorithmConstructionInfo& ci,
                     const btCollisionObjectWrapper* convex, const btCollisionObjectWrapper* triangle);
    ~NTriangleContact() override;

    // Overrides btCollisionAlgorithm::processCollision.
    void processCollision(const btCollisionObjectWrapper* convex, const btCollisionObjectWrapper* triangle,
                          const btDispatcherInfo& info, btManifoldResult* result) override;
    // Overrides btCollisionAlgorithm::calculateTimeOfImpact: sweeps go through Bullet's convex casts.
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }
    // Overrides btCollisionAlgorithm::getAllContactManifolds.
    void getAllContactManifolds(btManifoldArray& manifolds) override;

    // Whether the algorithm has faces for the shape (boxes and hulls by the faces their collision gives
    // them, upright cylinders and cones by their flat ends).
    static bool handles(const btCollisionShape* shape);

    // Makes this algorithm for the shapes it handles and Bullet's convex algorithm for the others.
    struct CreateFunc : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithmCreateFunc* fallback = nullptr;
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override;
    };

private:
    // The polyhedron's contacts against the triangle by separating axes and face clipping.
    void polyhedronContacts(const btConvexPolyhedron& hull, const btCollisionObjectWrapper* convex,
                            const btCollisionObjectWrapper* triangle, btScalar threshold, btManifoldResult* result);
    // A round shape's contacts: its flat end clipped against the triangle when that end faces it, else
    // the closest points.
    void roundContacts(const btCollisionObjectWrapper* convex, const btCollisionObjectWrapper* triangle,
                       const btDispatcherInfo& info, btScalar threshold, btManifoldResult* result);
    // Clips the world-space polygon in scratch().clipIn against the triangle's prism and reports the points
    // below its plane (normal: the triangle's, towards the convex shape).
    void clipAgainstTriangle(const btVector3& normal, const btCollisionObjectWrapper* triangle, btScalar threshold,
                             btManifoldResult* result);

    btPersistentManifold* m_manifold;
    bool m_ownManifold = false;
    btCollisionAlgorithm* m_fallback = nullptr;  // closest points, for a round shape that is not on its end
    NTriangleContactScratch& m_scratch;
};

}  // namespace newton
