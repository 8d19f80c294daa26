// The floor the physics tests stand things on: a square collision tree at the physics world's
// height 0 (the host's z = 0), facing up, built and serialised through the Newton layer.
#ifndef PHYSICS_FLOOR_TREE_H
#define PHYSICS_FLOOR_TREE_H

#include <vector>

#include "Newton.h"

namespace physicstest {

constexpr float FLOOR_HALF = 10.0f;  // metres on either side of the origin

// A serialisation callback that appends the bytes to the std::vector<unsigned char> at handle.
inline void appendBytes(void* handle, const void* buffer, int size)
{
    auto* out = static_cast<std::vector<unsigned char>*>(handle);
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    out->insert(out->end(), bytes, bytes + size);
}

// The floor, 2 * FLOOR_HALF across, serialised as the collision tool does it.
inline std::vector<unsigned char> floorTree()
{
    NewtonWorld* tool = NewtonCreate();
    NewtonCollision* tree = NewtonCreateTreeCollision(tool, 0);
    NewtonTreeCollisionBeginBuild(tree);
    const float h = FLOOR_HALF;
    const float quad[4][3] = {{-h, 0, -h}, {-h, 0, h}, {h, 0, h}, {h, 0, -h}};
    NewtonTreeCollisionAddFace(tree, 4, &quad[0][0], 3 * sizeof(float), 0);
    NewtonTreeCollisionEndBuild(tree, 1);
    std::vector<unsigned char> bytes;
    NewtonCollisionSerialize(tool, tree, appendBytes, &bytes);
    NewtonReleaseCollision(tool, tree);
    NewtonDestroy(tool);
    return bytes;
}

// Registers the floor as tree 0 through the module's table, its bounds reaching 10 m above it.
template <typename Exports>
void registerFloorTree(const Exports& exports)
{
    const std::vector<unsigned char> floor = floorTree();
    const float h = FLOOR_HALF;
    exports.NewtonCollide_RegisterTree(0, -h, -1, -h, h, 10, h, static_cast<int>(floor.size()), floor.data());
}

}  // namespace physicstest

#endif
