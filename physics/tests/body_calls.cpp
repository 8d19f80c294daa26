/*
 * Puts a recording layer between the code under test and the Newton functions. Each wrapper
 * appends an entry with the function's name, its main handle and its flattened arguments to one
 * shared log, then forwards the same arguments to the real function. Since the entry is made
 * before forwarding, a call that runs a callback stands in the log ahead of the wrapped calls that
 * callback makes. Tests reset the log, run an operation and then query the entries by name or as a
 * whole sequence.
 */
#include "body_calls.h"

#include "call_log.h"

namespace bodycalls {

Log& Log::get()
{
    // Built on first use and shared by the whole executable, so wrappers and test fixtures reach
    // the same entries, and whatever one test leaves behind is there for the next until reset
    // runs.
    static Log log;
    return log;
}

void Log::reset()
{
    // This also clears failCreateBody, so a test that wants the failure has to set it after its
    // last reset.
    calls.clear();
    failCreateBody = false;
}

// Returns copies, so the result stays valid when more calls are logged or the log is reset.
std::vector<Call> Log::of(const std::string& name) const
{
    return calllog::named(calls, name);
}

std::vector<std::string> Log::names() const
{
    return calllog::names(calls);
}

}  // namespace bodycalls

namespace {

// Use the returned reference before anything else is logged: the calls sit in a vector, and
// growing it moves them.
bodycalls::Call& record(const char* name, const void* target)
{
    auto& calls = bodycalls::Log::get().calls;
    return calllog::append(calls, name, target);
}

void keep(bodycalls::Call& c, const float* v, int n)
{
    calllog::keepFloats(c, v, n);
}

}  // namespace

