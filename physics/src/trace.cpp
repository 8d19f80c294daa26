// Ray and box traces through the game world. Only bodies of entities can be hit: the world body
// has no entity, and the filter skips it.
#include "trace.h"

#include "convert.h"
#include "module.h"
#include "operations.h"
#include "world.h"

// Sweeps a point or a box through the physics world and reports where it stopped, on which plane
// and at which entity, in host units and axes. Physics_Trace presets the result, looks up the pass
// entities, converts the geometry to physics form and picks the ray or the box path. Both paths
// hand the library one PhysicsTraceFilter: Physics_TraceFilter reads it to reject bodies, and
// Physics_TraceRayHit also stores a ray's hit in it. Box casts put their contacts in this one
// shared array, so each cast overwrites the last one's and two must not overlap. On both paths
// writeSweep runs before entityHit, because it resets the contents.
NewtonWorldConvexCastReturnInfo g_castContacts[TRACE_CAST_CONTACTS];

namespace {

void entityHit(PhysicsTraceResult* result, const PhysicsActor* entity)
{
    result->contents = entity->contents;
    result->traceTag = entity->traceTag;
    result->entityNum = entity->number;
}

// The end position at fraction of the sweep, the plane of the normal (host axes) through it,
// and the contents of a trace that has met no entity yet.
void writeSweep(PhysicsTraceResult* result, const float start[3], const float end[3],
                float fraction, const float normal[3])
{
    // Interpolated in physics units and converted once: from 0 to 10 at fraction 0.25 this gives
    // 2.5.
    float at[3];
    for (int i = 0; i < 3; ++i)
        at[i] = start[i] + (end[i] - start[i]) * fraction;
    Physics_LengthToHost(at, result->endPos);
    for (int i = 0; i < 3; ++i)
        result->planeNormal[i] = normal[i];
    // Both factors are in host axes, so the distance comes out in host units.
    const float dot = result->planeNormal[0] * result->endPos[0] +
                      result->planeNormal[1] * result->endPos[1] +
                      result->planeNormal[2] * result->endPos[2];
    // The plane satisfies normal · p + planeDist = 0: a normal of (0, 0, 1) through z = 64 gives
    // -64. A miss has a zero normal and so a zero distance.
    result->planeDist = -dot;
    result->contents = TRACE_CONTENTS_DEFAULT;
}

PhysicsActor* passEntityOf(int number)
{
    // Tested before the host is asked, so a "no entity" number never reaches its lookup.
    if (number < 0 || number == TRACE_ENTITY_NONE)
        return nullptr;
    return g_host.Ent_ForNumber(number);
}

}  // namespace

// Returns 0 to leave a body out of the trace and 1 to let it be tested. The first rule that
// matches decides.
unsigned Physics_TraceFilter(const NewtonBody* body, const NewtonCollision* collision,
                             void* filter)
{
    (void)collision;
    const auto* f = static_cast<const PhysicsTraceFilter*>(filter);
    auto* e = static_cast<PhysicsActor*>(NewtonBodyGetUserData(body));
    if (!e)
        return 0;
    if (e->solid == TRACE_SOLID_NONE || e->solid == TRACE_SOLID_IGNORED)
        return 0;
    // e is not NULL here, so an absent pass entity matches nothing.
    if (e == f->passEntity2 || e == f->passEntity)
        return 0;
    if ((f->mask & TRACE_MASK_REQUIRE_FLAG) && !(e->flags & ACTOR_FLAG_TRACE_REQUIRED))
        return 0;
    if ((f->mask & TRACE_MASK_EXCLUDE_FLAG) && (e->flags & ACTOR_FLAG_TRACE_EXCLUDED))
        return 0;
    if ((f->mask & TRACE_MASK_SOLID_3_ONLY) && e->solid != TRACE_SOLID_3)
        return 0;
    // The owner must be tested for NULL first: an unowned entity would otherwise equal an absent
    // pass entity and be skipped.
    if (e->owner && (e->owner == f->passEntity || e->owner == f->passEntity2))
        return 0;
    // The same relation the other way round: a trace also passes through the owner of either pass
    // entity.
    if ((f->passEntity && f->passEntity->owner == e) ||
        (f->passEntity2 && f->passEntity2->owner == e))
        return 0;
    // Only the first pass entity is put to the host; the second counts just for the identity and
    // owner tests above.
    if (f->passEntity && g_host.Ent_ShouldCollide(e, f->passEntity) == 0)
        return 0;
    if ((e->physicsState & PHYSICS_STATE_RAGDOLL) && f->passEntity &&
        (f->passEntity->flags & TRACE_RAGDOLL_PASS_FLAGS))
        return 0;
    return 1;
}

// Returning the hit's fraction shortens the ray to it, so a later call can only bring a nearer hit
// and the last one stored is the nearest.
dFloat Physics_TraceRayHit(const NewtonBody* body, const dFloat* normal, int collisionID,
                           void* filter, dFloat fraction)
{
    (void)collisionID;
    auto* f = static_cast<PhysicsTraceFilter*>(filter);
    f->fraction = fraction;
    Physics_Swizzle(normal, f->normal);
    f->hitEntity = static_cast<PhysicsActor*>(NewtonBodyGetUserData(body));
    return fraction;
}

void Physics_TraceRay(PhysicsTraceResult* result, const float start[3], const float end[3],
                      PhysicsActor* passEntity, PhysicsActor* passEntity2, int mask)
{
    // The initial values describe a miss: if no hit is stored, the sweep ends at fraction 1 with
    // no normal and no entity.
    PhysicsTraceFilter filter = {passEntity, passEntity2, mask, 1.0f, {0.0f, 0.0f, 0.0f}, nullptr};
    NewtonWorldRayCast(g_world, start, end, Physics_TraceRayHit, &filter, Physics_TraceFilter);
    result->fraction = filter.fraction;
    writeSweep(result, start, end, filter.fraction, filter.normal);
    if (filter.hitEntity)
        entityHit(result, filter.hitEntity);
}

