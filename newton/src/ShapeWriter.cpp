#include "Newton.h"

extern "C" {

void NewtonCollisionSerialize(const NewtonWorld*, const NewtonCollision*, NewtonSerialize, void*) {}
NewtonCollision* NewtonCreateCollisionFromSerialization(const NewtonWorld*, NewtonDeserialize, void*) {
    return nullptr;
}

}  // extern "C"
