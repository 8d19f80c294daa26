// Ray and convex casts through a world.
#include "Newton.h"

extern "C" {

void NewtonWorldRayCast(const NewtonWorld*, const dFloat*, const dFloat*, NewtonWorldRayFilterCallback, void*,
                        NewtonWorldRayPrefilterCallback) {}

int NewtonWorldConvexCast(const NewtonWorld*, const dFloat*, const dFloat*, const NewtonCollision*, dFloat* hitParam,
                          void*, NewtonWorldRayPrefilterCallback, NewtonWorldConvexCastReturnInfo*, int, int) {
    if (hitParam) *hitParam = 1;
    return 0;
}

}  // extern "C"
