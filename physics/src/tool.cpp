// Collision building in the tool world.
#include "tool.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "baselib.h"
#include "convert.h"

PhysicsExExports g_exExports;
NewtonWorld* g_toolWorld = nullptr;
NewtonCollision* g_toolTree = nullptr;
NewtonCollision* g_toolShapes[PHYSICS_EX_MAX_SHAPES];
int g_toolShapeCount = 0;

namespace {

// Tolerance of the convex hulls, and the stride of their points.
constexpr float TOOL_HULL_TOLERANCE = 0.01f;
constexpr int TOOL_HULL_STRIDE = 3 * sizeof(float);
// Fewest corners of a tree face.
constexpr int TOOL_MIN_FACE_VERTICES = 3;
// Above this z component a cylinder's or capsule's axis takes (0, 1, 0) as its reference.
constexpr float TOOL_AXIS_Z_LIMIT = 0.998f;
// |d x r|^2 at or below this for the unit direction d: d lies within the angle above of r.
constexpr float TOOL_AXIS_PARALLEL = 1.0f - TOOL_AXIS_Z_LIMIT * TOOL_AXIS_Z_LIMIT;

// The shapes PhysicsEx_Deserialize handed out and not yet taken back; the caller owns them.
// Only these are released or walked: any other pointer is not a shape of the tool world.
std::vector<NewtonCollision*> g_toolReadShapes;

bool finite3(const float v[3])
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

void cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

float dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The bytes of `count` items `stride` apart, the last one `itemBytes` long, fit in the address
// space: a caller's buffer that size can exist.
bool spanFits(int count, int stride, int itemBytes)
{
    const unsigned long long span =
        static_cast<unsigned long long>(count - 1) * static_cast<unsigned long long>(stride) + itemBytes;
    return span <= static_cast<unsigned long long>(INT_MAX);
}

// Releases whatever the pending tree and the list hold, leaving both empty.
void releasePending()
{
    if (g_toolTree)
        NewtonReleaseCollision(g_toolWorld, g_toolTree);
    g_toolTree = nullptr;
    for (NewtonCollision*& shape : g_toolShapes) {
        if (shape)
            NewtonReleaseCollision(g_toolWorld, shape);
        shape = nullptr;
    }
}

bool listFull()
{
    return g_toolShapeCount >= PHYSICS_EX_MAX_SHAPES;
}

// Takes the next entry for what the library returned, NULL included.
int listShape(NewtonCollision* shape)
{
    g_toolShapes[g_toolShapeCount++] = shape;
    return 1;
}

// Passes the library's output on to the caller's callback and counts it, so that a shape the
// library could not write is reported as not written.
struct CountingWriter {
    PhysicsExSerializeFn callback;
    void* handle;
    long long bytes;
};

void countingWrite(void* handle, const void* buffer, int size)
{
    CountingWriter* writer = static_cast<CountingWriter*>(handle);
    if (size > 0)
        writer->bytes += size;
    writer->callback(writer->handle, buffer, size);
}

bool serialize(NewtonCollision* shape, PhysicsExSerializeFn callback, void* handle)
{
    CountingWriter writer{callback, handle, 0};
    NewtonCollisionSerialize(g_toolWorld, shape, countingWrite, &writer);
    return writer.bytes > 0;
}

int addAxial(NewtonCollision* (*create)(const NewtonWorld*, dFloat, dFloat, int, const dFloat*),
             float centreX, float centreY, float centreZ, float axisX, float axisY, float axisZ,
             float radius, float height)
{
    if (!g_toolWorld || listFull())
        return 0;
    const float centre[3] = {centreX, centreY, centreZ};
    const float axis[3] = {axisX, axisY, axisZ};
    PhysicsMatrix offset;
    if (!Tool_AxisFrame(centre, axis, offset))
        return 0;
    return listShape(create(g_toolWorld, radius, height, 0, offset));
}

bool isReadShape(const NewtonCollision* shape)
{
    for (const NewtonCollision* read : g_toolReadShapes)
        if (read == shape)
            return true;
    return false;
}

void fillTable()
{
    std::memset(&g_exExports, 0, sizeof g_exExports);
    g_exExports.size = PHYSICS_EX_EXPORTS_SIZE;
    g_exExports.PhysicsEx_Shutdown = PhysicsEx_Shutdown;
    g_exExports.PhysicsEx_BeginTree = PhysicsEx_BeginTree;
    g_exExports.PhysicsEx_AddTreeFace = PhysicsEx_AddTreeFace;
    g_exExports.PhysicsEx_EndTree = PhysicsEx_EndTree;
    g_exExports.PhysicsEx_ResetShapes = PhysicsEx_ResetShapes;
    g_exExports.PhysicsEx_AddBox = PhysicsEx_AddBox;
    g_exExports.PhysicsEx_AddSphere = PhysicsEx_AddSphere;
    g_exExports.PhysicsEx_AddCylinder = PhysicsEx_AddCylinder;
    g_exExports.PhysicsEx_AddCapsule = PhysicsEx_AddCapsule;
    g_exExports.PhysicsEx_AddConvexHull = PhysicsEx_AddConvexHull;
    g_exExports.PhysicsEx_SerializeShapes = PhysicsEx_SerializeShapes;
    g_exExports.PhysicsEx_Deserialize = PhysicsEx_Deserialize;
    g_exExports.PhysicsEx_ReleaseCollision = PhysicsEx_ReleaseCollision;
    g_exExports.PhysicsEx_ForEachPolygon = PhysicsEx_ForEachPolygon;
}

}  // namespace

