#include "EllipsoidShape.h"

#include <algorithm>
#include <cmath>

namespace newton {
namespace {
// The margin is at most this, and never more than a quarter of the smallest radius.
constexpr btScalar kMaxMargin = btScalar(0.01);
}

EllipsoidShape::EllipsoidShape(const btVector3& radii) : m_radii(radii) {
    m_shapeType = CUSTOM_CONVEX_SHAPE_TYPE;
    setMargin(std::min(kMaxMargin, radii[radii.minAxis()] / 4));
}

void EllipsoidShape::setMargin(btScalar margin) {
    btConvexInternalShape::setMargin(margin);
    m_implicitShapeDimensions = m_radii - btVector3(margin, margin, margin);
}

btVector3 EllipsoidShape::localGetSupportingVertexWithoutMargin(const btVector3& dir) const {
    // The point of the ellipsoid with semi-axes c furthest along d is c^2 d / |c d|.
    const btVector3& c = m_implicitShapeDimensions;
    const btVector3 cd = c * dir;
    const btScalar len = cd.length();
    if (!(len > SIMD_EPSILON)) return btVector3(c.x(), 0, 0);
    return c * cd / len;
}

void EllipsoidShape::batchedUnitVectorGetSupportingVertexWithoutMargin(const btVector3* dirs, btVector3* out,
                                                                       int count) const {
    for (int i = 0; i < count; ++i) out[i] = localGetSupportingVertexWithoutMargin(dirs[i]);
}

void EllipsoidShape::getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const {
    // Half extent along global axis i: |row i of R scaled by the semi-axes|.
    const btMatrix3x3& r = t.getBasis();
    btVector3 half;
    for (int i = 0; i < 3; ++i) half[i] = (r[i] * m_radii).length();
    aabbMin = t.getOrigin() - half;
    aabbMax = t.getOrigin() + half;
}

void EllipsoidShape::calculateLocalInertia(btScalar mass, btVector3& inertia) const {
    const btVector3 r2 = m_radii * m_radii;
    inertia.setValue(mass * (r2.y() + r2.z()) / 5, mass * (r2.x() + r2.z()) / 5, mass * (r2.x() + r2.y()) / 5);
}

}  // namespace newton
