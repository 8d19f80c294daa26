// Ray casts against convex collisions in closed form: the surface a segment enters, as the library reports it,
// without the margins and iteration of Bullet's convex casts.
#pragma once

#include <LinearMath/btTransform.h>

namespace newton {

class NShape;

// Where the segment from -> to (global) enters the convex collision part (a primitive or hull, not a compound)
// placed at at, before fraction limit: the fraction and the global unit normal out of the surface. False when
// it misses, starts inside, or part is of a kind without a closed form.
bool convexRayCast(const NShape& part, const btTransform& at, const btVector3& from, const btVector3& to,
                   btScalar limit, btScalar& fraction, btVector3& normal);

}  // namespace newton
