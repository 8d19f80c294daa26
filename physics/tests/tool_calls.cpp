/*
 * Puts a recorder between callers and the Newton library. With the linker's --wrap option, a call
 * to a listed function lands in its __wrap_ version, and the __real_ name reaches the library. A
 * wrapper first appends an entry to the shared log and fills in the arguments; where a forced
 * failure applies it then returns early, otherwise it calls through, and a creator stores what
 * came back. Entries therefore stand in the order the calls began, and a refused creator keeps its
 * arguments with a null result.
 */
#include "tool_calls.h"

#include <cstring>

#include "call_log.h"

namespace toolcalls {

Log& Log::get()
{
    // A function-local static is built on first use, so the log is ready however early a wrapped
    // call comes, and wrappers and tests share the same one.
    static Log log;
    return log;
}

// Forced failures go along with the calls, so a test must name the functions to fail after its
// last reset, not before it.
void Log::reset()
{
    calls.clear();
    fail.clear();
}

// Returns copies, so a test can keep an entry across later calls or a reset.
std::vector<Call> Log::of(const std::string& name) const
{
    return calllog::named(calls, name);
}

std::vector<std::string> Log::names() const
{
    return calllog::names(calls);
}

}  // namespace toolcalls

namespace {

// The log entry of a call; entries are looked up again by index, since a nested call may grow
// the log.
size_t record(const char* name, const void* target)
{
    auto& calls = toolcalls::Log::get().calls;
    calllog::append(calls, name, target);
    // The new entry is the last one: with two calls already logged, its index is 2.
    return calls.size() - 1;
}

// The reference lasts only until the log next grows, since the vector may move its entries. Use it
// at once and look it up again after any call into the library.
toolcalls::Call& at(size_t index)
{
    return toolcalls::Log::get().calls[index];
}

bool failing(const char* name)
{
    return toolcalls::Log::get().fail.count(name) != 0;
}

void keepMatrix(size_t index, const float* m)
{
    // Without a matrix the entry keeps hasMatrix false, which tells "none passed" from a matrix of
    // zeros.
    if (!m)
        return;
    at(index).hasMatrix = true;
    // The values are copied because the caller's matrix may be a local that is gone when the test
    // looks.
    std::memcpy(at(index).matrix.data(), m, sizeof(float) * 16);
}

// Passes the pointer through with its type unchanged, so a wrapper can store and return it in one
// statement. The library call is an argument and has finished before the entry is looked up, so
// entries added meanwhile do no harm.
template <typename T>
T* result(size_t index, T* value)
{
    at(index).result = value;
    return value;
}

}  // namespace

