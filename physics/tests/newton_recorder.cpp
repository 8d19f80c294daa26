#include "newton_recorder.h"

#include <cstring>

#include "call_log.h"

namespace newtonrec {

// The one instance is built at first use and shared by the wrappers and the tests, which have no
// other way to hand state to each other through the C interface.
Recorder& Recorder::get()
{
    static Recorder recorder;
    return recorder;
}

void Recorder::reset()
{
    calls.clear();
    fail.clear();
    fakeSerialization = false;
    payloads.clear();
    substituteJointBodies = false;
    jointBody0 = jointBody1 = nullptr;
}

// The entries are returned by value, so they stay usable after reset or after more calls are
// logged.
std::vector<Call> Recorder::of(const std::string& name) const
{
    return calllog::named(calls, name);
}

// Prefixes let a test check the order of one family of calls, such as those starting with
// "NewtonMaterial", and ignore the others between them.
std::vector<std::string> Recorder::names(std::initializer_list<const char*> prefixes) const
{
    return calllog::namesStartingWith(calls, prefixes);
}

std::vector<unsigned char> fakeBlob(const std::string& payload)
{
    std::vector<unsigned char> blob(4 + payload.size());
    const int length = static_cast<int>(payload.size());
    std::memcpy(blob.data(), &length, 4);
    std::memcpy(blob.data() + 4, payload.data(), payload.size());
    return blob;
}

namespace {

Recorder& R()
{
    return Recorder::get();
}

// The reference points into the calls vector and is good only until the next entry is added, which
// may move the storage. Wrappers therefore finish filling the entry before they forward, since the
// layer can call back into the module and cause further entries.
Call& record(const char* name)
{
    R().calls.push_back(Call{});
    R().calls.back().name = name;
    return R().calls.back();
}

// The name must match in full. Wrappers ask this after they have logged, so a call made to fail
// still appears among the entries with its arguments.
bool failing(const char* name)
{
    return R().fail.count(name) != 0;
}

// A null matrix leaves hasMatrix false, which lets a test tell "no offset passed" from an identity
// matrix passed explicitly.
void keepMatrix(Call& c, const float* m)
{
    if (!m)
        return;
    c.hasMatrix = true;
    std::memcpy(c.matrix.data(), m, sizeof(float) * 16);
}

void keepVec(Call& c, const float* v, int n = 3)
{
    calllog::keepFloats(c, v, n);
}

}  // namespace

}  // namespace newtonrec

using newtonrec::Call;
using newtonrec::failing;
using newtonrec::record;

