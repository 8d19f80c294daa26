#include "Newton.h"

extern "C" {

int NewtonMaterialGetDefaultGroupID(const NewtonWorld*) { return 0; }
int NewtonMaterialCreateGroupID(const NewtonWorld*) { return 1; }
void NewtonMaterialDestroyAllGroupID(const NewtonWorld*) {}
void NewtonMaterialSetDefaultCollidable(const NewtonWorld*, int, int, int) {}
void NewtonMaterialSetDefaultElasticity(const NewtonWorld*, int, int, dFloat) {}
void NewtonMaterialSetDefaultSoftness(const NewtonWorld*, int, int, dFloat) {}
void NewtonMaterialSetDefaultFriction(const NewtonWorld*, int, int, dFloat, dFloat) {}
void NewtonMaterialSetCollisionCallback(const NewtonWorld*, int, int, void*, NewtonOnAABBOverlap, NewtonContactsProcess) {}

}  // extern "C"