int Tool_InitializeEx(PhysicsExExports* out)
{
    if (!out)
        return 0;
    // The caller has the table even when no tool world can be made.
    fillTable();
    std::memcpy(out, &g_exExports, sizeof g_exExports);

    if (!g_toolWorld) {
        g_toolWorld = NewtonCreate();
        if (!g_toolWorld)
            return 0;
        g_toolReadShapes.clear();
    }
    NewtonSetPlatformArchitecture(g_toolWorld, 0);
    NewtonSetSolverModel(g_toolWorld, 0);
    // A reused world starts a fresh tree and list; only they held what was pending.
    releasePending();
    g_toolShapeCount = 0;
    return 1;
}

bool Tool_AxisFrame(const float centre[3], const float axis[3], float m[16])
{
    // The axis is a direction, whatever its length; without a length it has none.
    if (!finite3(axis))
        return false;
    const double length = std::sqrt(static_cast<double>(axis[0]) * axis[0] +
                                    static_cast<double>(axis[1]) * axis[1] +
                                    static_cast<double>(axis[2]) * axis[2]);
    if (!(length > 0.0) || !std::isfinite(length))
        return false;
    const float d[3] = {static_cast<float>(axis[0] / length), static_cast<float>(axis[1] / length),
                        static_cast<float>(axis[2] / length)};
    // Rows d, c = d x r and d x c: a right-handed frame, whatever side of r the axis lies on. An
    // axis within the limit angle of its reference takes the other one.
    static const float up[3] = {0.0f, 1.0f, 0.0f};
    static const float forward[3] = {0.0f, 0.0f, 1.0f};
    const float* reference = d[2] > TOOL_AXIS_Z_LIMIT ? up : forward;
    float c[3];
    cross(d, reference, c);
    if (!(dot(c, c) > TOOL_AXIS_PARALLEL)) {
        reference = reference == up ? forward : up;
        cross(d, reference, c);
    }
    Lb_VectorNormalize(c);
    float e[3];
    cross(d, c, e);
    Lb_VectorNormalize(e);
    Matrix_Identity(m);
    Matrix_SetAxes(m, d, c, e);
    Matrix_SetTranslation(m, centre);
    return true;
}

