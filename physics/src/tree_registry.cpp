// The registry of serialised tree shapes and the read cursor over their bytes.
#include "tree_registry.h"

#include <climits>
#include <cstring>

#include "module.h"
#include "operations.h"

PhysicsTreeEntry* g_treeRegistry = nullptr;

void NewtonCollide_RegisterTree(int id, float minX, float minY, float minZ, float maxX, float maxY,
                                float maxZ, int length, const void* data)
{
    // The host's bytes are copied; a length that cannot be one, or bytes that are not there,
    // leave the tree unregistered rather than copying from nowhere.
    if (length < 0) {
        g_host.Con_PrintMessage("NewtonCollide_RegisterTree: tree %i has a bad length %i\n", id,
                                length);
        return;
    }
    if (!data && length > 0) {
        g_host.Con_PrintMessage("NewtonCollide_RegisterTree: tree %i has no data\n", id);
        return;
    }

    auto* entry = static_cast<PhysicsTreeEntry*>(
        g_host.Mem_AllocTagged(static_cast<int>(sizeof(PhysicsTreeEntry)), PHYSICS_TAG_TREES, nullptr, 0));
    if (!entry)
        return;
    auto* copy = static_cast<unsigned char*>(g_host.Mem_AllocTagged(length, PHYSICS_TAG_TREES, nullptr, 0));
    if (!copy) {
        g_host.Mem_FreeBlock(entry);
        return;
    }

    entry->id = id;
    entry->mins[0] = minX, entry->mins[1] = minY, entry->mins[2] = minZ;
    entry->maxs[0] = maxX, entry->maxs[1] = maxY, entry->maxs[2] = maxZ;
    entry->length = length;
    entry->data = copy;
    if (length > 0)
        std::memcpy(copy, data, static_cast<size_t>(length));
    entry->next = g_treeRegistry;
    g_treeRegistry = entry;
}

void NewtonCollide_FreeTrees()
{
    PhysicsTreeEntry* entry = g_treeRegistry;
    g_treeRegistry = nullptr;
    while (entry) {
        PhysicsTreeEntry* next = entry->next;
        if (entry->data)
            g_host.Mem_FreeBlock(entry->data);
        g_host.Mem_FreeBlock(entry);
        entry = next;
    }
}

void NewtonCollide_Deserialize(void* handle, void* buffer, int size)
{
    auto* cursor = static_cast<PhysicsReadBuffer*>(handle);
    if (size == 0)
        return;
    // position never exceeds length, so the room left cannot wrap.
    if (size < 0 || size > cursor->length - cursor->position) {
        g_host.Com_ReportError(PHYSICS_ERROR_LEVEL, "NewtonCollide_Deserialize: read buffer overflow");
        // Nothing past the stored bytes is read: the library gets zeros, and the cursor stays
        // exhausted so every later read fails the same way.
        if (size > 0)
            std::memset(buffer, 0, static_cast<size_t>(size));
        cursor->position = cursor->length;
        return;
    }
    std::memcpy(buffer, cursor->data + cursor->position, static_cast<size_t>(size));
    cursor->position += size;
}

NewtonCollision* NewtonCollide_FromBytes(const NewtonWorld* world, const unsigned char* data,
                                         int length)
{
    PhysicsReadBuffer cursor{0, length, data};
    return NewtonCreateCollisionFromSerialization(world, NewtonCollide_Deserialize, &cursor);
}

NewtonCollision* NewtonCollide_CreateTree(const PhysicsActor* entity, float minsOut[3],
                                          float maxsOut[3], const NewtonWorld* world)
{
    int id = 0;
    if (entity && entity->modelIndex < 0) {
        // The one negative index without a positive counterpart names no tree.
        if (entity->modelIndex == INT_MIN) {
            g_host.Con_PrintMessage("NewtonCollide_CreateTree: tree %i not registered\n", INT_MIN);
            return nullptr;
        }
        id = -entity->modelIndex;
    }

    const PhysicsTreeEntry* entry = g_treeRegistry;
    while (entry && entry->id != id)
        entry = entry->next;
    if (!entry) {
        g_host.Con_PrintMessage("NewtonCollide_CreateTree: tree %i not registered\n", id);
        return nullptr;
    }

    if (minsOut)
        std::memcpy(minsOut, entry->mins, sizeof entry->mins);
    if (maxsOut)
        std::memcpy(maxsOut, entry->maxs, sizeof entry->maxs);

    NewtonCollision* shape = NewtonCollide_FromBytes(world, entry->data, entry->length);
    if (!shape) {
        g_host.Con_PrintMessage(
            "NewtonCollide_CreateTree: NewtonCreateCollisionFromSerialization failed\n");
        return nullptr;
    }
    return shape;
}

NewtonCollision* NewtonCollide_CreateForWorld(const NewtonWorld* world, float minsOut[3],
                                              float maxsOut[3])
{
    return NewtonCollide_CreateTree(nullptr, minsOut, maxsOut, world);
}
