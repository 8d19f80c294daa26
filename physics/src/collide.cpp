// Collision shapes and the registry of serialised tree shapes.
#include "operations.h"

// The registry keeps trees for the physics library's world, which this build does not link yet;
// until then a registration is ignored.
void NewtonCollide_RegisterTree(int id, float minX, float minY, float minZ, float maxX, float maxY,
                                float maxZ, int length, const void* data)
{
    (void)id, (void)minX, (void)minY, (void)minZ, (void)maxX, (void)maxY, (void)maxZ;
    (void)length, (void)data;
}