extern "C" {

// ---- world ----
NewtonWorld* __real_NewtonCreate(void);
void __real_NewtonDestroy(const NewtonWorld*);
void __real_NewtonDestroyAllBodies(const NewtonWorld*);
void __real_NewtonSetPlatformArchitecture(const NewtonWorld*, int);
void __real_NewtonSetSolverModel(const NewtonWorld*, int);
void __real_NewtonSetFrictionModel(const NewtonWorld*, int);
void __real_NewtonSetMinimumFrameRate(const NewtonWorld*, dFloat);
void __real_NewtonUpdate(const NewtonWorld*, dFloat);
void __real_NewtonSetWorldSize(const NewtonWorld*, const dFloat*, const dFloat*);
void __real_NewtonInvalidateCache(const NewtonWorld*);
void __real_NewtonSetMemorySystem(NewtonAllocMemory, NewtonFreeMemory);

// The C linkage of this block matters: --wrap works on symbol names, and a mangled C++ name would
// not match. When set to fail, no world is created at all.
NewtonWorld* __wrap_NewtonCreate(void)
{
    record("NewtonCreate");
    return failing("NewtonCreate") ? nullptr : __real_NewtonCreate();
}

// Only the address is kept. After the forwarded call the world is gone, so a test may compare the
// logged pointer but must not use it.
void __wrap_NewtonDestroy(const NewtonWorld* w)
{
    record("NewtonDestroy").pointers.push_back(w);
    __real_NewtonDestroy(w);
}

void __wrap_NewtonDestroyAllBodies(const NewtonWorld* w)
{
    record("NewtonDestroyAllBodies").pointers.push_back(w);
    __real_NewtonDestroyAllBodies(w);
}

void __wrap_NewtonSetPlatformArchitecture(const NewtonWorld* w, int mode)
{
    record("NewtonSetPlatformArchitecture").ints.push_back(mode);
    __real_NewtonSetPlatformArchitecture(w, mode);
}

void __wrap_NewtonSetSolverModel(const NewtonWorld* w, int model)
{
    record("NewtonSetSolverModel").ints.push_back(model);
    __real_NewtonSetSolverModel(w, model);
}

void __wrap_NewtonSetFrictionModel(const NewtonWorld* w, int model)
{
    record("NewtonSetFrictionModel").ints.push_back(model);
    __real_NewtonSetFrictionModel(w, model);
}

void __wrap_NewtonSetMinimumFrameRate(const NewtonWorld* w, dFloat rate)
{
    record("NewtonSetMinimumFrameRate").floats.push_back(rate);
    __real_NewtonSetMinimumFrameRate(w, rate);
}

// Logged before the step runs, so wrapped calls made from callbacks during the step come after
// this entry.
void __wrap_NewtonUpdate(const NewtonWorld* w, dFloat timestep)
{
    record("NewtonUpdate").floats.push_back(timestep);
    __real_NewtonUpdate(w, timestep);
}

// Both corners share one list: floats 0 to 2 are lo and 3 to 5 are hi.
void __wrap_NewtonSetWorldSize(const NewtonWorld* w, const dFloat* lo, const dFloat* hi)
{
    Call& c = record("NewtonSetWorldSize");
    newtonrec::keepVec(c, lo);
    newtonrec::keepVec(c, hi);
    __real_NewtonSetWorldSize(w, lo, hi);
}

void __wrap_NewtonInvalidateCache(const NewtonWorld* w)
{
    record("NewtonInvalidateCache");
    __real_NewtonInvalidateCache(w);
}

// Function pointers are turned into plain addresses for comparison: the allocator at index 0, the
// release function at index 1. Null ones are stored too and keep their place.
void __wrap_NewtonSetMemorySystem(NewtonAllocMemory a, NewtonFreeMemory f)
{
    Call& c = record("NewtonSetMemorySystem");
    c.pointers.push_back(reinterpret_cast<const void*>(a));
    c.pointers.push_back(reinterpret_cast<const void*>(f));
    __real_NewtonSetMemorySystem(a, f);
}

// ---- materials ----
int __real_NewtonMaterialGetDefaultGroupID(const NewtonWorld*);
int __real_NewtonMaterialCreateGroupID(const NewtonWorld*);
void __real_NewtonMaterialDestroyAllGroupID(const NewtonWorld*);
void __real_NewtonMaterialSetDefaultCollidable(const NewtonWorld*, int, int, int);
void __real_NewtonMaterialSetDefaultElasticity(const NewtonWorld*, int, int, dFloat);
void __real_NewtonMaterialSetDefaultSoftness(const NewtonWorld*, int, int, dFloat);
void __real_NewtonMaterialSetDefaultFriction(const NewtonWorld*, int, int, dFloat, dFloat);
void __real_NewtonMaterialSetCollisionCallback(const NewtonWorld*, int, int, void*, NewtonOnAABBOverlap,
                                               NewtonContactsProcess);

// The layer is called first here because the id to log is its result.
int __wrap_NewtonMaterialGetDefaultGroupID(const NewtonWorld* w)
{
    const int id = __real_NewtonMaterialGetDefaultGroupID(w);
    record("NewtonMaterialGetDefaultGroupID").ints.push_back(id);
    return id;
}

// The logged ids let a test match the group pairs a and b in the later material entries with the
// groups that were created.
int __wrap_NewtonMaterialCreateGroupID(const NewtonWorld* w)
{
    const int id = __real_NewtonMaterialCreateGroupID(w);
    record("NewtonMaterialCreateGroupID").ints.push_back(id);
    return id;
}

void __wrap_NewtonMaterialDestroyAllGroupID(const NewtonWorld* w)
{
    record("NewtonMaterialDestroyAllGroupID");
    __real_NewtonMaterialDestroyAllGroupID(w);
}

void __wrap_NewtonMaterialSetDefaultCollidable(const NewtonWorld* w, int a, int b, int state)
{
    record("NewtonMaterialSetDefaultCollidable").ints = {a, b, state};
    __real_NewtonMaterialSetDefaultCollidable(w, a, b, state);
}

void __wrap_NewtonMaterialSetDefaultElasticity(const NewtonWorld* w, int a, int b, dFloat v)
{
    Call& c = record("NewtonMaterialSetDefaultElasticity");
    c.ints = {a, b};
    c.floats = {v};
    __real_NewtonMaterialSetDefaultElasticity(w, a, b, v);
}

void __wrap_NewtonMaterialSetDefaultSoftness(const NewtonWorld* w, int a, int b, dFloat v)
{
    Call& c = record("NewtonMaterialSetDefaultSoftness");
    c.ints = {a, b};
    c.floats = {v};
    __real_NewtonMaterialSetDefaultSoftness(w, a, b, v);
}

void __wrap_NewtonMaterialSetDefaultFriction(const NewtonWorld* w, int a, int b, dFloat s, dFloat k)
{
    Call& c = record("NewtonMaterialSetDefaultFriction");
    c.ints = {a, b};
    c.floats = {s, k};
    __real_NewtonMaterialSetDefaultFriction(w, a, b, s, k);
}

// The three pointers keep fixed positions even when null: user data at 0, overlap at 1 and process
// at 2.
void __wrap_NewtonMaterialSetCollisionCallback(const NewtonWorld* w, int a, int b, void* user,
                                               NewtonOnAABBOverlap overlap, NewtonContactsProcess process)
{
    Call& c = record("NewtonMaterialSetCollisionCallback");
    c.ints = {a, b};
    c.pointers = {user, reinterpret_cast<const void*>(overlap), reinterpret_cast<const void*>(process)};
    __real_NewtonMaterialSetCollisionCallback(w, a, b, user, overlap, process);
}

// ---- shapes ----
NewtonCollision* __real_NewtonCreateBox(const NewtonWorld*, dFloat, dFloat, dFloat, int, const dFloat*);
NewtonCollision* __real_NewtonCreateCylinder(const NewtonWorld*, dFloat, dFloat, int, const dFloat*);
NewtonCollision* __real_NewtonCreateCone(const NewtonWorld*, dFloat, dFloat, int, const dFloat*);
NewtonCollision* __real_NewtonCreateCapsule(const NewtonWorld*, dFloat, dFloat, int, const dFloat*);
NewtonCollision* __real_NewtonCreateChamferCylinder(const NewtonWorld*, dFloat, dFloat, int, const dFloat*);
NewtonCollision* __real_NewtonCreateCollisionFromSerialization(const NewtonWorld*, NewtonDeserialize, void*);
void __real_NewtonReleaseCollision(const NewtonWorld*, const NewtonCollision*);

// A box of 1 by 2 by 3 with id 5 gives floats {1, 2, 3} and ints {5}. The entry is complete before
// the failure check, so a refused box still shows its sizes.
NewtonCollision* __wrap_NewtonCreateBox(const NewtonWorld* w, dFloat dx, dFloat dy, dFloat dz, int id,
                                        const dFloat* offset)
{
    Call& c = record("NewtonCreateBox");
    c.floats = {dx, dy, dz};
    c.ints = {id};
    newtonrec::keepMatrix(c, offset);
    return failing("NewtonCreateBox") ? nullptr : __real_NewtonCreateBox(w, dx, dy, dz, id, offset);
}

// Writes one wrapper for each shape that takes a radius, a height, an id and an offset. For
// NewtonCreateCone, ## builds the names __wrap_NewtonCreateCone and __real_NewtonCreateCone, while
// # gives the text "NewtonCreateCone" for the log and the failure check. A shape with other
// parameters, like the box, needs its own function.
#define ROUND_SHAPE(NAME)                                                                                  \
    NewtonCollision* __wrap_##NAME(const NewtonWorld* w, dFloat r, dFloat h, int id, const dFloat* offset) \
    {                                                                                                      \
        Call& c = record(#NAME);                                                                              \
        c.floats = {r, h};                                                                                 \
        c.ints = {id};                                                                                     \
        newtonrec::keepMatrix(c, offset);                                                                  \
        return failing(#NAME) ? nullptr : __real_##NAME(w, r, h, id, offset);                              \
    }
ROUND_SHAPE(NewtonCreateCylinder)
ROUND_SHAPE(NewtonCreateCone)
ROUND_SHAPE(NewtonCreateCapsule)
ROUND_SHAPE(NewtonCreateChamferCylinder)
#undef ROUND_SHAPE

NewtonCollision* __wrap_NewtonCreateCollisionFromSerialization(const NewtonWorld* w, NewtonDeserialize read,
                                                               void* handle)
{
    record("NewtonCreateCollisionFromSerialization").pointers = {reinterpret_cast<const void*>(read), handle};
    if (failing("NewtonCreateCollisionFromSerialization"))
        return nullptr;
    if (!newtonrec::Recorder::get().fakeSerialization)
        return __real_NewtonCreateCollisionFromSerialization(w, read, handle);
    // Starts at 0, so a callback that delivers nothing counts as an empty payload and not as a
    // random length.
    int length = 0;
    read(handle, &length, 4);
    // The length comes from the data, so it is checked before memory is reserved for it. A length
    // of -1 or 5000 gives null and adds nothing to payloads; 0 and 4096 are both accepted.
    if (length < 0 || length > 4096)
        return nullptr;
    std::string payload(static_cast<size_t>(length), '\0');
    if (length > 0)
        read(handle, &payload[0], length);
    // An empty payload is kept as well, so a test can see that the reading took place.
    newtonrec::Recorder::get().payloads.push_back(payload);
    // Goes straight to the __real_ function, so this box is not logged as a NewtonCreateBox call
    // and a failure set for that name does not affect it.
    return __real_NewtonCreateBox(w, 1, 1, 1, 0, nullptr);
}

void __wrap_NewtonReleaseCollision(const NewtonWorld* w, const NewtonCollision* c)
{
    record("NewtonReleaseCollision").pointers.push_back(c);
    __real_NewtonReleaseCollision(w, c);
}

// ---- bodies ----
NewtonBody* __real_NewtonCreateBody(const NewtonWorld*, const NewtonCollision*, const dFloat*);
void __real_NewtonDestroyBody(const NewtonWorld*, const NewtonBody*);
void __real_NewtonBodySetUserData(const NewtonBody*, void*);
void __real_NewtonBodySetForce(const NewtonBody*, const dFloat*);
void __real_NewtonBodySetVelocity(const NewtonBody*, const dFloat*);
void __real_NewtonBodySetOmega(const NewtonBody*, const dFloat*);
void __real_NewtonBodySetFreezeState(const NewtonBody*, int);
void __real_NewtonBodyAddImpulse(const NewtonBody*, const dFloat*, const dFloat*);
void __real_NewtonBodyAddBuoyancyForce(const NewtonBody*, dFloat, dFloat, dFloat, const dFloat*,
                                       NewtonGetBuoyancyPlane, void*);

// The shape goes into pointers and the matrix into its own field. The new body is not part of the
// entry, since the entry is finished before the layer creates it.
NewtonBody* __wrap_NewtonCreateBody(const NewtonWorld* w, const NewtonCollision* shape, const dFloat* m)
{
    Call& c = record("NewtonCreateBody");
    c.pointers.push_back(shape);
    newtonrec::keepMatrix(c, m);
    return failing("NewtonCreateBody") ? nullptr : __real_NewtonCreateBody(w, shape, m);
}

// Logged first, so calls made from a destructor callback come after this entry. The address serves
// for comparison only once the body is destroyed.
void __wrap_NewtonDestroyBody(const NewtonWorld* w, const NewtonBody* b)
{
    record("NewtonDestroyBody").pointers.push_back(b);
    __real_NewtonDestroyBody(w, b);
}

void __wrap_NewtonBodySetUserData(const NewtonBody* b, void* user)
{
    record("NewtonBodySetUserData").pointers = {b, user};
    __real_NewtonBodySetUserData(b, user);
}

void __wrap_NewtonBodySetForce(const NewtonBody* b, const dFloat* f)
{
    Call& c = record("NewtonBodySetForce");
    c.pointers.push_back(b);
    newtonrec::keepVec(c, f);
    __real_NewtonBodySetForce(b, f);
}

void __wrap_NewtonBodySetVelocity(const NewtonBody* b, const dFloat* v)
{
    Call& c = record("NewtonBodySetVelocity");
    c.pointers.push_back(b);
    newtonrec::keepVec(c, v);
    __real_NewtonBodySetVelocity(b, v);
}

void __wrap_NewtonBodySetOmega(const NewtonBody* b, const dFloat* v)
{
    Call& c = record("NewtonBodySetOmega");
    c.pointers.push_back(b);
    newtonrec::keepVec(c, v);
    __real_NewtonBodySetOmega(b, v);
}

void __wrap_NewtonBodySetFreezeState(const NewtonBody* b, int state)
{
    Call& c = record("NewtonBodySetFreezeState");
    c.pointers.push_back(b);
    c.ints.push_back(state);
    __real_NewtonBodySetFreezeState(b, state);
}

// Floats 0 to 2 are dv and 3 to 5 are p.
void __wrap_NewtonBodyAddImpulse(const NewtonBody* b, const dFloat* dv, const dFloat* p)
{
    Call& c = record("NewtonBodyAddImpulse");
    c.pointers.push_back(b);
    newtonrec::keepVec(c, dv);
    newtonrec::keepVec(c, p);
    __real_NewtonBodyAddImpulse(b, dv, p);
}

// The floats hold density, linear and angular at 0 to 2, gravity at 3 to 5 and, when a plane
// callback was given, its four plane values at 6 to 9, with the callback's return value in ints.
// Without a callback, ints stays empty and floats ends after gravity.
void __wrap_NewtonBodyAddBuoyancyForce(const NewtonBody* b, dFloat density, dFloat linear, dFloat angular,
                                       const dFloat* gravity, NewtonGetBuoyancyPlane plane, void* context)
{
    Call& c = record("NewtonBodyAddBuoyancyForce");
    c.pointers = {b, reinterpret_cast<const void*>(plane), context};
    // Assignment replaces the whole list, so it has to come before gravity and the plane are
    // added.
    c.floats = {density, linear, angular};
    newtonrec::keepVec(c, gravity);
    // The plane the module gives, asked for while the call runs as the library does.
    if (plane) {
        // Zeroed so that a callback which declines and writes nothing logs four zeros instead of
        // stray values.
        float p[4] = {0, 0, 0, 0};
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // This call is extra to those the layer makes itself, so side effects of the callback
        // happen once more. The callback must not call a wrapped function that logs, because c is
        // still in use afterwards and a new entry could move it.
        c.ints.push_back(plane(0, context, identity, p));
        c.floats.insert(c.floats.end(), p, p + 4);
    }
    __real_NewtonBodyAddBuoyancyForce(b, density, linear, angular, gravity, plane, context);
}

// ---- contact joints ----
NewtonBody* __real_NewtonJointGetBody0(const NewtonJoint*);
NewtonBody* __real_NewtonJointGetBody1(const NewtonJoint*);

NewtonBody* __wrap_NewtonJointGetBody0(const NewtonJoint* j)
{
    const newtonrec::Recorder& r = newtonrec::Recorder::get();
    return r.substituteJointBodies ? const_cast<NewtonBody*>(r.jointBody0) : __real_NewtonJointGetBody0(j);
}

// One switch governs both getters, so a test that turns it on has to set both bodies.
NewtonBody* __wrap_NewtonJointGetBody1(const NewtonJoint* j)
{
    const newtonrec::Recorder& r = newtonrec::Recorder::get();
    return r.substituteJointBodies ? const_cast<NewtonBody*>(r.jointBody1) : __real_NewtonJointGetBody1(j);
}

}  // extern "C"
