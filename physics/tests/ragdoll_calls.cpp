/*
 * Logs the Newton calls that ragdoll tests look at, again through the linker's --wrap option. Each
 * wrapper adds an entry to the one shared Log and forwards to its __real_ function; those that
 * create something then add the returned handle to the same entry. Ids and states are stored as
 * floats among the other numbers. Tests can make the shape functions fail together, or a single
 * body creation by its position, and must call reset in between because the body counter runs on.
 * Several __wrap_ names here are also defined in newton_recorder.cpp, so the two cannot be linked
 * into one executable.
 */
#include "ragdoll_calls.h"

#include "call_log.h"

namespace ragdollcalls {

Log& Log::get()
{
    static Log log;
    return log;
}

// The body counter starts again at 0 and only goes up, so a failure position of -1 is never
// reached and no creation fails.
void Log::reset()
{
    calls.clear();
    failShapes = false;
    failCreateBodyAt = -1;
    createBodyCalls = 0;
}

std::vector<Call> Log::of(const std::string& name) const
{
    return calllog::named(calls, name);
}

std::vector<std::string> Log::names() const
{
    return calllog::names(calls);
}

}  // namespace ragdollcalls

namespace {

using ragdollcalls::Log;

// The target is the world for creation and cache calls, and otherwise the body, joint or shape
// acted on. Destroy and release calls therefore do not log their world.
ragdollcalls::Call& record(const char* name, const void* target)
{
    auto& calls = Log::get().calls;
    return calllog::append(calls, name, target);
}

void keep(ragdollcalls::Call& c, const float* v, int n)
{
    calllog::keepFloats(c, v, n);
}

// The offset matrix (identity when NULL), flattened after the sizes.
void keepOffset(ragdollcalls::Call& c, const float* m)
{
    // A missing offset and an explicit identity give the same 16 floats. Tests cannot tell the two
    // apart, but the entry of a shape has the same length either way.
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    keep(c, m ? m : identity, 16);
}

}  // namespace

