// The buoyancy of a body in a fluid below a plane: the submerged volume and centroid of each convex part,
// the lift they give and the fluid's drag.
#pragma once

#include <LinearMath/btTransform.h>

#include "Newton.h"

namespace newton {

class NBody;
class Polyhedron;

// Bodies of this mass or less float nothing; parts under this volume (m^3) give no lift.
constexpr btScalar kMinBuoyantMass = btScalar(0.01);
constexpr btScalar kMinBuoyantVolume = btScalar(1e-4);
// The fluid's drag per unit of velocity and angular velocity (whatever viscosities are given).
constexpr btScalar kLinearDrag = 10;
constexpr btScalar kAngularDrag = 2;

class Buoyancy {
public:
    // Volume and first moment (volume x centroid) of the part of poly, placed by t, where n.p + d < 0.
    static void submerged(const Polyhedron& poly, const btTransform& t, const btVector3& n, btScalar d,
                          double& volume, btVector3& moment);
    // Adds the lift and drag to the body's force and torque for this sub-step.
    static void apply(NBody& body, btScalar density, const btVector3& gravity, NewtonGetBuoyancyPlane plane,
                      void* context);
};

}  // namespace newton
