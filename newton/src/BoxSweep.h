// Exact sweeps of a box that moves without turning, against a fixed box or triangle, by separating axes.
// The casts use them where both shapes allow instead of Bullet's iterative time of impact.
#pragma once

#include <LinearMath/btMatrix3x3.h>
#include <LinearMath/btVector3.h>

namespace newton {

// A box whose centre runs from centre (t = 0) to centre + motion (t = 1); its axes are basis' columns.
struct MovingBox {
    btVector3 centre;
    btVector3 motion;
    btMatrix3x3 basis;
    btVector3 half;
};

// Where a sweep first meets the obstacle.
struct SweepHit {
    btScalar t = 1;
    btVector3 normal{0, 0, 0};  // unit, from the obstacle towards the box; zero when they overlap at t = 0
};

// The earliest t in [0, limit] at which the box touches (or already overlaps) the fixed box of half extents
// half placed by basis and centre. False, leaving hit alone, when it does not by then.
bool sweepBoxAgainstBox(const MovingBox& box, const btMatrix3x3& basis, const btVector3& centre, const btVector3& half,
                        btScalar limit, SweepHit& hit);
// The same against triangle v[0], v[1], v[2] (either side).
bool sweepBoxAgainstTriangle(const MovingBox& box, const btVector3* v, btScalar limit, SweepHit& hit);

}  // namespace newton
