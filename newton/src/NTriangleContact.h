// Contacts of a convex body against one triangle of a tree, made from faces: a flat face on a flat triangle
// touches at every corner of their overlap, in one pass, so a crate lands and rests on its face instead of
// rocking on the one or two points that closest-point queries give. Capsules and spheres meet triangles in
// closed form.
#pragma once

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/NarrowPhaseCollision/btPolyhedralContactClipping.h>

namespace newton {

// Gathers the points of one clipping and passes on at most four of them, well spread: the deepest and the
// outermost along two directions across the normal. A clipped round end has dozens of points, and the
// manifold's own choice among them, point by point, can leave the body standing on one side of its end.
// With flip, the clipping's reference was the triangle: its points lie on the convex shape, the normal
// pointing away from the triangle, and they are turned to the manifold's side.
class SpreadResult : public btDiscreteCollisionDetectorInterface::Result {
public:
    SpreadResult(btManifoldResult* out, bool flip) : m_out(out), m_flip(flip) {}
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3& normal, const btVector3& point, btScalar depth) override {
        if (m_count == kMaxPoints) return;
        m_normal = normal;
        m_points[m_count] = point;
        m_depths[m_count] = depth;
        ++m_count;
    }
    void flush();

private:
    static constexpr int kMaxPoints = 64;
    btManifoldResult* m_out;
    bool m_flip;
    btVector3 m_normal{0, 1, 0};
    btVector3 m_points[kMaxPoints];
    btScalar m_depths[kMaxPoints];
    int m_count = 0;
};

// Working storage of the algorithm (and of NHullContact), kept by the dispatcher so that the per-triangle algorithms (made and
// dropped for every triangle of every step) allocate nothing once it has grown.
struct NTriangleContactScratch {
    btConvexPolyhedron triangle;  // the triangle as a two-faced polyhedron
    btVertexArray worldPoints;    // the convex shape's points in world space
    btVertexArray otherPoints;    // against another hull, that hull's points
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

    // Whether the algorithm has contacts for the shape (boxes and hulls by the faces their collision gives
    // them, upright cylinders and cones by their flat ends, capsules and spheres in closed form).
    static bool handles(const btCollisionShape* shape);
    // A box's or hull's faces, which its collision hands it (NShape::setContactFaces); null for other shapes.
    static const btConvexPolyhedron* facesOf(const btCollisionShape* shape);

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
    // A capsule's or sphere's contacts in closed form (CapsuleTriangle), two along the face when a capsule lies
    // on it.
    void capsuleContacts(const btCollisionObjectWrapper* convex, const btCollisionObjectWrapper* triangle,
                         btScalar threshold, btManifoldResult* result);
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
