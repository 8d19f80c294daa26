#include "Newton.h"

extern "C" {

void NewtonBodyAddBuoyancyForce(const NewtonBody*, dFloat, dFloat, dFloat, const dFloat*, NewtonGetBuoyancyPlane,
                                void*) {}

}  // extern "C"
