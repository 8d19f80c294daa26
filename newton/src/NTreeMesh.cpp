#include "Newton.h"

extern "C" {

NewtonCollision* NewtonCreateTreeCollision(const NewtonWorld*, int) { return nullptr; }
void NewtonTreeCollisionBeginBuild(const NewtonCollision*) {}
void NewtonTreeCollisionAddFace(const NewtonCollision*, int, const dFloat*, int, int) {}
void NewtonTreeCollisionEndBuild(const NewtonCollision*, int) {}

}  // extern "C"
