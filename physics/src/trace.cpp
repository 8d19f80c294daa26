// Ray and box traces.
#include "operations.h"

// Traces run against the physics library's world, which this build does not link yet: without
// a world a trace must not be called, and until then it leaves the result alone.
void Physics_Trace(PhysicsTraceResult* result, float startX, float startY, float startZ,
                   float minsX, float minsY, float minsZ, float maxsX, float maxsY, float maxsZ,
                   float endX, float endY, float endZ, int passEntity, int passEntity2, int mask)
{
    (void)result, (void)startX, (void)startY, (void)startZ, (void)minsX, (void)minsY;
    (void)minsZ, (void)maxsX, (void)maxsY, (void)maxsZ, (void)endX, (void)endY, (void)endZ;
    (void)passEntity, (void)passEntity2, (void)mask;
}
