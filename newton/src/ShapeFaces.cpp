#include "Newton.h"

extern "C" {

void NewtonCollisionForEachPolygonDo(const NewtonCollision*, const dFloat*, NewtonCollisionIterator, void*) {}

}  // extern "C"
