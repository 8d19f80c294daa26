// Volume, centroid and unit-mass inertia of a solid, and the integrals that produce them.
#pragma once

#include <LinearMath/btMatrix3x3.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

namespace newton {

struct MassProperties {
    btScalar volume = 0;
    btVector3 centroid{0, 0, 0};                          // in the frame of the solid
    btMatrix3x3 inertia{0, 0, 0, 0, 0, 0, 0, 0, 0};       // unit mass, about the centroid, same frame

    // The same solid placed by t: the centroid moves with t and the tensor turns with its rotation.
    MassProperties transformed(const btTransform& t) const;
};

// Accumulates a closed triangle mesh (consistently wound) into volume, centroid and inertia.
class MeshIntegrator {
public:
    void addTriangle(const btVector3& a, const btVector3& b, const btVector3& c);
    // False when the mesh encloses no volume.
    bool finish(MassProperties& out) const;

private:
    btScalar m_volume = 0;
    btVector3 m_first{0, 0, 0};
    btScalar m_second[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};

// Combines solids by volume with the parallel-axis rule.
class CompoundIntegrator {
public:
    void add(const MassProperties& part);
    bool finish(MassProperties& out) const;

private:
    btScalar m_volume = 0;
    btVector3 m_first{0, 0, 0};
    btMatrix3x3 m_second{0, 0, 0, 0, 0, 0, 0, 0, 0};  // sum of volume x (inertia about the origin)
};

MassProperties boxMass(const btVector3& size);
MassProperties sphereMass(btScalar r);
MassProperties ellipsoidMass(const btVector3& radii);
MassProperties cylinderMass(btScalar r, btScalar h);
MassProperties coneMass(btScalar r, btScalar h);
MassProperties capsuleMass(btScalar r, btScalar h);
MassProperties chamferCylinderMass(btScalar r, btScalar h);

}  // namespace newton
