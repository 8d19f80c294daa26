// The fixture of the scene tests: the module started through its table, the recording host keeping no
// memory log (the scenes allocate for thousands of steps), and the floor registered as tree 0.
#ifndef PHYSICS_FLOOR_FIXTURE_H
#define PHYSICS_FLOOR_FIXTURE_H

#include <gtest/gtest.h>

#include "floor_tree.h"
#include "physics_testhost.h"

namespace physicstest {

class FloorFixture : public testhost::PhysicsFixture {
protected:
    void SetUp() override
    {
        testhost::PhysicsFixture::SetUp();
        host.recordMemory = false;
        ASSERT_EQ(exports.Physics_Init(), 1);
        registerFloorTree(exports);
    }
};

}  // namespace physicstest

#endif
