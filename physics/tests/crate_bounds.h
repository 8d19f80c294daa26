// The bounds of the crate the body tests stand up: 16 inches a side, standing on its origin.
#ifndef PHYSICS_CRATE_BOUNDS_H
#define PHYSICS_CRATE_BOUNDS_H

#include <array>

#include "physics.h"

namespace physicstest {

// Gives the entity the crate's bounds (or a crate `height` inches tall), size and origin, and its
// world bounds around them.
inline void setCrateBounds(PhysicsActor* e, const std::array<float, 3>& origin, float height = 16)
{
    const std::array<float, 3> mins = {-8, -8, 0}, maxs = {8, 8, height};
    for (int i = 0; i < 3; ++i) {
        e->mins[i] = mins[i];
        e->maxs[i] = maxs[i];
        e->size[i] = maxs[i] - mins[i];
        e->origin[i] = origin[i];
        e->absMin[i] = origin[i] + mins[i];
        e->absMax[i] = origin[i] + maxs[i];
    }
}

// Makes the entity the crate the scene tests drop: its bounds as above, mass 10, solid, falling
// along the host's -z.
inline void setFallingCrate(PhysicsActor* e, const std::array<float, 3>& origin, float height = 16)
{
    setCrateBounds(e, origin, height);
    e->mass = 10.0f;
    e->gravityDirection[2] = -1.0f;
    e->solid = 1;
}

}  // namespace physicstest

#endif
