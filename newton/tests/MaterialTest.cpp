/*
 * Checks material pairs through the public API: whether two bodies may collide, what the filter
 * and contact callbacks are told, and how friction and elasticity change the motion. The fixture
 * registers one filter and one contact callback for the pair (0, 0); both read their orders from a
 * Script and write their counts back to it through g_script. A test sets the script or the pair,
 * steps the world in sixtieths of a second, then compares positions, speeds or call counts with
 * simple mechanics. Bodies rest on a floor whose top is at y = 0, so a unit box at rest has its
 * centre at 0.5.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "NMaterialTable.h"
#include "NWorld.h"
#include "TestWorld.h"

namespace {

constexpr float kG = 9.81f;

// The force is scaled by the mass, so bodies fall at kG whatever they weigh. Down is -y.
void gravity(const NewtonBody* body, float, int) {
    float mass, ixx, iyy, izz;
    NewtonBodyGetMassMatrix(body, &mass, &ixx, &iyy, &izz);
    const float f[3] = {0, -mass * kG, 0};
    NewtonBodySetForce(body, f);
}

// What the callbacks below see and do; one per test, reached through a global since the filters get no user
// pointer of their own.
struct Script {
    // The filter's answer: 1 keeps the pair, 0 drops it.
    int keep = 1;
    int overlapCalls = 0;
    int contactCalls = 0;
    // A set, so a body reported at many sub-steps is held once and the test can compare it with
    // the exact bodies expected.
    std::set<const NewtonBody*> touched;
    NewtonWorld* world = nullptr;
    // The two destroy orders work once each: the callback that carries one out resets it to null.
    const NewtonBody* destroyInContact = nullptr;
    const NewtonBody* destroyInOverlap = nullptr;
    bool spawnInOverlap = false;
};
Script* g_script = nullptr;

int overlap(const NewtonMaterial*, const NewtonBody* b0, const NewtonBody* b1, int) {
    ++g_script->overlapCalls;
    if (g_script->destroyInOverlap && (b0 == g_script->destroyInOverlap || b1 == g_script->destroyInOverlap)) {
        NewtonDestroyBody(g_script->world, g_script->destroyInOverlap);
        // Cleared at once, as the pointer is dead from here on and a later call must not destroy
        // the body again.
        g_script->destroyInOverlap = nullptr;
    }
    if (g_script->spawnInOverlap) {
        // Cleared before the body is made, so one order gives one box however often the filter is
        // asked.
        g_script->spawnInOverlap = false;
        NewtonCollision* box = NewtonCreateBox(g_script->world, 1, 1, 1, 0, nullptr);
        const Mat m = translated(0, 0.5f, 0);  // right inside the pair being asked about
        NewtonCreateBody(g_script->world, box, m.data());
        // Gives up the creator's hold on the shape; the body goes on using it. The body gets no
        // mass, so it stays static.
        NewtonReleaseCollision(g_script->world, box);
    }
    return g_script->keep;
}

void contacts(const NewtonJoint* contact, float, int) {
    ++g_script->contactCalls;
    const NewtonBody* b0 = NewtonJointGetBody0(contact);
    const NewtonBody* b1 = NewtonJointGetBody1(contact);
    g_script->touched.insert(b0);
    g_script->touched.insert(b1);
    if (g_script->destroyInContact && (b0 == g_script->destroyInContact || b1 == g_script->destroyInContact)) {
        NewtonDestroyBody(g_script->world, g_script->destroyInContact);
        g_script->destroyInContact = nullptr;
    }
}

// The void pointer is the int that bodiesNear() passes along with this function.
void countBody(const NewtonBody*, void* n) { ++*static_cast<int*>(n); }

class MaterialTest : public WorldTest {
protected:
    void SetUp() override {
        // The base must run first, since the world it makes is needed in the lines below.
        WorldTest::SetUp();
        script.world = world;
        g_script = &script;
        // Bodies belong to group 0 unless told otherwise, so this one pair covers the bodies of
        // these tests.
        NewtonMaterialSetCollisionCallback(world, 0, 0, nullptr, overlap, contacts);
    }
    void TearDown() override {
        // The base goes first here too, so g_script still points at a live script while the world
        // is taken down.
        WorldTest::TearDown();
        g_script = nullptr;
    }

    NewtonBody* fallingBox(float y) {
        NewtonBody* b = dynamicBox(1, 0, y, 0);
        NewtonBodySetForceAndTorqueCallback(b, gravity);
        return b;
    }

    // A call of a sixtieth of a second makes one sub-step, so n counts sub-steps as well.
    void step(int n) {
        for (int i = 0; i < n; ++i) NewtonUpdate(world, 1.0f / 60);
    }

    // Looks in a box 10 wide in x and z that reaches 1 above and below y. With y = 0.5 that takes
    // in the floor, so callers must count it.
    int bodiesNear(float y) {
        const float lo[3] = {-5, y - 1, -5}, hi[3] = {5, y + 1, 5};
        int n = 0;
        NewtonWorldForEachBodyInAABBDo(world, lo, hi, countBody, &n);
        return n;
    }

    // Reads the world's own table, because the tests compare clamped values and even addresses.
    // The result is a reference into that table.
    const newton::NMaterialPair& pair(int a, int b) { return newton::NWorld::from(world)->materials().pair(a, b); }

    Script script;
};

TEST_F(MaterialTest, AFilterThatDropsThePairMidContactLetsTheBodiesPassUntilItKeepsItAgain) {
    floorBox();
    NewtonBody* box = fallingBox(0.6f);
    step(20);
    EXPECT_NEAR(matrixOf(box)[13], 0.5f, 0.05f);
    EXPECT_GE(script.overlapCalls, 15);  // asked every sub-step while the box is awake

    script.keep = 0;
    const float zero[3] = {0, 0, 0};
    NewtonBodyAddImpulse(box, zero, &matrixOf(box)[12]);  // wakes it if it fell asleep
    // Ten sub-steps of free fall from rest drop the box about 0.15 m, from 0.5 to about 0.35,
    // which is clear of the 0.4 limit below.
    step(10);
    const float sunk = matrixOf(box)[13];
    EXPECT_LT(sunk, 0.4f);  // no stale contact held it up

    script.keep = 1;
    step(90);
    const Mat m = matrixOf(box);
    EXPECT_GT(m[13], sunk);  // pushed back out of the floor, not falling on
    EXPECT_NEAR(m[13], 0.5f, 0.05f);
}

TEST_F(MaterialTest, ADroppedPairDoesNotStopAContinuousCollisionBody) {
    // A thin static wall at x = 5 and a small box shot at it at 120 m/s: two metres a sub-step.
    const Mat wallAt = translated(5, 0, 0);
    NewtonCollision* slab = NewtonCreateBox(world, 0.1f, 10, 10, 0, nullptr);
    NewtonCreateBody(world, slab, wallAt.data());
    NewtonReleaseCollision(world, slab);
    for (int keep : {1, 0}) {
        script.keep = keep;
        NewtonBody* shot = dynamicBox(1, 0, 0, 0, 0.2f);
        // Needed for the kept case: moving 2 m a sub-step, the centre would go from x = 4 to x = 6
        // and the 0.2 m box would never overlap the 0.1 m wall.
        NewtonBodySetContinuousCollisionMode(shot, 1);
        const float v[3] = {120, 0, 0};
        NewtonBodySetVelocity(shot, v);
        // Six sub-steps carry a free shot 12 m, well past the 8 m asked for below.
        step(6);
        if (keep) {
            EXPECT_LT(matrixOf(shot)[12], 5.0f);  // stopped by the wall
        } else {
            EXPECT_GT(matrixOf(shot)[12], 8.0f);  // the filter let it through
        }
        // Removed so that the second shot does not meet the first one at the wall.
        NewtonDestroyBody(world, shot);
    }
}

TEST_F(MaterialTest, ThePairsCollidableFlagDecidesBeforeTheFilter) {
    floorBox();
    NewtonBody* box = fallingBox(0.6f);
    NewtonMaterialSetDefaultCollidable(world, 0, 0, 0);
    // Half a second of free fall is about 1.27 m, so a box from 0.6 ends near -0.67, below the
    // floor's top.
    step(30);
    EXPECT_LT(matrixOf(box)[13], 0.0f);
    EXPECT_EQ(script.overlapCalls, 0);
    EXPECT_EQ(script.contactCalls, 0);
}

TEST_F(MaterialTest, TheContactCallbackFiresOncePerTouchingPairPerSubStepWithBothBodies) {
    // A box sliding without friction stays awake.
    NewtonMaterialSetDefaultFriction(world, 0, 0, 0, 0);
    NewtonBody* floor = floorBox();
    NewtonBody* box = fallingBox(0.5f);
    const float slide[3] = {1, 0, 0};
    NewtonBodySetVelocity(box, slide);
    step(1);
    EXPECT_EQ(script.contactCalls, 1);
    EXPECT_EQ(script.touched, (std::set<const NewtonBody*>{floor, box}));
    NewtonUpdate(world, 0.1f);  // six sub-steps
    // One call from the single step plus six from the long update.
    EXPECT_EQ(script.contactCalls, 7);

    // Once the box sleeps on the floor the pair reports nothing more.
    const float stop[3] = {0, 0, 0};
    NewtonBodySetVelocity(box, stop);
    // Gives the box at most 300 sub-steps, five seconds, to fall asleep, so a box that stays awake
    // fails the assertion below instead of hanging the test.
    for (int i = 0; i < 300 && !NewtonBodyGetSleepState(box); ++i) step(1);
    ASSERT_EQ(NewtonBodyGetSleepState(box), 1);
    const int calls = script.contactCalls;
    step(10);
    EXPECT_EQ(script.contactCalls, calls);
}

TEST_F(MaterialTest, TheCompoundsChildrenTouchingTogetherMakeOneCall) {
    floorBox();
    NewtonCollision* parts[2];
    // The two unit boxes sit at x = -1 and x = 1 with a gap between them, so each has its own
    // patch of contact with the floor.
    const Mat left = translated(-1, 0, 0), right = translated(1, 0, 0);
    parts[0] = NewtonCreateBox(world, 1, 1, 1, 0, left.data());
    parts[1] = NewtonCreateBox(world, 1, 1, 1, 0, right.data());
    NewtonCollision* both = NewtonCreateCompoundCollision(world, 2, parts, 0);
    const Mat at = translated(0, 0.5f, 0);
    NewtonBody* body = NewtonCreateBody(world, both, at.data());
    NewtonBodySetMassMatrix(body, 2, 1, 1, 1);
    NewtonBodySetForceAndTorqueCallback(body, gravity);
    for (NewtonCollision* c : {parts[0], parts[1], both}) NewtonReleaseCollision(world, c);
    NewtonMaterialSetDefaultFriction(world, 0, 0, 0, 0);
    const float slide[3] = {1, 0, 0};
    NewtonBodySetVelocity(body, slide);
    step(3);
    // Three sub-steps give three calls, not six: calls are counted per pair of bodies, not per
    // child shape.
    EXPECT_EQ(script.contactCalls, 3);
}

TEST_F(MaterialTest, BodiesDestroyedOrCreatedFromTheCallbacksAreSafe) {
    floorBox();
    NewtonBody* a = fallingBox(0.5f);
    script.destroyInContact = a;
    step(2);
    EXPECT_EQ(bodiesNear(0.5f), 1);  // only the floor is left
    // The first sub-step reports the contact and destroys the box. The second has no pair left, so
    // the count stays at 1.
    EXPECT_EQ(script.contactCalls, 1);

    NewtonBody* b = fallingBox(0.5f);
    script.destroyInOverlap = b;
    // Both orders are met in one filter call: it destroys b, then makes a new body where b was,
    // while the pair is still being asked about.
    script.spawnInOverlap = true;
    step(5);
    EXPECT_EQ(bodiesNear(0.5f), 2);  // the floor and the static box made inside the filter
    NewtonDestroyAllBodies(world);
}

TEST_F(MaterialTest, PairsAreSymmetricAndTheirSettingsClamped) {
    const int ragdoll = NewtonMaterialCreateGroupID(world);
    EXPECT_EQ(NewtonMaterialGetDefaultGroupID(world), 0);
    EXPECT_EQ(ragdoll, 1);
    NewtonMaterialSetDefaultElasticity(world, ragdoll, 0, 0.25f);
    NewtonMaterialSetDefaultSoftness(world, 0, ragdoll, 0.15f);
    NewtonMaterialSetDefaultFriction(world, ragdoll, 0, 0.5f, 0.4f);
    EXPECT_FLOAT_EQ(pair(0, ragdoll).elasticity, 0.25f);
    EXPECT_FLOAT_EQ(pair(ragdoll, 0).softness, 0.15f);
    EXPECT_FLOAT_EQ(pair(0, ragdoll).staticFriction, 0.5f);
    EXPECT_FLOAT_EQ(pair(0, ragdoll).kineticFriction, 0.4f);
    // Same address, not just equal values: both orders of the ids lead to one record, so a setting
    // made either way round is seen from both.
    EXPECT_EQ(&pair(0, ragdoll), &pair(ragdoll, 0));

    // Four inputs, then the four values expected back. In the first row elasticity 5 is cut to 2,
    // softness 5 to 1 and both frictions from 3 to 2. In the last row kinetic friction 0.001 is
    // raised to 0.01. A negative elasticity or softness goes to the 0.01 minimum, while a negative
    // friction loses its sign.
    struct Case {
        float elasticity, softness, s, k;
        float wantE, wantSoft, wantS, wantK;
    } cases[] = {
        {5, 5, 3, 3, 2, 1, 2, 2},
        {0, 0, 0.005f, 0.9f, 0.01f, 0.01f, 0, 0},       // a static value below 0.01 switches friction off
        {-0.5f, -0.5f, -0.5f, -0.9f, 0.01f, 0.01f, 0.9f, 0.9f},  // abs; static is at least kinetic
        {1, 0.5f, 0.9f, 0.001f, 1, 0.5f, 0.9f, 0.01f},
    };
    for (const Case& c : cases) {
        NewtonMaterialSetDefaultElasticity(world, 0, 0, c.elasticity);
        NewtonMaterialSetDefaultSoftness(world, 0, 0, c.softness);
        NewtonMaterialSetDefaultFriction(world, 0, 0, c.s, c.k);
        EXPECT_FLOAT_EQ(pair(0, 0).elasticity, c.wantE) << c.elasticity;
        EXPECT_FLOAT_EQ(pair(0, 0).softness, c.wantSoft) << c.softness;
        EXPECT_FLOAT_EQ(pair(0, 0).staticFriction, c.wantS) << c.s << " " << c.k;
        EXPECT_FLOAT_EQ(pair(0, 0).kineticFriction, c.wantK) << c.s << " " << c.k;
    }
}

TEST_F(MaterialTest, DestroyAllGroupsForgetsThePairsAndCountsFromOneAgain) {
    EXPECT_EQ(NewtonMaterialCreateGroupID(world), 1);
    EXPECT_EQ(NewtonMaterialCreateGroupID(world), 2);
    NewtonMaterialSetDefaultElasticity(world, 1, 2, 1.5f);
    NewtonMaterialSetDefaultElasticity(world, 7, 0, 1.5f);  // no such group: ignored
    NewtonMaterialDestroyAllGroupID(world);
    EXPECT_EQ(NewtonMaterialCreateGroupID(world), 1);
    EXPECT_FLOAT_EQ(pair(0, 0).elasticity, newton::kDefaultElasticity);
    // The callbacks set in SetUp() went with the pair, so the reset covers more than the numbers.
    EXPECT_EQ(pair(0, 0).overlap, nullptr);
    EXPECT_FLOAT_EQ(pair(1, 2).elasticity, newton::kDefaultElasticity);
}

TEST_F(MaterialTest, FrictionAndElasticityReachTheContacts) {
    // A box sliding at 3 m/s: friction off keeps it going, friction 1 stops it.
    float endSpeed[2];
    const float friction[2] = {0, 1};
    for (int i = 0; i < 2; ++i) {
        // The world and its material table stay the same between rounds; only the bodies are made
        // afresh.
        NewtonDestroyAllBodies(world);
        NewtonMaterialSetDefaultFriction(world, 0, 0, friction[i], friction[i]);
        floorBox();
        NewtonBody* box = fallingBox(0.5f);
        const float v[3] = {3, 0, 0};
        NewtonBodySetVelocity(box, v);
        // Friction 1 slows the box at 9.81 m/s^2, so 3 m/s is gone in about 0.31 s, some 18 of
        // these 60 sub-steps.
        step(60);
        float out[3];
        NewtonBodyGetVelocity(box, out);
        endSpeed[i] = out[0];
    }
    EXPECT_GT(endSpeed[0], 2.5f);
    EXPECT_LT(endSpeed[1], 0.1f);

    // Dropped from 1 m: elasticity 1 bounces back up, the minimum hardly at all.
    float peak[2];
    const float elasticity[2] = {0.01f, 1};
    for (int i = 0; i < 2; ++i) {
        NewtonDestroyAllBodies(world);
        NewtonMaterialSetDefaultElasticity(world, 0, 0, elasticity[i]);
        floorBox();
        NewtonBody* box = fallingBox(1.5f);
        step(35);  // past the first touch (about 27 sub-steps)
        peak[i] = 0;
        // A full bounce takes about as long to rise as to fall, so its top comes near sub-step 54.
        // This window runs from 36 to 75 and holds it.
        for (int s = 0; s < 40; ++s) {
            step(1);
            peak[i] = std::max(peak[i], matrixOf(box)[13]);
        }
    }
    EXPECT_LT(peak[0], 0.6f);
    EXPECT_GT(peak[1], 1.0f);
}

TEST_F(MaterialTest, StaticFrictionHoldsUpToAThirdOfAMetrePerSecondOfSlip) {
    // Static 1, kinetic 0.1: a box pushed at 0.25 m/s stops at once, one at 0.6 m/s slides on at 1 m/s^2.
    NewtonMaterialSetDefaultFriction(world, 0, 0, 1, 0.1f);
    const float pushes[2] = {0.25f, 0.6f};
    float after[2];
    for (int i = 0; i < 2; ++i) {
        NewtonDestroyAllBodies(world);
        floorBox();
        NewtonBody* box = fallingBox(0.5f);
        // Lets the box settle on the floor first, so that the push meets a resting contact.
        step(30);
        const float v[3] = {pushes[i], 0, 0};
        NewtonBodySetVelocity(box, v);
        step(6);
        float out[3];
        NewtonBodyGetVelocity(box, out);
        after[i] = out[0];
    }
    EXPECT_LT(after[0], 0.05f);
    // Kinetic friction 0.1 takes off 0.981 m/s^2 for six sub-steps, 0.1 s: 0.6 - 0.098 is about
    // 0.502 m/s.
    EXPECT_NEAR(after[1], 0.6f - 0.1f * kG * 0.1f, 0.05f);
}

}  // namespace