extern "C" {

NewtonCollision* __real_NewtonCreateBox(const NewtonWorld*, dFloat, dFloat, dFloat, int, const dFloat*);
NewtonCollision* __real_NewtonCreateSphere(const NewtonWorld*, dFloat, dFloat, dFloat, int, const dFloat*);
NewtonCollision* __real_NewtonCreateCapsule(const NewtonWorld*, dFloat, dFloat, int, const dFloat*);
NewtonBody* __real_NewtonCreateBody(const NewtonWorld*, const NewtonCollision*, const dFloat*);
void __real_NewtonDestroyBody(const NewtonWorld*, const NewtonBody*);
void __real_NewtonReleaseCollision(const NewtonWorld*, const NewtonCollision*);
void __real_NewtonInvalidateCache(const NewtonWorld*);
void __real_NewtonBodySetCentreOfMass(const NewtonBody*, const dFloat*);
void __real_NewtonBodySetMassMatrix(const NewtonBody*, dFloat, dFloat, dFloat, dFloat);
void __real_NewtonBodySetLinearDamping(const NewtonBody*, dFloat);
void __real_NewtonBodySetAngularDamping(const NewtonBody*, const dFloat*);
void __real_NewtonBodySetMaterialGroupID(const NewtonBody*, int);
void __real_NewtonBodySetContinuousCollisionMode(const NewtonBody*, unsigned);
void __real_NewtonBodySetUserData(const NewtonBody*, void*);
void __real_NewtonBodyAddImpulse(const NewtonBody*, const dFloat*, const dFloat*);
NewtonJoint* __real_NewtonConstraintCreateBall(const NewtonWorld*, const dFloat*, const NewtonBody*,
                                               const NewtonBody*);
void __real_NewtonBallSetConeLimits(const NewtonJoint*, const dFloat*, dFloat, dFloat);
void __real_NewtonJointSetCollisionState(const NewtonJoint*, int);
void __real_NewtonJointSetStiffness(const NewtonJoint*, dFloat);
void __real_NewtonDestroyJoint(const NewtonWorld*, const NewtonJoint*);

// The floats are x, y, z and the id, then the 16 of the offset. The id is turned into a float,
// which is exact for whole numbers up to 16777216.
NewtonCollision* __wrap_NewtonCreateBox(const NewtonWorld* w, dFloat x, dFloat y, dFloat z, int id,
                                        const dFloat* offset)
{
    auto& c = record("NewtonCreateBox", w);
    const float v[4] = {x, y, z, static_cast<float>(id)};
    keep(c, v, 4);
    keepOffset(c, offset);
    NewtonCollision* s = Log::get().failShapes ? nullptr : __real_NewtonCreateBox(w, x, y, z, id, offset);
    // Looks up the last entry again instead of using c, whose reference would not survive a
    // growing vector. The result belongs to this call only as long as forwarding has logged
    // nothing else. A failed shape is logged as a null pointer.
    Log::get().calls.back().pointers.push_back(s);
    return s;
}

NewtonCollision* __wrap_NewtonCreateSphere(const NewtonWorld* w, dFloat x, dFloat y, dFloat z, int id,
                                           const dFloat* offset)
{
    auto& c = record("NewtonCreateSphere", w);
    const float v[4] = {x, y, z, static_cast<float>(id)};
    keep(c, v, 4);
    keepOffset(c, offset);
    NewtonCollision* s = Log::get().failShapes ? nullptr : __real_NewtonCreateSphere(w, x, y, z, id, offset);
    Log::get().calls.back().pointers.push_back(s);
    return s;
}

// Has one size fewer than the box and the sphere, so the offset matrix follows after three numbers
// and not four.
NewtonCollision* __wrap_NewtonCreateCapsule(const NewtonWorld* w, dFloat r, dFloat h, int id,
                                            const dFloat* offset)
{
    auto& c = record("NewtonCreateCapsule", w);
    const float v[3] = {r, h, static_cast<float>(id)};
    keep(c, v, 3);
    keepOffset(c, offset);
    NewtonCollision* s = Log::get().failShapes ? nullptr : __real_NewtonCreateCapsule(w, r, h, id, offset);
    Log::get().calls.back().pointers.push_back(s);
    return s;
}

// The pointers get the shape first and the resulting body after it, null when the creation failed.
NewtonBody* __wrap_NewtonCreateBody(const NewtonWorld* w, const NewtonCollision* shape, const dFloat* m)
{
    auto& c = record("NewtonCreateBody", w);
    c.pointers.push_back(shape);
    keep(c, m, 16);
    Log& log = Log::get();
    // Positions count from 0, and the counter is compared before it goes up: a failCreateBodyAt of
    // 2 lets two bodies through, and the third call returns null. The counter also advances on the
    // failed call, so later creations succeed again.
    NewtonBody* b = log.createBodyCalls++ == log.failCreateBodyAt ? nullptr : __real_NewtonCreateBody(w, shape, m);
    log.calls.back().pointers.push_back(b);
    return b;
}

// The entry is made while the body still exists; afterwards its address is good for comparison
// only.
void __wrap_NewtonDestroyBody(const NewtonWorld* w, const NewtonBody* b)
{
    record("NewtonDestroyBody", b);
    __real_NewtonDestroyBody(w, b);
}

void __wrap_NewtonReleaseCollision(const NewtonWorld* w, const NewtonCollision* s)
{
    record("NewtonReleaseCollision", s);
    __real_NewtonReleaseCollision(w, s);
}

void __wrap_NewtonInvalidateCache(const NewtonWorld* w)
{
    record("NewtonInvalidateCache", w);
    __real_NewtonInvalidateCache(w);
}

void __wrap_NewtonBodySetCentreOfMass(const NewtonBody* b, const dFloat* com)
{
    keep(record("NewtonBodySetCentreOfMass", b), com, 3);
    __real_NewtonBodySetCentreOfMass(b, com);
}

void __wrap_NewtonBodySetMassMatrix(const NewtonBody* b, dFloat m, dFloat x, dFloat y, dFloat z)
{
    const float v[4] = {m, x, y, z};
    keep(record("NewtonBodySetMassMatrix", b), v, 4);
    __real_NewtonBodySetMassMatrix(b, m, x, y, z);
}

void __wrap_NewtonBodySetLinearDamping(const NewtonBody* b, dFloat d)
{
    keep(record("NewtonBodySetLinearDamping", b), &d, 1);
    __real_NewtonBodySetLinearDamping(b, d);
}

void __wrap_NewtonBodySetAngularDamping(const NewtonBody* b, const dFloat* d)
{
    keep(record("NewtonBodySetAngularDamping", b), d, 3);
    __real_NewtonBodySetAngularDamping(b, d);
}

// Group ids travel as floats because an entry keeps its numbers in one list, so tests compare them
// with float values.
void __wrap_NewtonBodySetMaterialGroupID(const NewtonBody* b, int id)
{
    const float v = static_cast<float>(id);
    keep(record("NewtonBodySetMaterialGroupID", b), &v, 1);
    __real_NewtonBodySetMaterialGroupID(b, id);
}

void __wrap_NewtonBodySetContinuousCollisionMode(const NewtonBody* b, unsigned state)
{
    const float v = static_cast<float>(state);
    keep(record("NewtonBodySetContinuousCollisionMode", b), &v, 1);
    __real_NewtonBodySetContinuousCollisionMode(b, state);
}

// The data pointer is logged even when null, so clearing a body's user data can be seen.
void __wrap_NewtonBodySetUserData(const NewtonBody* b, void* data)
{
    record("NewtonBodySetUserData", b).pointers.push_back(data);
    __real_NewtonBodySetUserData(b, data);
}

// The velocity change comes first and the point after it, three floats each.
void __wrap_NewtonBodyAddImpulse(const NewtonBody* b, const dFloat* dv, const dFloat* at)
{
    auto& c = record("NewtonBodyAddImpulse", b);
    keep(c, dv, 3);
    keep(c, at, 3);
    __real_NewtonBodyAddImpulse(b, dv, at);
}

// The pointers end up as child, parent and joint, in that order. The assignment sets the first
// two, and the joint can only follow once the layer has returned it. A null parent keeps its place
// in the list.
NewtonJoint* __wrap_NewtonConstraintCreateBall(const NewtonWorld* w, const dFloat* pivot,
                                               const NewtonBody* child, const NewtonBody* parent)
{
    auto& c = record("NewtonConstraintCreateBall", w);
    keep(c, pivot, 3);
    c.pointers = {child, parent};
    NewtonJoint* j = __real_NewtonConstraintCreateBall(w, pivot, child, parent);
    Log::get().calls.back().pointers.push_back(j);
    return j;
}

// The floats follow the argument order: three for the pin, then the cone limit, then the twist
// limit.
void __wrap_NewtonBallSetConeLimits(const NewtonJoint* j, const dFloat* pin, dFloat cone, dFloat twist)
{
    auto& c = record("NewtonBallSetConeLimits", j);
    keep(c, pin, 3);
    c.floats.push_back(cone);
    c.floats.push_back(twist);
    __real_NewtonBallSetConeLimits(j, pin, cone, twist);
}

void __wrap_NewtonJointSetCollisionState(const NewtonJoint* j, int state)
{
    const float v = static_cast<float>(state);
    keep(record("NewtonJointSetCollisionState", j), &v, 1);
    __real_NewtonJointSetCollisionState(j, state);
}

void __wrap_NewtonJointSetStiffness(const NewtonJoint* j, dFloat s)
{
    keep(record("NewtonJointSetStiffness", j), &s, 1);
    __real_NewtonJointSetStiffness(j, s);
}

// Logs the joint and not the world, so a test can match the address with the one added by the ball
// joint's creation.
void __wrap_NewtonDestroyJoint(const NewtonWorld* w, const NewtonJoint* j)
{
    record("NewtonDestroyJoint", j);
    __real_NewtonDestroyJoint(w, j);
}

}  // extern "C"