void PhysicsEx_Shutdown()
{
    if (!g_toolWorld)
        return;
    releasePending();
    // The world takes the shapes the caller still holds with it.
    NewtonDestroy(g_toolWorld);
    g_toolWorld = nullptr;
    g_toolReadShapes.clear();
}

int PhysicsEx_BeginTree()
{
    if (!g_toolWorld)
        return 0;
    // A tree begun again starts over; the one before it is not kept.
    if (g_toolTree)
        NewtonReleaseCollision(g_toolWorld, g_toolTree);
    g_toolTree = NewtonCreateTreeCollision(g_toolWorld, 0);
    if (!g_toolTree)
        return 0;
    NewtonTreeCollisionBeginBuild(g_toolTree);
    return 1;
}

int PhysicsEx_AddTreeFace(int vertexCount, int strideInBytes, const float* vertices, int faceAttribute)
{
    if (!g_toolWorld || !g_toolTree)
        return 0;
    // The caller's polygon: at least three corners of finite floats, a stride of whole floats
    // that leaves room for a corner, and a span of bytes that can exist.
    if (vertexCount < TOOL_MIN_FACE_VERTICES || !vertices ||
        strideInBytes < static_cast<int>(3 * sizeof(float)) || strideInBytes % sizeof(float) != 0 ||
        reinterpret_cast<uintptr_t>(vertices) % alignof(float) != 0 ||
        !spanFits(vertexCount, strideInBytes, 3 * sizeof(float)))
        return 0;
    const unsigned char* base = reinterpret_cast<const unsigned char*>(vertices);
    for (int i = 0; i < vertexCount; ++i) {
        float corner[3];
        std::memcpy(corner, base + static_cast<size_t>(i) * strideInBytes, sizeof corner);
        if (!finite3(corner))
            return 0;
    }
    NewtonTreeCollisionAddFace(g_toolTree, vertexCount, vertices, strideInBytes, faceAttribute);
    return 1;
}

int PhysicsEx_EndTree(PhysicsExSerializeFn callback, void* handle)
{
    if (!g_toolWorld || !g_toolTree || !callback)
        return 0;
    NewtonTreeCollisionEndBuild(g_toolTree, 1);
    const bool written = serialize(g_toolTree, callback, handle);
    NewtonReleaseCollision(g_toolWorld, g_toolTree);
    g_toolTree = nullptr;
    return written ? 1 : 0;
}

int PhysicsEx_ResetShapes()
{
    if (!g_toolWorld)
        return 0;
    // Entries not yet written are only held here.
    for (NewtonCollision*& shape : g_toolShapes) {
        if (shape)
            NewtonReleaseCollision(g_toolWorld, shape);
        shape = nullptr;
    }
    g_toolShapeCount = 0;
    return 1;
}

int PhysicsEx_AddBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
{
    if (!g_toolWorld || listFull())
        return 0;
    const float centre[3] = {(minX + maxX) / 2, (minY + maxY) / 2, (minZ + maxZ) / 2};
    PhysicsMatrix offset;
    Matrix_Identity(offset);
    Matrix_SetTranslation(offset, centre);
    return listShape(NewtonCreateBox(g_toolWorld, maxX - minX, maxY - minY, maxZ - minZ, 0, offset));
}

int PhysicsEx_AddSphere(float x, float y, float z, float radius)
{
    if (!g_toolWorld || listFull())
        return 0;
    const float centre[3] = {x, y, z};
    PhysicsMatrix offset;
    Matrix_Identity(offset);
    Matrix_SetTranslation(offset, centre);
    return listShape(NewtonCreateSphere(g_toolWorld, radius, radius, radius, 0, offset));
}

int PhysicsEx_AddCylinder(float centreX, float centreY, float centreZ, float axisX, float axisY, float axisZ,
                          float radius, float height)
{
    return addAxial(NewtonCreateCylinder, centreX, centreY, centreZ, axisX, axisY, axisZ, radius, height);
}

