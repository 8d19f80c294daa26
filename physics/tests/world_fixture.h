// The fixture of the world, collision and callback tests: the module initialised against the
// recording host, its world made, and the recorder of its calls into the Newton layer cleared.
#ifndef PHYSICS_WORLD_FIXTURE_H
#define PHYSICS_WORLD_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Newton.h"
#include "forces.h"
#include "newton_recorder.h"
#include "physics_testhost.h"
#include "world.h"

class WorldFixture : public testhost::PhysicsFixture {
protected:
    void SetUp() override
    {
        testhost::PhysicsFixture::SetUp();
        newton.reset();
        ASSERT_EQ(exports.Physics_Init(), 1);
        host.calls.clear();
        newton.calls.clear();
    }

    void TearDown() override
    {
        testhost::PhysicsFixture::TearDown();
        newton.reset();
    }

    // Registers a tree whose bytes the recorder's stand-in reading accepts.
    void registerFake(int id, const std::string& payload, const float mins[3] = nullptr,
                      const float maxs[3] = nullptr)
    {
        static const float lo[3] = {-10, -1, -10}, hi[3] = {10, 1, 10};
        if (!mins)
            mins = lo;
        if (!maxs)
            maxs = hi;
        const std::vector<unsigned char> blob = newtonrec::fakeBlob(payload);
        exports.NewtonCollide_RegisterTree(id, mins[0], mins[1], mins[2], maxs[0], maxs[1], maxs[2],
                                           static_cast<int>(blob.size()), blob.data());
    }

    // A dynamic 1 m box body of the entity (NULL: none) at height y, with the module's force
    // callback.
    NewtonBody* makeBody(PhysicsActor* entity, float mass, float y)
    {
        NewtonCollision* shape = NewtonCreateBox(g_world, 1, 1, 1, 0, nullptr);
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, y, 0, 1};
        NewtonBody* body = NewtonCreateBody(g_world, shape, m);
        NewtonReleaseCollision(g_world, shape);
        NewtonBodySetUserData(body, entity);
        NewtonBodySetMassMatrix(body, mass, mass / 6, mass / 6, mass / 6);
        NewtonBodySetForceAndTorqueCallback(body, Physics_ApplyForceAndTorque);
        return body;
    }

    newtonrec::Recorder& newton = newtonrec::Recorder::get();
};

#endif
