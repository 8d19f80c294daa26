// Collision building: the operations of PhysicsExExports and their tool world. They build a
// static tree from polygons, or up to 32 primitives saved as one shape or as a compound, and
// write the result in the library's serialisation format through the caller's callback; they
// also read serialised shapes back and walk their polygons. Nothing here calls the host,
// prints, or converts units: coordinates are metres in the physics axes (y up).
#ifndef PHYSICS_TOOL_H
#define PHYSICS_TOOL_H

#include "Newton.h"
#include "physics.h"

// The table handed out by InitializeEx.
extern PhysicsExExports g_exExports;
// The tool world: NULL before InitializeEx and after PhysicsEx_Shutdown.
extern NewtonWorld* g_toolWorld;
// The tree between PhysicsEx_BeginTree and PhysicsEx_EndTree, else NULL.
extern NewtonCollision* g_toolTree;
// The listed primitives (an entry may be NULL: a primitive the library refused, or one already
// written) and how many entries are in use.
extern NewtonCollision* g_toolShapes[PHYSICS_EX_MAX_SHAPES];
extern int g_toolShapeCount;

// The body of InitializeEx: fills the table and copies it to `out`, then makes the tool world
// (or reuses it) and forgets the pending tree and list, releasing what they held. 1 when the
// tool world exists afterwards; 0 for a null `out`, which changes nothing.
int Tool_InitializeEx(PhysicsExExports* out);

// The 14 operations, in table order. Without a tool world each returns 0 (NULL) or does nothing.
void PhysicsEx_Shutdown();
int PhysicsEx_BeginTree();
int PhysicsEx_AddTreeFace(int vertexCount, int strideInBytes, const float* vertices, int faceAttribute);
int PhysicsEx_EndTree(PhysicsExSerializeFn callback, void* handle);
int PhysicsEx_ResetShapes();
int PhysicsEx_AddBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
int PhysicsEx_AddSphere(float x, float y, float z, float radius);
int PhysicsEx_AddCylinder(float centreX, float centreY, float centreZ, float axisX, float axisY,
                          float axisZ, float radius, float height);
int PhysicsEx_AddCapsule(float centreX, float centreY, float centreZ, float axisX, float axisY,
                         float axisZ, float radius, float height);
int PhysicsEx_AddConvexHull(int pointCount, const float* points);
int PhysicsEx_SerializeShapes(PhysicsExSerializeFn callback, void* handle);
NewtonCollision* PhysicsEx_Deserialize(PhysicsExDeserializeFn callback, void* handle);
void PhysicsEx_ReleaseCollision(NewtonCollision* shape);
void PhysicsEx_ForEachPolygon(NewtonCollision* shape, const float matrix[16], PhysicsExPolygonFn callback,
                              void* userData);

// The offset of a cylinder or capsule: a right-handed rotation whose rows are d (the axis
// scaled to unit length: the shape's own axis), c = d x r and d x c (both normalised), then the
// centre. The reference r is (0, 1, 0) when d's z is above 0.998, else (0, 0, 1); when d lies
// within that same angle of the reference (an axis pointing down z), the other reference is
// used, so c never comes from a vector of no length. False, and `m` untouched, for an axis of no
// length or one that is not finite.
bool Tool_AxisFrame(const float centre[3], const float axis[3], float m[16]);

#endif
