// The module's copies of its two game-side tables.
#ifndef PHYSICS_MODULE_H
#define PHYSICS_MODULE_H

#include "physics.h"

// The module's private copy of the host's table; every host service is called through it.
extern PhysicsHostTable g_host;
// The module's own table of game operations, copied out by Initialize.
extern PhysicsExports g_exports;

#endif
