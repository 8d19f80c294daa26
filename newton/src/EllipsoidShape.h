// A true ellipsoid for Bullet's convex collision: a core ellipsoid swept by a small margin.
#pragma once

#include <BulletCollision/CollisionShapes/btConvexInternalShape.h>

namespace newton {

class EllipsoidShape : public btConvexInternalShape {
public:
    BT_DECLARE_ALIGNED_ALLOCATOR();

    // radii are the full semi-axes; the margin comes out of them.
    explicit EllipsoidShape(const btVector3& radii);

    // Overrides btConvexShape::localGetSupportingVertexWithoutMargin: the core's point furthest along dir.
    btVector3 localGetSupportingVertexWithoutMargin(const btVector3& dir) const override;
    // Overrides btConvexShape::batchedUnitVectorGetSupportingVertexWithoutMargin.
    void batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3* dirs, btVector3* out,
                                                           int count) const override;
    // Overrides btCollisionShape::getAabb: the exact box of the turned ellipsoid.
    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override;
    // Overrides btCollisionShape::calculateLocalInertia: the solid ellipsoid's moments.
    void calculateLocalInertia(btScalar mass, btVector3& inertia) const override;
    // Overrides btCollisionShape::getName.
    const char* getName() const override { return "Ellipsoid"; }
    // The full semi-axes it was made with.
    const btVector3& radii() const { return m_radii; }
    // Overrides btConvexShape::setMargin: keeps the outer radii.
    void setMargin(btScalar margin) override;

private:
    btVector3 m_radii;
};

}  // namespace newton
