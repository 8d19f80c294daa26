// Contacts of a capsule against one triangle in closed form: the closest points of the capsule's core
// segment and the triangle, without the iterations and margins of Bullet's closest-point queries. A capsule
// lying along the triangle's face touches it at both ends of the part above the face, so that it rests on
// two points instead of rolling from one end to the other. A sphere is a capsule whose core is a point.
#pragma once

#include <LinearMath/btVector3.h>

namespace newton {

// One contact, in Bullet's form: the normal points from the triangle to the capsule, the point lies on the
// triangle, the depth is the distance between the surfaces (negative while they overlap).
struct CapsuleTriangleContact {
    btVector3 normal;
    btVector3 point;
    btScalar depth;
};

// The capsule of core segment a-b and radius against the triangle tri (either face): the contacts closer than
// threshold, at most two, the closest first. Returns their count. Bit i of flatEdges marks the edge from
// tri[i] to the next vertex as one the triangle shares with a neighbour in its plane: a capsule nearest such
// an edge (or a vertex between two of them) gets no contact here, as it lies over the neighbour, whose face
// holds it up. Seen from this triangle, the edge would push it sideways.
int capsuleTriangleContacts(const btVector3& a, const btVector3& b, btScalar radius, const btVector3 tri[3],
                            btScalar threshold, CapsuleTriangleContact out[2], unsigned flatEdges = 0);

}  // namespace newton
