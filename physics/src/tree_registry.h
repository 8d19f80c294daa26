// The registry of serialised tree shapes that the host registers by number, and the read cursor
// that turns their bytes (or a model's hull bytes) back into library shapes.
#ifndef PHYSICS_TREE_REGISTRY_H
#define PHYSICS_TREE_REGISTRY_H

#include "Newton.h"
#include "physics.h"

// One registered tree. Entries and their byte copies come from the host allocator with tag 1.
struct PhysicsTreeEntry {
    int id;             // the tree's number; 0 is the static world
    float mins[3];      // bounds as registered, metres, physics axes
    float maxs[3];
    int length;         // number of serialised bytes
    unsigned char* data;  // the module's copy of them
    PhysicsTreeEntry* next;  // the next older entry, NULL at the end
};

// The read cursor handed to the library as the serialisation handle; lives on the stack of the
// function that makes the shape.
struct PhysicsReadBuffer {
    int position;  // bytes consumed so far
    int length;    // bytes available
    const unsigned char* data;
};

// The newest entry; the list is newest first, so a repeated id wins over the older entries.
extern PhysicsTreeEntry* g_treeRegistry;

// Frees every entry and its copy; the registry is empty afterwards.
void NewtonCollide_FreeTrees();
// The deserialise callback: copies `size` bytes from the cursor `handle` into `buffer`, or
// reports a read past the stored bytes and reads nothing.
void NewtonCollide_Deserialize(void* handle, void* buffer, int size);
// The tree of `entity` (number minus its model index when that is negative, else 0) as a new
// shape; its registered bounds go to minsOut and maxsOut when they are given. NULL on failure,
// after one console line naming the cause.
NewtonCollision* NewtonCollide_CreateTree(const PhysicsActor* entity, float minsOut[3],
                                          float maxsOut[3], const NewtonWorld* world);
// Tree 0, the static world, with its registered bounds.
NewtonCollision* NewtonCollide_CreateForWorld(const NewtonWorld* world, float minsOut[3],
                                              float maxsOut[3]);
// Reads one shape from `length` serialised bytes through a fresh cursor.
NewtonCollision* NewtonCollide_FromBytes(const NewtonWorld* world, const unsigned char* data,
                                         int length);

#endif
