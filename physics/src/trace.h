// Traces: a point or an axis-aligned box swept through the game world, meeting only entities'
// bodies. The host's trace operation is Physics_Trace (operations.h).
#ifndef PHYSICS_TRACE_H
#define PHYSICS_TRACE_H

#include "Newton.h"
#include "physics.h"

// Bits of a trace's mask that the trace filter tests.
enum PhysicsTraceMaskBits : int32_t {
    TRACE_MASK_SOLID_3_ONLY = 0x08,   // only entities whose solid is TRACE_SOLID_3 are hit
    TRACE_MASK_REQUIRE_FLAG = 0x10,   // only entities with ACTOR_FLAG_TRACE_REQUIRED are hit
    TRACE_MASK_EXCLUDE_FLAG = 0x20,   // entities with ACTOR_FLAG_TRACE_EXCLUDED are not hit
};

// PhysicsActor::solid values the trace filter tests.
enum PhysicsTraceSolid : int32_t {
    TRACE_SOLID_NONE = 0,     // never hit
    TRACE_SOLID_3 = 3,        // the one kind a TRACE_MASK_SOLID_3_ONLY trace hits
    TRACE_SOLID_IGNORED = 4,  // never hit
};

// The pass entity's flags that keep a trace off ragdolls.
constexpr int32_t TRACE_RAGDOLL_PASS_FLAGS = ACTOR_FLAG_POSE_HOLD | ACTOR_FLAG_RAGDOLL_BLOCK;
static_assert(TRACE_RAGDOLL_PASS_FLAGS == 0x81);

// A hit at a fraction below this starts solid; a start-solid contact deeper than it is all solid.
constexpr float TRACE_START_SOLID_FRACTION = 0.001f;
constexpr float TRACE_ALL_SOLID_PENETRATION = 0.001f;

// The number of contact records a box trace asks the library for.
constexpr int TRACE_CAST_CONTACTS = 8;

// Made on the stack of each trace and handed to the library as its user data.
struct PhysicsTraceFilter {
    PhysicsActor* passEntity;   // NULL: none
    PhysicsActor* passEntity2;  // NULL: none
    int mask;                   // PhysicsTraceMaskBits
    float fraction;             // ray only: the nearest hit so far, 1 at the start
    float normal[3];            // ray only: that hit's normal in host axes
    PhysicsActor* hitEntity;    // ray only: that hit's entity, NULL at the start
};

// The contact records the library's convex cast fills: one buffer for the module, so traces
// must not overlap (the host runs them from its one thread).
extern NewtonWorldConvexCastReturnInfo g_castContacts[TRACE_CAST_CONTACTS];

// The prefilter of both sweeps: 0 skips the body, 1 tests it.
unsigned Physics_TraceFilter(const NewtonBody* body, const NewtonCollision* collision,
                             void* filter);
// The ray cast's hit callback: keeps the hit in the filter and clips the ray there.
dFloat Physics_TraceRayHit(const NewtonBody* body, const dFloat* normal, int collisionID,
                           void* filter, dFloat fraction);
// The two sweeps; start and end in metres and physics axes, mins and maxs likewise.
void Physics_TraceRay(PhysicsTraceResult* result, const float start[3], const float end[3],
                      PhysicsActor* passEntity, PhysicsActor* passEntity2, int mask);
void Physics_TraceBox(PhysicsTraceResult* result, const float start[3], const float mins[3],
                      const float maxs[3], const float end[3], PhysicsActor* passEntity,
                      PhysicsActor* passEntity2, int mask);

#endif