int PhysicsEx_AddCapsule(float centreX, float centreY, float centreZ, float axisX, float axisY, float axisZ,
                         float radius, float height)
{
    return addAxial(NewtonCreateCapsule, centreX, centreY, centreZ, axisX, axisY, axisZ, radius, height);
}

int PhysicsEx_AddConvexHull(int pointCount, const float* points)
{
    if (!g_toolWorld || listFull())
        return 0;
    // The caller's points: a count that is not negative, and with points, a pointer to floats
    // whose bytes can exist.
    if (pointCount < 0 || (pointCount > 0 && !points) ||
        reinterpret_cast<uintptr_t>(points) % alignof(float) != 0 ||
        (pointCount > 0 && !spanFits(pointCount, TOOL_HULL_STRIDE, TOOL_HULL_STRIDE)))
        return 0;
    PhysicsMatrix offset;
    Matrix_Identity(offset);
    return listShape(NewtonCreateConvexHull(g_toolWorld, pointCount, points, TOOL_HULL_STRIDE,
                                            TOOL_HULL_TOLERANCE, 0, offset));
}

int PhysicsEx_SerializeShapes(PhysicsExSerializeFn callback, void* handle)
{
    if (!g_toolWorld || !callback || g_toolShapeCount <= 0)
        return 0;
    // A refused primitive, or one written already, leaves a hole: the shape would lack a part.
    for (int i = 0; i < g_toolShapeCount; ++i)
        if (!g_toolShapes[i])
            return 0;
    NewtonCollision* compound = nullptr;
    NewtonCollision* shape = g_toolShapes[0];
    if (g_toolShapeCount > 1) {
        compound = NewtonCreateCompoundCollision(g_toolWorld, g_toolShapeCount, g_toolShapes, 0);
        if (!compound)
            return 0;
        shape = compound;
    }
    const bool written = serialize(shape, callback, handle);
    if (compound)
        NewtonReleaseCollision(g_toolWorld, compound);
    // Nothing written: the list stays as it was, for another try.
    if (!written)
        return 0;
    for (int i = 0; i < g_toolShapeCount; ++i) {
        NewtonReleaseCollision(g_toolWorld, g_toolShapes[i]);
        g_toolShapes[i] = nullptr;
    }
    return 1;
}

NewtonCollision* PhysicsEx_Deserialize(PhysicsExDeserializeFn callback, void* handle)
{
    if (!g_toolWorld || !callback)
        return nullptr;
    try {
        g_toolReadShapes.reserve(g_toolReadShapes.size() + 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    NewtonCollision* shape = NewtonCreateCollisionFromSerialization(g_toolWorld, callback, handle);
    if (shape)
        g_toolReadShapes.push_back(shape);
    return shape;
}

void PhysicsEx_ReleaseCollision(NewtonCollision* shape)
{
    if (!g_toolWorld || !shape)
        return;
    for (size_t i = 0; i < g_toolReadShapes.size(); ++i) {
        if (g_toolReadShapes[i] == shape) {
            g_toolReadShapes.erase(g_toolReadShapes.begin() + static_cast<std::ptrdiff_t>(i));
            NewtonReleaseCollision(g_toolWorld, shape);
            return;
        }
    }
}

void PhysicsEx_ForEachPolygon(NewtonCollision* shape, const float matrix[16], PhysicsExPolygonFn callback,
                              void* userData)
{
    if (!g_toolWorld || !shape || !callback || !isReadShape(shape))
        return;
    // The caller's matrix may lie anywhere; the library is handed an aligned copy.
    PhysicsMatrix placed;
    if (matrix)
        std::memcpy(placed.m, matrix, sizeof placed.m);
    NewtonCollisionForEachPolygonDo(shape, matrix ? placed.m : nullptr, callback, userData);
}