void Physics_TraceBox(PhysicsTraceResult* result, const float start[3], const float mins[3],
                      const float maxs[3], const float end[3], PhysicsActor* passEntity,
                      PhysicsActor* passEntity2, int mask)
{
    static const float none[3] = {0.0f, 0.0f, 0.0f};
    if (!g_world) {
        // Without a world nothing can be met.
        result->fraction = 1.0f;
        writeSweep(result, start, end, 1.0f, none);
        return;
    }
    PhysicsMatrix matrix, offset;
    float size[3], centre[3];
    Matrix_Identity(matrix);
    Matrix_SetTranslation(matrix, start);
    // The bounds need not be centred on the start: -16 to 48 on one axis gives size 64 and centre
    // 16. The centre goes into the shape's offset, so the cast still moves the trace's own origin.
    for (int i = 0; i < 3; ++i) {
        size[i] = maxs[i] - mins[i];
        centre[i] = (maxs[i] + mins[i]) * 0.5f;
    }
    Matrix_Identity(offset);
    Matrix_SetTranslation(offset, centre);
    NewtonCollision* shape = NewtonCreateBox(g_world, size[0], size[1], size[2], 0, offset);
    if (!shape)
        return;  // the result keeps its preset

    PhysicsTraceFilter filter = {passEntity, passEntity2, mask, 1.0f, {0.0f, 0.0f, 0.0f}, nullptr};
    float f = 1.0f;
    const int n = NewtonWorldConvexCast(g_world, matrix, end, shape, &f, &filter,
                                        Physics_TraceFilter, g_castContacts,
                                        TRACE_CAST_CONTACTS, 0);
    // A count outside the array's range is treated as a miss, which keeps the loop below within
    // the array.
    if (n <= 0 || n > TRACE_CAST_CONTACTS) {
        result->fraction = 1.0f;
        writeSweep(result, start, end, 1.0f, none);
    } else {
        // The contact nearest to the start; the first of equally near ones.
        int chosen = 0;
        float best = 0.0f;
        for (int i = 0; i < n; ++i) {
            const float* p = g_castContacts[i].m_point;
            const float dx = p[0] - start[0], dy = p[1] - start[1], dz = p[2] - start[2];
            const float d = dx * dx + dy * dy + dz * dz;
            // Squared distances order the same as distances. Values of 9, 4 and 4 choose index 1,
            // since an equal one does not replace it.
            if (i == 0 || d < best) {
                best = d;
                chosen = i;
            }
        }
        const NewtonWorldConvexCastReturnInfo& contact = g_castContacts[chosen];
        float normal[3];
        Physics_Swizzle(contact.m_normal, normal);
        // The fraction belongs to the whole cast; the chosen contact supplies only the normal,
        // penetration and body.
        writeSweep(result, start, end, f, normal);
        result->fraction = f;
        // Stopping almost at once means the box began in contact; allSolid additionally needs a
        // deep enough penetration.
        if (f < TRACE_START_SOLID_FRACTION) {
            result->startSolid = 1;
            if (contact.m_penetration > TRACE_ALL_SOLID_PENETRATION)
                result->allSolid = 1;
        }
        const NewtonBody* hit = contact.m_hitBody;
        const void* e = hit ? NewtonBodyGetUserData(hit) : nullptr;
        if (e)
            entityHit(result, static_cast<const PhysicsActor*>(e));
    }
    // Hit or miss, every path after the shape's creation arrives here, so the temporary box is
    // released once per trace.
    NewtonReleaseCollision(g_world, shape);
}

void Physics_Trace(PhysicsTraceResult* result, float startX, float startY, float startZ,
                   float minsX, float minsY, float minsZ, float maxsX, float maxsY, float maxsZ,
                   float endX, float endY, float endZ, int passEntity, int passEntity2, int mask)
{
    if (!result)
        return;
    // Ray traces never write the two solid flags, and a miss writes no entity number or tag, so
    // these presets are what the caller then sees.
    result->allSolid = 0;
    result->startSolid = 0;
    result->fraction = 1.0f;
    result->traceTag = 0;
    result->contents = 0;
    result->entityNum = TRACE_ENTITY_NONE;
    result->reserved = TRACE_RESERVED_VALUE;

    PhysicsActor* pass = passEntityOf(passEntity);
    PhysicsActor* pass2 = passEntityOf(passEntity2);

    const float hostStart[3] = {startX, startY, startZ}, hostEnd[3] = {endX, endY, endZ};
    const float hostMins[3] = {minsX, minsY, minsZ}, hostMaxs[3] = {maxsX, maxsY, maxsZ};
    float start[3], end[3], mins[3], maxs[3];
    // From here the geometry stays in physics form until writeSweep converts the end position
    // back.
    Physics_LengthToPhysics(hostStart, start);
    Physics_LengthToPhysics(hostEnd, end);
    Physics_LengthToPhysics(hostMins, mins);
    Physics_LengthToPhysics(hostMaxs, maxs);

    // A box with no extent is a point (a NaN bound is never equal, so it makes a box).
    if (mins[0] == maxs[0] && mins[1] == maxs[1] && mins[2] == maxs[2])
        Physics_TraceRay(result, start, end, pass, pass2, mask);
    else
        Physics_TraceBox(result, start, mins, maxs, end, pass, pass2, mask);
}
