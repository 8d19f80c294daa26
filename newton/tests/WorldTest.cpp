/*
 * Steps a world and checks how time is cut into sub-steps, how bodies move and sleep, and what
 * happens when they are created, destroyed or searched for along the way. Most tests hang a Probe
 * on a body as user data; each sub-step calls back into it, which counts the call, applies gravity
 * and carries out any requested destruction or creation. The body holds just the Probe's address,
 * so the Probe must outlive every update of that body.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestWorld.h"

namespace {

constexpr float kG = 9.81f;

// Per-body record the force callbacks below work on (the body's user data).
struct Probe {
    // Goes up once per callback, so it counts the sub-steps in which the body was awake.
    int calls = 0;
    float lastStep = 0;
    float gravity = 0;
    // Bodies to destroy in the next callback; the list may include the body being called.
    std::vector<const NewtonBody*> destroyOnCall;
    // The callback receives the body alone, so the world needed to create or destroy travels here.
    NewtonWorld* world = nullptr;
    bool spawn = false;
    NewtonBody* spawned = nullptr;
};

// The user data must be a Probe, as the cast is unchecked. Gravity is scaled by mass, so the
// acceleration does not depend on it.
void probeForce(const NewtonBody* body, float timestep, int) {
    Probe* p = static_cast<Probe*>(NewtonBodyGetUserData(body));
    ++p->calls;
    p->lastStep = timestep;
    float mass, ixx, iyy, izz;
    NewtonBodyGetMassMatrix(body, &mass, &ixx, &iyy, &izz);
    const float f[3] = {0, -mass * p->gravity, 0};
    // Comes before the loop below, which may destroy this very body.
    NewtonBodySetForce(body, f);
    for (const NewtonBody* victim : p->destroyOnCall) NewtonDestroyBody(p->world, victim);
    // Emptied so that a later sub-step does not destroy the same handles again.
    p->destroyOnCall.clear();
    if (p->spawn) {
        // Lowered first, so one request makes one body however many sub-steps follow.
        p->spawn = false;
        NewtonCollision* box = NewtonCreateBox(p->world, 1, 1, 1, 0, nullptr);
        const Mat m = translated(50, 0, 0);
        p->spawned = NewtonCreateBody(p->world, box, m.data());
        NewtonReleaseCollision(p->world, box);
    }
}

class SteppingTest : public WorldTest {
protected:
    // Makes an undamped unit cube of mass 1 that reports to p. The Probe's address is stored, so p
    // must stay in place.
    NewtonBody* probed(Probe& p, float x, float y, float z) {
        NewtonBody* b = dynamicBox(1, x, y, z);
        p.world = world;
        NewtonBodySetUserData(b, &p);
        NewtonBodySetForceAndTorqueCallback(b, probeForce);
        return b;
    }
};

TEST_F(SteppingTest, AnUpdateIsCutIntoWholeSubStepsOfTheMinimumFrameRate) {
    struct Case {
        float fps;
        float seconds;
        // The counts fit a rate held between 60 and 1000 and a time capped at 0.5 s: 10 fps for
        // 0.1 s gives 6, 5000 fps for 0.01 s gives 10, and 100 s gives 0.5 x 60 = 30. Zero,
        // negative and non-finite times give none.
        int steps;
    } cases[] = {
        {60, 1.0f / 60, 1}, {60, 1.0f / 30, 2}, {60, 0.1f, 6},   {60, 0.001f, 1},
        {120, 1.0f / 60, 2}, {10, 0.1f, 6},     {5000, 0.01f, 10}, {60, 100.0f, 30},
        {60, 0, 0},         {60, -1, 0},        {60, NAN, 0},     {60, INFINITY, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fps " << c.fps << " seconds " << c.seconds);
        Probe p;
        p.gravity = kG;  // keeps it awake
        NewtonBody* b = probed(p, 0, 0, 0);
        NewtonSetMinimumFrameRate(world, c.fps);
        NewtonUpdate(world, c.seconds);
        EXPECT_EQ(p.calls, c.steps);
        // Skips the cases without steps, which would divide by zero.
        if (c.steps > 0) {
            const float advanced = std::fmin(c.seconds, 0.5f);
            EXPECT_NEAR(p.lastStep, advanced / static_cast<float>(c.steps), 1e-6f);
        }
        // The body must go before p leaves scope, or the next case would call back into a dead
        // Probe.
        NewtonDestroyBody(world, b);
    }
}

TEST_F(SteppingTest, AFallingBoxFollowsSemiImplicitEuler) {
    Probe p;
    p.gravity = kG;
    NewtonBody* b = probed(p, 0, 10, 0);
    NewtonUpdate(world, 1.0f / 60);
    float v[3];
    NewtonBodyGetVelocity(b, v);
    // Velocity changes first and the position then uses the new value: -9.81 / 60 = -0.1635, and
    // -0.1635 / 60 = -0.002725.
    EXPECT_NEAR(v[1], -0.1635f, 1e-5f);
    EXPECT_NEAR(matrixOf(b)[13], 10 - 0.002725f, 1e-5f);

    // A long frame keeps real time: 0.1 s is six more sub-steps of 1/60 s.
    NewtonUpdate(world, 0.1f);
    const int n = 7;
    const float dt = 1.0f / 60;
    NewtonBodyGetVelocity(b, v);
    EXPECT_NEAR(v[1], -kG * dt * n, 1e-4f);
    // Step k moves the box k times the first step's distance, so seven steps sum to 7 x 8 / 2 = 28
    // of them, about 0.0763 in total.
    EXPECT_NEAR(matrixOf(b)[13], 10 - kG * dt * dt * n * (n + 1) / 2, 1e-4f);
    EXPECT_EQ(p.calls, n);
}

TEST_F(SteppingTest, ABodyLeavingTheWorldBoxSleepsOutsideCollisionUntilItsMatrixIsSet) {
    const float lo[3] = {-5, -5, -5}, hi[3] = {5, 5, 5};
    NewtonSetWorldSize(world, lo, hi);
    Probe p;
    p.gravity = kG;
    NewtonBody* b = probed(p, 0, 0, 0);
    // Two seconds is ample, as falling 5 units takes about one; the limit stops the loop if the
    // body does not sleep.
    for (int i = 0; i < 120 && NewtonBodyGetSleepState(b) == 0; ++i) NewtonUpdate(world, 1.0f / 60);
    ASSERT_EQ(NewtonBodyGetSleepState(b), 1);
    const float y = matrixOf(b)[13];
    EXPECT_LT(y, -4);
    float v[3];
    NewtonBodyGetVelocity(b, v);
    EXPECT_EQ(v[1], 0);
    const int calls = p.calls;
    NewtonUpdate(world, 0.1f);
    EXPECT_EQ(p.calls, calls) << "no force callbacks while outside";
    // Exact equality is meant: the body must not move at all.
    EXPECT_EQ(matrixOf(b)[13], y);
    // An impulse cannot bring it back; its matrix can.
    const float dv[3] = {0, 1, 0}, at[3] = {0, y, 0};
    NewtonBodyAddImpulse(b, dv, at);
    EXPECT_EQ(NewtonBodyGetSleepState(b), 1);
    const Mat home = translated(0, 0, 0);
    NewtonBodySetMatrix(b, home.data());
    NewtonUpdate(world, 1.0f / 60);
    EXPECT_EQ(NewtonBodyGetSleepState(b), 0);
    // One more call shows that the body takes part in stepping again.
    EXPECT_EQ(p.calls, calls + 1);
    EXPECT_LT(matrixOf(b)[13], 0);

    // Destroying every body restores the default box of +-100.
    NewtonDestroyAllBodies(world);
    Probe q;
    q.gravity = kG;
    NewtonBody* c = probed(q, 0, 0, 0);
    // Sixty steps drop it about 4.99, which puts its lower face beyond the old limit of -5.
    for (int i = 0; i < 60; ++i) NewtonUpdate(world, 1.0f / 60);
    EXPECT_EQ(NewtonBodyGetSleepState(c), 0);
}

void collect(const NewtonBody* body, void* user) {
    static_cast<std::vector<const NewtonBody*>*>(user)->push_back(body);
}

TEST_F(SteppingTest, TheBoxIteratorFindsEveryOverlappingBodyAwakeAsleepOrStatic) {
    NewtonBody* floor = floorBox();
    NewtonBody* resting = dynamicBox(1, 0, 0.5f, 0);
    NewtonBody* far = dynamicBox(1, 8, 0.5f, 0);
    NewtonBody* frozen = dynamicBox(1, -3, 0.5f, 0);
    NewtonBodySetFreezeState(frozen, 1);
    NewtonUpdate(world, 1.0f / 60);
    NewtonUpdate(world, 1.0f / 60);
    ASSERT_EQ(NewtonBodyGetSleepState(frozen), 1);

    std::vector<const NewtonBody*> found;
    // Starts at y = 0.2 to clear the floor, and spans the boxes at x = 0 and x = -3 but not the
    // one at 8.
    const float lo[3] = {-4, 0.2f, -1}, hi[3] = {1, 1, 1};
    NewtonWorldForEachBodyInAABBDo(world, lo, hi, collect, &found);
    // Captures found by reference, so it also serves the second query.
    auto has = [&](const NewtonBody* b) { return std::find(found.begin(), found.end(), b) != found.end(); };
    EXPECT_FALSE(has(floor)) << "the floor's top is at 0";
    EXPECT_TRUE(has(resting));
    EXPECT_TRUE(has(frozen));
    EXPECT_FALSE(has(far));

    found.clear();
    // Reaches x = 7.6, just past the far box's face at 7.5, and straddles the floor's top at y =
    // 0.
    const float lo2[3] = {7, -0.5f, -0.5f}, hi2[3] = {7.6f, 0.1f, 0.5f};
    NewtonWorldForEachBodyInAABBDo(world, lo2, hi2, collect, &found);
    EXPECT_TRUE(has(floor));
    EXPECT_TRUE(has(far));
    EXPECT_EQ(found.size(), 2u);
}

TEST_F(SteppingTest, BodiesDestroyedOrCreatedInsideCallbacksAreSafe) {
    Probe a, b, c;
    NewtonBody* ba = probed(a, 0, 0, 0);
    NewtonBody* bb = probed(b, 3, 0, 0);
    NewtonBody* bc = probed(c, 6, 0, 0);
    (void)bb;
    // a destroys b and itself in its first callback, c spawns a new body.
    a.destroyOnCall = {bb, ba};
    c.spawn = true;
    // Two sub-steps, so the second one runs after the destruction and creation requested in the
    // first.
    NewtonUpdate(world, 1.0f / 30);
    EXPECT_EQ(a.calls, 1);
    EXPECT_LE(b.calls, 1) << "b may have run before a in the first sub-step, never after";
    EXPECT_EQ(c.calls, 2);
    ASSERT_NE(c.spawned, nullptr);

    std::vector<const NewtonBody*> found;
    const float lo[3] = {-100, -100, -100}, hi[3] = {100, 100, 100};
    NewtonWorldForEachBodyInAABBDo(world, lo, hi, collect, &found);
    // The survivors are c's body and the one it spawned at x = 50.
    EXPECT_EQ(found.size(), 2u);
    EXPECT_NE(std::find(found.begin(), found.end(), bc), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), c.spawned), found.end());

    // Destroying from the box iterator is deferred to its end as well.
    auto destroyAll = [](const NewtonBody* body, void* w) { NewtonDestroyBody(static_cast<NewtonWorld*>(w), body); };
    // The world is passed as the user data because the callback has no captures.
    NewtonWorldForEachBodyInAABBDo(world, lo, hi, destroyAll, world);
    found.clear();
    NewtonWorldForEachBodyInAABBDo(world, lo, hi, collect, &found);
    EXPECT_TRUE(found.empty());
}

TEST_F(SteppingTest, InvalidateCacheWakesSleepingBodies) {
    NewtonBody* b = dynamicBox(1, 0, 0, 0);
    NewtonUpdate(world, 1.0f / 60);
    NewtonUpdate(world, 1.0f / 60);
    // With no force or velocity, two updates are enough to put the body to sleep.
    ASSERT_EQ(NewtonBodyGetSleepState(b), 1);
    NewtonInvalidateCache(world);
    EXPECT_EQ(NewtonBodyGetSleepState(b), 0);
}

// Has no expectations: it passes if the settings and an update of the empty world under each
// solver model run through.
TEST_F(SteppingTest, SolverAndCompatibilitySettingsAreAccepted) {
    NewtonSetPlatformArchitecture(world, 2);
    NewtonSetFrictionModel(world, 0);
    for (int model : {0, 1, 4}) {
        NewtonSetSolverModel(world, model);
        NewtonUpdate(world, 1.0f / 60);
    }
}

}  // namespace