extern "C" {

// The linker's --wrap option sends references to X to __wrap_X and references to __real_X to the
// library's X. C linkage carries no parameter types, so these signatures must be kept equal to
// Newton.h by hand.
NewtonBody* __real_NewtonCreateBody(const NewtonWorld*, const NewtonCollision*, const dFloat*);
void __real_NewtonDestroyBody(const NewtonWorld*, const NewtonBody*);
void __real_NewtonReleaseCollision(const NewtonWorld*, const NewtonCollision*);
void __real_NewtonInvalidateCache(const NewtonWorld*);
void __real_NewtonWorldForEachBodyInAABBDo(const NewtonWorld*, const dFloat*, const dFloat*,
                                           NewtonBodyIterator, void*);
void __real_NewtonBodyAddImpulse(const NewtonBody*, const dFloat*, const dFloat*);
void __real_NewtonBodySetContinuousCollisionMode(const NewtonBody*, unsigned);
void __real_NewtonBodySetCentreOfMass(const NewtonBody*, const dFloat*);
void __real_NewtonBodySetCollision(const NewtonBody*, const NewtonCollision*);
void __real_NewtonBodySetForceAndTorqueCallback(const NewtonBody*, NewtonApplyForceAndTorque);
void __real_NewtonBodySetMassMatrix(const NewtonBody*, dFloat, dFloat, dFloat, dFloat);
void __real_NewtonBodySetLinearDamping(const NewtonBody*, dFloat);
void __real_NewtonBodySetAngularDamping(const NewtonBody*, const dFloat*);
void __real_NewtonBodySetVelocity(const NewtonBody*, const dFloat*);
void __real_NewtonBodySetOmega(const NewtonBody*, const dFloat*);
void __real_NewtonBodySetMatrix(const NewtonBody*, const dFloat*);
void __real_NewtonBodySetUserData(const NewtonBody*, void*);

NewtonBody* __wrap_NewtonCreateBody(const NewtonWorld* w, const NewtonCollision* c, const dFloat* m)
{
    // Logged ahead of the failure check, so a test of the failing path can still learn which shape
    // was offered.
    record("NewtonCreateBody", w).pointers.push_back(c);
    if (bodycalls::Log::get().failCreateBody)
        return nullptr;
    return __real_NewtonCreateBody(w, c, m);
}

// The logged target is an address for comparison; once the real call returns it must not be
// dereferenced.
void __wrap_NewtonDestroyBody(const NewtonWorld* w, const NewtonBody* b)
{
    record("NewtonDestroyBody", b);
    __real_NewtonDestroyBody(w, b);
}

void __wrap_NewtonReleaseCollision(const NewtonWorld* w, const NewtonCollision* c)
{
    record("NewtonReleaseCollision", c);
    __real_NewtonReleaseCollision(w, c);
}

void __wrap_NewtonInvalidateCache(const NewtonWorld* w)
{
    record("NewtonInvalidateCache", w);
    __real_NewtonInvalidateCache(w);
}

void __wrap_NewtonWorldForEachBodyInAABBDo(const NewtonWorld* w, const dFloat* p0, const dFloat* p1,
                                           NewtonBodyIterator callback, void* userData)
{
    // The entry is filled in completely before the real call, whose callback may log further calls
    // and so invalidate c.
    bodycalls::Call& c = record("NewtonWorldForEachBodyInAABBDo", w);
    keep(c, p0, 3);
    keep(c, p1, 3);
    c.pointers.push_back(reinterpret_cast<const void*>(callback));
    c.pointers.push_back(userData);
    __real_NewtonWorldForEachBodyInAABBDo(w, p0, p1, callback, userData);
}

// Floats 0 to 2 hold the velocity change and 3 to 5 the point.
void __wrap_NewtonBodyAddImpulse(const NewtonBody* b, const dFloat* dv, const dFloat* at)
{
    bodycalls::Call& c = record("NewtonBodyAddImpulse", b);
    keep(c, dv, 3);
    keep(c, at, 3);
    __real_NewtonBodyAddImpulse(b, dv, at);
}

void __wrap_NewtonBodySetContinuousCollisionMode(const NewtonBody* b, unsigned state)
{
    // A call record has no integer field, so the mode is kept as a float, which is exact for 0 and
    // 1.
    record("NewtonBodySetContinuousCollisionMode", b).floats.push_back(static_cast<float>(state));
    __real_NewtonBodySetContinuousCollisionMode(b, state);
}

void __wrap_NewtonBodySetCentreOfMass(const NewtonBody* b, const dFloat* com)
{
    keep(record("NewtonBodySetCentreOfMass", b), com, 3);
    __real_NewtonBodySetCentreOfMass(b, com);
}

void __wrap_NewtonBodySetCollision(const NewtonBody* b, const NewtonCollision* c)
{
    record("NewtonBodySetCollision", b).pointers.push_back(c);
    __real_NewtonBodySetCollision(b, c);
}

void __wrap_NewtonBodySetForceAndTorqueCallback(const NewtonBody* b, NewtonApplyForceAndTorque cb)
{
    record("NewtonBodySetForceAndTorqueCallback", b).pointers.push_back(reinterpret_cast<const void*>(cb));
    __real_NewtonBodySetForceAndTorqueCallback(b, cb);
}

void __wrap_NewtonBodySetMassMatrix(const NewtonBody* b, dFloat m, dFloat x, dFloat y, dFloat z)
{
    // Packed in argument order: floats[0] is the mass, floats[1] to floats[3] the three moments.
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

void __wrap_NewtonBodySetVelocity(const NewtonBody* b, const dFloat* v)
{
    keep(record("NewtonBodySetVelocity", b), v, 3);
    __real_NewtonBodySetVelocity(b, v);
}

void __wrap_NewtonBodySetOmega(const NewtonBody* b, const dFloat* w)
{
    keep(record("NewtonBodySetOmega", b), w, 3);
    __real_NewtonBodySetOmega(b, w);
}

void __wrap_NewtonBodySetMatrix(const NewtonBody* b, const dFloat* m)
{
    // All sixteen elements are kept; the position is at floats 12 to 14.
    keep(record("NewtonBodySetMatrix", b), m, 16);
    __real_NewtonBodySetMatrix(b, m);
}

void __wrap_NewtonBodySetUserData(const NewtonBody* b, void* userData)
{
    record("NewtonBodySetUserData", b).pointers.push_back(userData);
    __real_NewtonBodySetUserData(b, userData);
}

}  // extern "C"