extern "C" {

// These need C linkage, because the linker matches the plain symbol names. Each signature has to
// agree with the one in Newton.h, as the linker does not check types.
NewtonWorld* __real_NewtonCreate(void);
void __real_NewtonDestroy(const NewtonWorld*);
void __real_NewtonSetPlatformArchitecture(const NewtonWorld*, int);
void __real_NewtonSetSolverModel(const NewtonWorld*, int);
NewtonCollision* __real_NewtonCreateTreeCollision(const NewtonWorld*, int);
void __real_NewtonTreeCollisionBeginBuild(const NewtonCollision*);
void __real_NewtonTreeCollisionAddFace(const NewtonCollision*, int, const dFloat*, int, int);
void __real_NewtonTreeCollisionEndBuild(const NewtonCollision*, int);
void __real_NewtonCollisionSerialize(const NewtonWorld*, const NewtonCollision*, NewtonSerialize, void*);
NewtonCollision* __real_NewtonCreateCollisionFromSerialization(const NewtonWorld*, NewtonDeserialize, void*);
void __real_NewtonCollisionForEachPolygonDo(const NewtonCollision*, const dFloat*, NewtonCollisionIterator, void*);
void __real_NewtonReleaseCollision(const NewtonWorld*, const NewtonCollision*);
NewtonCollision* __real_NewtonCreateBox(const NewtonWorld*, dFloat, dFloat, dFloat, int, const dFloat*);
NewtonCollision* __real_NewtonCreateSphere(const NewtonWorld*, dFloat, dFloat, dFloat, int, const dFloat*);
NewtonCollision* __real_NewtonCreateCylinder(const NewtonWorld*, dFloat, dFloat, int, const dFloat*);
NewtonCollision* __real_NewtonCreateCapsule(const NewtonWorld*, dFloat, dFloat, int, const dFloat*);
NewtonCollision* __real_NewtonCreateConvexHull(const NewtonWorld*, int, const dFloat*, int, dFloat, int,
                                               const dFloat*);
NewtonCollision* __real_NewtonCreateCompoundCollision(const NewtonWorld*, int, NewtonCollision* const[], int);

NewtonWorld* __wrap_NewtonCreate(void)
{
    // No world exists yet, so the target is null and the new world appears only as the result.
    const size_t c = record("NewtonCreate", nullptr);
    if (failing("NewtonCreate"))
        return nullptr;
    return result(c, __real_NewtonCreate());
}

void __wrap_NewtonDestroy(const NewtonWorld* w)
{
    record("NewtonDestroy", w);
    __real_NewtonDestroy(w);
}

void __wrap_NewtonSetPlatformArchitecture(const NewtonWorld* w, int mode)
{
    at(record("NewtonSetPlatformArchitecture", w)).ints = {mode};
    __real_NewtonSetPlatformArchitecture(w, mode);
}

void __wrap_NewtonSetSolverModel(const NewtonWorld* w, int model)
{
    at(record("NewtonSetSolverModel", w)).ints = {model};
    __real_NewtonSetSolverModel(w, model);
}

NewtonCollision* __wrap_NewtonCreateTreeCollision(const NewtonWorld* w, int id)
{
    const size_t c = record("NewtonCreateTreeCollision", w);
    // Arguments are stored before the failure check so that a refused call still shows what was
    // asked for.
    at(c).ints = {id};
    if (failing("NewtonCreateTreeCollision"))
        return nullptr;
    return result(c, __real_NewtonCreateTreeCollision(w, id));
}

void __wrap_NewtonTreeCollisionBeginBuild(const NewtonCollision* tree)
{
    record("NewtonTreeCollisionBeginBuild", tree);
    __real_NewtonTreeCollisionBeginBuild(tree);
}

void __wrap_NewtonTreeCollisionAddFace(const NewtonCollision* tree, int count, const dFloat* v, int stride, int attr)
{
    const size_t c = record("NewtonTreeCollisionAddFace", tree);
    at(c).ints = {count, stride, attr};
    // Only the address of the vertices is kept, not the coordinates. A face of 3 corners with
    // stride 16 and attribute 7 gives ints {3, 16, 7} and this one pointer.
    at(c).pointers = {v};
    __real_NewtonTreeCollisionAddFace(tree, count, v, stride, attr);
}

void __wrap_NewtonTreeCollisionEndBuild(const NewtonCollision* tree, int optimize)
{
    at(record("NewtonTreeCollisionEndBuild", tree)).ints = {optimize};
    __real_NewtonTreeCollisionEndBuild(tree, optimize);
}

void __wrap_NewtonCollisionSerialize(const NewtonWorld* w, const NewtonCollision* shape, NewtonSerialize cb,
                                     void* handle)
{
    // The shape is the target although the world is the first parameter; the world goes into
    // pointers.
    at(record("NewtonCollisionSerialize", shape)).pointers = {w};
    // Returning here means the callback never runs, so the caller can notice the failure only by
    // having received no bytes.
    if (failing("NewtonCollisionSerialize"))
        return;
    __real_NewtonCollisionSerialize(w, shape, cb, handle);
}

NewtonCollision* __wrap_NewtonCreateCollisionFromSerialization(const NewtonWorld* w, NewtonDeserialize cb,
                                                               void* handle)
{
    const size_t c = record("NewtonCreateCollisionFromSerialization", w);
    // Other wrapped calls made while the shape is read are logged after this entry, and the index
    // still finds it.
    return result(c, __real_NewtonCreateCollisionFromSerialization(w, cb, handle));
}

void __wrap_NewtonCollisionForEachPolygonDo(const NewtonCollision* shape, const dFloat* m,
                                            NewtonCollisionIterator cb, void* ud)
{
    const size_t c = record("NewtonCollisionForEachPolygonDo", shape);
    // The user data is recorded but the callback is not.
    at(c).pointers = {ud};
    keepMatrix(c, m);
    __real_NewtonCollisionForEachPolygonDo(shape, m, cb, ud);
}

void __wrap_NewtonReleaseCollision(const NewtonWorld* w, const NewtonCollision* shape)
{
    // Logged before the release, while the shape still exists. Afterwards the address serves only
    // for comparison, and a later shape may reuse it.
    at(record("NewtonReleaseCollision", shape)).pointers = {w};
    __real_NewtonReleaseCollision(w, shape);
}

NewtonCollision* __wrap_NewtonCreateBox(const NewtonWorld* w, dFloat dx, dFloat dy, dFloat dz, int id,
                                        const dFloat* m)
{
    const size_t c = record("NewtonCreateBox", w);
    // Full edge lengths, not half: a box from (-1, 0, -1) to (1, 2, 1) is logged as {2, 2, 2}.
    at(c).floats = {dx, dy, dz};
    at(c).ints = {id};
    keepMatrix(c, m);
    if (failing("NewtonCreateBox"))
        return nullptr;
    return result(c, __real_NewtonCreateBox(w, dx, dy, dz, id, m));
}

NewtonCollision* __wrap_NewtonCreateSphere(const NewtonWorld* w, dFloat rx, dFloat ry, dFloat rz, int id,
                                           const dFloat* m)
{
    const size_t c = record("NewtonCreateSphere", w);
    at(c).floats = {rx, ry, rz};
    at(c).ints = {id};
    keepMatrix(c, m);
    if (failing("NewtonCreateSphere"))
        return nullptr;
    return result(c, __real_NewtonCreateSphere(w, rx, ry, rz, id, m));
}

NewtonCollision* __wrap_NewtonCreateCylinder(const NewtonWorld* w, dFloat r, dFloat h, int id, const dFloat* m)
{
    const size_t c = record("NewtonCreateCylinder", w);
    // Radius comes first, then height, so a cylinder of radius 0.5 and height 2 is {0.5, 2}.
    at(c).floats = {r, h};
    at(c).ints = {id};
    keepMatrix(c, m);
    if (failing("NewtonCreateCylinder"))
        return nullptr;
    return result(c, __real_NewtonCreateCylinder(w, r, h, id, m));
}

NewtonCollision* __wrap_NewtonCreateCapsule(const NewtonWorld* w, dFloat r, dFloat h, int id, const dFloat* m)
{
    const size_t c = record("NewtonCreateCapsule", w);
    at(c).floats = {r, h};
    at(c).ints = {id};
    keepMatrix(c, m);
    if (failing("NewtonCreateCapsule"))
        return nullptr;
    return result(c, __real_NewtonCreateCapsule(w, r, h, id, m));
}

NewtonCollision* __wrap_NewtonCreateConvexHull(const NewtonWorld* w, int count, const dFloat* points, int stride,
                                               dFloat tolerance, int id, const dFloat* m)
{
    const size_t c = record("NewtonCreateConvexHull", w);
    // Values are grouped by type, so the tolerance that sits between stride and id moves to
    // floats: 8 points with stride 12 and id 0 give {8, 12, 0}.
    at(c).ints = {count, stride, id};
    at(c).floats = {tolerance};
    at(c).pointers = {points};
    keepMatrix(c, m);
    if (failing("NewtonCreateConvexHull"))
        return nullptr;
    return result(c, __real_NewtonCreateConvexHull(w, count, points, stride, tolerance, id, m));
}

NewtonCollision* __wrap_NewtonCreateCompoundCollision(const NewtonWorld* w, int count,
                                                      NewtonCollision* const children[], int id)
{
    const size_t c = record("NewtonCreateCompoundCollision", w);
    at(c).ints = {count, id};
    // The child pointers are copied one by one, so the entry does not depend on the caller's array
    // afterwards. A null array or a count of zero or less leaves the list empty, while ints still
    // holds the count as passed.
    for (int i = 0; i < count && children; ++i)
        at(c).pointers.push_back(children[i]);
    if (failing("NewtonCreateCompoundCollision"))
        return nullptr;
    return result(c, __real_NewtonCreateCompoundCollision(w, count, children, id));
}

}  // extern "C"
