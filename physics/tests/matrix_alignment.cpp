/*
 * Counts, for each wrapped Newton function, how many matrices arrived on a 16-byte boundary and
 * how many did not. With the linker's --wrap, a call to a function X lands in __wrap_X, which
 * passes the matrix pointer to note and then calls __real_X, the library's own function, with the
 * same arguments. The counts gather in one map shared through seen, keyed by the plain function
 * name, until reset empties it. A test therefore resets, drives the module and then reads the map.
 */
#include "matrix_alignment.h"

#include <cstdint>

#include "Newton.h"

namespace matrixcheck {

// The map is made on the first call and the caller gets the live map, not a copy. Looking up a
// name with [] adds an entry with both counts 0, so a function that was not called reads as zero.
std::map<std::string, Seen>& seen()
{
    static std::map<std::string, Seen> s;
    return s;
}

// Empties the map in place: a reference to the map stays valid, but one to an entry does not. Copy
// the map first if its counts are needed later.
void reset()
{
    seen().clear();
}

namespace {

// A NULL matrix (an identity offset) is not handed over and is not counted.
void note(const char* function, const void* matrix)
{
    if (!matrix)
        return;
    // The first matrix for a function creates its entry at 0 and 0, and the branch below then
    // raises one of the two.
    Seen& s = seen()[function];
    // Only the address counts, not the contents: 0x1010 leaves remainder 0 and is aligned, 0x1014
    // leaves 4 and is not.
    if (reinterpret_cast<std::uintptr_t>(matrix) % 16 == 0)
        ++s.aligned;
    else
        ++s.misaligned;
}

}  // namespace

}  // namespace matrixcheck

using matrixcheck::note;

extern "C" {

// The linker binds these names to the library's functions, so they have no definition here. C
// linkage keeps the names unmangled, as --wrap needs, but it also hides a wrong parameter list
// from the linker: each one must match Newton.h by hand.
NewtonCollision* __real_NewtonCreateBox(const NewtonWorld*, dFloat, dFloat, dFloat, int, const dFloat*);
NewtonCollision* __real_NewtonCreateSphere(const NewtonWorld*, dFloat, dFloat, dFloat, int, const dFloat*);
NewtonCollision* __real_NewtonCreateConvexHull(const NewtonWorld*, int, const dFloat*, int, dFloat, int,
                                               const dFloat*);
NewtonBody* __real_NewtonCreateBody(const NewtonWorld*, const NewtonCollision*, const dFloat*);
void __real_NewtonBodySetMatrix(const NewtonBody*, const dFloat*);
void __real_NewtonBodyGetMatrix(const NewtonBody*, dFloat*);
int __real_NewtonWorldConvexCast(const NewtonWorld*, const dFloat*, const dFloat*, const NewtonCollision*,
                                 dFloat*, void*, NewtonWorldRayPrefilterCallback,
                                 NewtonWorldConvexCastReturnInfo*, int, int);
void __real_NewtonCollisionForEachPolygonDo(const NewtonCollision*, const dFloat*, NewtonCollisionIterator,
                                            void*);

NewtonCollision* __wrap_NewtonCreateBox(const NewtonWorld* w, dFloat x, dFloat y, dFloat z, int id,
                                        const dFloat* offset)
{
    note("NewtonCreateBox", offset);
    return __real_NewtonCreateBox(w, x, y, z, id, offset);
}

NewtonCollision* __wrap_NewtonCreateSphere(const NewtonWorld* w, dFloat x, dFloat y, dFloat z, int id,
                                           const dFloat* offset)
{
    note("NewtonCreateSphere", offset);
    return __real_NewtonCreateSphere(w, x, y, z, id, offset);
}

NewtonCollision* __wrap_NewtonCreateConvexHull(const NewtonWorld* w, int count, const dFloat* points, int stride,
                                               dFloat tolerance, int id, const dFloat* offset)
{
    // Only the offset matrix is checked; the points pass through without a look at their
    // alignment.
    note("NewtonCreateConvexHull", offset);
    return __real_NewtonCreateConvexHull(w, count, points, stride, tolerance, id, offset);
}

// The shapes made from a radius and a height.
#define CHECKED_ROUND_SHAPE(Name)                                                                  \
    NewtonCollision* __real_##Name(const NewtonWorld*, dFloat, dFloat, int, const dFloat*);        \
    NewtonCollision* __wrap_##Name(const NewtonWorld* w, dFloat r, dFloat h, int id, const dFloat* offset) \
    {                                                                                              \
        note(#Name, offset);                                                                       \
        return __real_##Name(w, r, h, id, offset);                                                 \
    }
// Each line expands to a __real_ declaration and its __wrap_ function, with the map key made from
// the same name. A shape fits here only if its parameters are exactly radius, height, id and
// offset.
CHECKED_ROUND_SHAPE(NewtonCreateCone)
CHECKED_ROUND_SHAPE(NewtonCreateCapsule)
CHECKED_ROUND_SHAPE(NewtonCreateCylinder)
CHECKED_ROUND_SHAPE(NewtonCreateChamferCylinder)
#undef CHECKED_ROUND_SHAPE

NewtonBody* __wrap_NewtonCreateBody(const NewtonWorld* w, const NewtonCollision* c, const dFloat* m)
{
    note("NewtonCreateBody", m);
    return __real_NewtonCreateBody(w, c, m);
}

void __wrap_NewtonBodySetMatrix(const NewtonBody* b, const dFloat* m)
{
    note("NewtonBodySetMatrix", m);
    __real_NewtonBodySetMatrix(b, m);
}

void __wrap_NewtonBodyGetMatrix(const NewtonBody* b, dFloat* m)
{
    // The matrix is an output here, so it may still be unset: note reads its address and nothing
    // behind it.
    note("NewtonBodyGetMatrix", m);
    __real_NewtonBodyGetMatrix(b, m);
}

int __wrap_NewtonWorldConvexCast(const NewtonWorld* w, const dFloat* m, const dFloat* target,
                                 const NewtonCollision* shape, dFloat* hit, void* user,
                                 NewtonWorldRayPrefilterCallback prefilter, NewtonWorldConvexCastReturnInfo* info,
                                 int max, int thread)
{
    // Only the starting matrix is counted; target and hit go on unchecked.
    note("NewtonWorldConvexCast", m);
    return __real_NewtonWorldConvexCast(w, m, target, shape, hit, user, prefilter, info, max, thread);
}

void __wrap_NewtonCollisionForEachPolygonDo(const NewtonCollision* c, const dFloat* m, NewtonCollisionIterator cb,
                                            void* user)
{
    // This is the pointer the module hands over, not the one its own caller gave: the sweep test
    // passes a matrix 4 bytes past a boundary and still expects one aligned call.
    note("NewtonCollisionForEachPolygonDo", m);
    __real_NewtonCollisionForEachPolygonDo(c, m, cb, user);
}

}  // extern "C"
