// Save and restore of body state.
#include "operations.h"

// The saved state is a body's, and bodies need the physics library's world, which this build
// does not link yet: until then nothing is saved or read.
int Physics_GetSaveSize(PhysicsActor* entity)
{
    (void)entity;
    return 0;
}

int Physics_SaveBody(PhysicsActor* entity, void* buffer)
{
    (void)entity, (void)buffer;
    return 0;
}

int Physics_RestoreBody(PhysicsActor* entity, const void* buffer)
{
    (void)entity, (void)buffer;
    return 0;
}
