// Traces: the filter's decision table, ray and box sweeps against entity bodies through the
// trace operation, the fields of the result record, and a box the library cannot make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "convert.h"
#include "floor_tree.h"
#include "trace.h"
#include "world_fixture.h"

namespace {

constexpr int SOLID_HIT = 2;  // a solid value every trace without mask bit 0x08 hits

class TraceTest : public WorldFixture {
protected:
    // An entity that traces hit: solid 2, with its own contents and trace tag.
    testhost::ActorRecord& solidEntity(int number, int contents = 0x1, int tag = 0)
    {
        testhost::ActorRecord& e = host.addEntity(number);
        e.set<int32_t>(ACTOR_SOLID, SOLID_HIT);
        e.set<int32_t>(ACTOR_CONTENTS, contents);
        e.set<int32_t>(ACTOR_TRACE_TAG, tag);
        return e;
    }

    // A static box body of edge metres at physics (x, y, z) for the entity (NULL: none).
    NewtonBody* boxAt(PhysicsActor* entity, float x, float y, float z, float edge = 1)
    {
        NewtonCollision* shape = NewtonCreateBox(g_world, edge, edge, edge, 0, nullptr);
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
        NewtonBody* body = NewtonCreateBody(g_world, shape, m);
        NewtonReleaseCollision(g_world, shape);
        NewtonBodySetUserData(body, entity);
        return body;
    }

    // Runs the trace operation on a record first filled with 0xAB.
    PhysicsTraceResult trace(const float start[3], const float mins[3], const float maxs[3],
                             const float end[3], int pass = TRACE_ENTITY_NONE,
                             int pass2 = TRACE_ENTITY_NONE, int mask = 0)
    {
        PhysicsTraceResult r;
        std::memset(&r, 0xAB, sizeof r);
        host.calls.clear();
        newton.calls.clear();
        exports.Physics_Trace(&r, start[0], start[1], start[2], mins[0], mins[1], mins[2], maxs[0],
                              maxs[1], maxs[2], end[0], end[1], end[2], pass, pass2, mask);
        return r;
    }

    PhysicsTraceResult ray(const float start[3], const float end[3], int pass = TRACE_ENTITY_NONE,
                           int pass2 = TRACE_ENTITY_NONE, int mask = 0)
    {
        static const float zero[3] = {0, 0, 0};
        return trace(start, zero, zero, end, pass, pass2, mask);
    }
};

// The end position and plane the trace must write for a fraction and a host-axes normal,
// computed as the module computes them.
void expectSweep(const PhysicsTraceResult& r, const float hostStart[3], const float hostEnd[3],
                 float fraction, float nx, float ny, float nz)
{
    float start[3], end[3], at[3], endPos[3];
    Physics_LengthToPhysics(hostStart, start);
    Physics_LengthToPhysics(hostEnd, end);
    for (int i = 0; i < 3; ++i)
        at[i] = start[i] + (end[i] - start[i]) * fraction;
    Physics_LengthToHost(at, endPos);
    EXPECT_EQ(r.fraction, fraction);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(r.endPos[i], endPos[i]) << i;
    EXPECT_NEAR(r.planeNormal[0], nx, 1e-3f);
    EXPECT_NEAR(r.planeNormal[1], ny, 1e-3f);
    EXPECT_NEAR(r.planeNormal[2], nz, 1e-3f);
    const float dot = r.planeNormal[0] * r.endPos[0] + r.planeNormal[1] * r.endPos[1] +
                      r.planeNormal[2] * r.endPos[2];
    EXPECT_EQ(r.planeDist, -dot);
}

void expectNoHit(const PhysicsTraceResult& r, const float start[3], const float end[3])
{
    EXPECT_EQ(r.allSolid, 0);
    EXPECT_EQ(r.startSolid, 0);
    EXPECT_EQ(r.host2[0], 0xAB);  // bytes 2 and 3 are the host's
    EXPECT_EQ(r.host2[1], 0xAB);
    expectSweep(r, start, end, 1.0f, 0, 0, 0);
    EXPECT_EQ(r.planeNormal[0], 0.0f);
    EXPECT_EQ(r.planeNormal[1], 0.0f);
    EXPECT_EQ(r.planeNormal[2], 0.0f);
    EXPECT_EQ(r.planeDist, 0.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(r.endPos[i], end[i], 1e-3f);
    EXPECT_EQ(r.traceTag, 0);
    EXPECT_EQ(r.contents, TRACE_CONTENTS_DEFAULT);
    EXPECT_EQ(r.entityNum, TRACE_ENTITY_NONE);
    EXPECT_EQ(r.reserved, TRACE_RESERVED_VALUE);
}

// ---- the filter ----

struct FilterCase {
    const char* name;
    int solid = SOLID_HIT;
    int flags = 0;
    int physicsState = 0;
    int mask = 0;
    int isPass = 0;     // the entity is pass entity 1 or 2
    int ownerIs = 0;    // the entity's owner is pass entity 1 or 2
    int ownsPass = 0;   // pass entity 1 or 2 is owned by the entity
    bool hasPass = true;
    int passFlags = 0;
    bool refused = false;  // Ent_ShouldCollide(entity, pass) answers 0
    unsigned expected = 1;
    int asked = -1;  // whether the host is asked; -1: when the body is tested and a pass exists
};

class TraceFilterTable : public TraceTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(TraceFilterTable, Decides)
{
    const FilterCase& c = GetParam();
    testhost::ActorRecord& e = host.addEntity(5);
    testhost::ActorRecord& p1 = host.addEntity(6);
    testhost::ActorRecord& p2 = host.addEntity(7);
    e.set<int32_t>(ACTOR_SOLID, c.solid);
    e.set<int32_t>(ACTOR_FLAGS, c.flags);
    e.set<int32_t>(ACTOR_PHYSICS_STATE, c.physicsState);
    p1.set<int32_t>(ACTOR_FLAGS, c.passFlags);
    PhysicsActor* passes[3] = {nullptr, p1.actor(), p2.actor()};
    if (c.ownerIs)
        e.set<PhysicsActor*>(ACTOR_OWNER, passes[c.ownerIs]);
    if (c.ownsPass)
        Record_Set<PhysicsActor*>(passes[c.ownsPass], ACTOR_OWNER, e.actor());
    if (c.refused)
        host.noCollide.insert({5, 6});
    PhysicsTraceFilter filter = {c.hasPass ? p1.actor() : nullptr, p2.actor(), c.mask, 1.0f,
                                 {0, 0, 0}, nullptr};
    if (c.isPass == 1)
        filter.passEntity = e.actor();
    if (c.isPass == 2)
        filter.passEntity2 = e.actor();
    NewtonBody* body = boxAt(e.actor(), 0, 0, 0);
    host.calls.clear();
    EXPECT_EQ(Physics_TraceFilter(body, NewtonBodyGetCollision(body), &filter), c.expected);
    // The host is asked after every test of the entity's own fields, only with a first pass.
    const bool asked = !host.callsOf({"Ent_ShouldCollide"}).empty();
    EXPECT_EQ(asked, c.asked < 0 ? c.expected == 1 && c.hasPass : c.asked == 1);
}

FilterCase make(const char* name, unsigned expected)
{
    FilterCase c;
    c.name = name;
    c.expected = expected;
    return c;
}

std::vector<FilterCase> filterCases()
{
    std::vector<FilterCase> v;
    v.push_back(make("Plain", 1));
    FilterCase c = make("NoPassEntity", 1);
    c.hasPass = false;
    v.push_back(c);
    c = make("SolidNone", 0), c.solid = 0, v.push_back(c);
    c = make("SolidIgnored", 0), c.solid = 4, v.push_back(c);
    c = make("IsPass", 0), c.isPass = 1, v.push_back(c);
    c = make("IsPass2", 0), c.isPass = 2, v.push_back(c);
    c = make("RequiredFlagMissing", 0), c.mask = TRACE_MASK_REQUIRE_FLAG, v.push_back(c);
    c = make("RequiredFlagPresent", 1), c.mask = TRACE_MASK_REQUIRE_FLAG;
    c.flags = ACTOR_FLAG_TRACE_REQUIRED, v.push_back(c);
    c = make("Excluded", 0), c.mask = TRACE_MASK_EXCLUDE_FLAG, c.flags = ACTOR_FLAG_TRACE_EXCLUDED;
    v.push_back(c);
    c = make("ExcludeMaskWithoutFlag", 1), c.mask = TRACE_MASK_EXCLUDE_FLAG, v.push_back(c);
    c = make("ExcludedFlagWithoutMask", 1), c.flags = ACTOR_FLAG_TRACE_EXCLUDED, v.push_back(c);
    c = make("Solid3OnlyMissed", 0), c.mask = TRACE_MASK_SOLID_3_ONLY, v.push_back(c);
    c = make("Solid3OnlyHit", 1), c.mask = TRACE_MASK_SOLID_3_ONLY, c.solid = 3, v.push_back(c);
    c = make("OwnedByPass", 0), c.ownerIs = 1, v.push_back(c);
    c = make("OwnedByPass2", 0), c.ownerIs = 2, v.push_back(c);
    c = make("OwnsPass", 0), c.ownsPass = 1, v.push_back(c);
    c = make("OwnsPass2", 0), c.ownsPass = 2, v.push_back(c);
    c = make("HostRefuses", 0), c.refused = true, c.asked = 1, v.push_back(c);
    c = make("RagdollPoseHold", 0), c.physicsState = PHYSICS_STATE_RAGDOLL;
    c.passFlags = ACTOR_FLAG_POSE_HOLD, c.asked = 1, v.push_back(c);
    c = make("RagdollBlocked", 0), c.physicsState = PHYSICS_STATE_RAGDOLL;
    c.passFlags = ACTOR_FLAG_RAGDOLL_BLOCK, c.asked = 1, v.push_back(c);
    c = make("RagdollOtherPassFlag", 1), c.physicsState = PHYSICS_STATE_RAGDOLL;
    c.passFlags = ACTOR_FLAG_RAGDOLL_BLOCK_LOOSE, v.push_back(c);
    c = make("RagdollNoPass", 1), c.physicsState = PHYSICS_STATE_RAGDOLL, c.hasPass = false;
    c.passFlags = ACTOR_FLAG_POSE_HOLD, v.push_back(c);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Cases, TraceFilterTable, ::testing::ValuesIn(filterCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TraceTest, FilterSkipsTheWorldBody)
{
    NewtonBody* world = boxAt(nullptr, 0, 0, 0);
    PhysicsTraceFilter filter = {nullptr, nullptr, 0, 1.0f, {0, 0, 0}, nullptr};
    EXPECT_EQ(Physics_TraceFilter(world, NewtonBodyGetCollision(world), &filter), 0u);
}

// ---- rays ----

// Host positions along host x: an entity box of 1 m at physics (2, 0, 0) has its near face at
// 1.5 m, 59.055 inches.
const float kStart[3] = {0, 0, 0};
const float kEnd[3] = {100, 0, 0};
const float kZero[3] = {0, 0, 0};

TEST_F(TraceTest, RayThatHitsNothingAndBoxThatMeetsNothingWriteTheSameRecord)
{
    const PhysicsTraceResult r = ray(kStart, kEnd);
    expectNoHit(r, kStart, kEnd);
    EXPECT_TRUE(newton.of("NewtonCreateBox").empty());

    const float mins[3] = {-10, -10, -10}, maxs[3] = {10, 10, 10};
    const PhysicsTraceResult box = trace(kStart, mins, maxs, kEnd);
    expectNoHit(box, kStart, kEnd);
    EXPECT_EQ(std::memcmp(&r, &box, sizeof r), 0);
}

TEST_F(TraceTest, RayHitsTheNearestEntityBodyAndCopiesItsFields)
{
    testhost::ActorRecord& near = solidEntity(5, 0x11, 77);
    testhost::ActorRecord& far = solidEntity(6, 0x22, 88);
    boxAt(far.actor(), 3, 0, 0);
    boxAt(near.actor(), 2, 0, 0);
    const PhysicsTraceResult r = ray(kStart, kEnd);
    EXPECT_NEAR(r.fraction, 1.5f / 2.54f, 1e-4f);
    expectSweep(r, kStart, kEnd, r.fraction, -1, 0, 0);
    EXPECT_NEAR(r.endPos[0], 1.5f * 39.37f, 0.01f);
    EXPECT_EQ(r.entityNum, 5);
    EXPECT_EQ(r.contents, 0x11);
    EXPECT_EQ(r.traceTag, 77);
    EXPECT_EQ(r.allSolid, 0);
    EXPECT_EQ(r.startSolid, 0);
    EXPECT_EQ(r.reserved, TRACE_RESERVED_VALUE);
    EXPECT_TRUE(newton.of("NewtonCreateBox").empty());

    // Bounds that are equal but not zero trace the same ray.
    const float eight[3] = {8, 8, 8};
    const PhysicsTraceResult same = trace(kStart, eight, eight, kEnd);
    EXPECT_EQ(std::memcmp(&r, &same, sizeof r), 0);
    EXPECT_TRUE(newton.of("NewtonCreateBox").empty());
}

TEST_F(TraceTest, HostAxesAreSwizzledBothWays)
{
    // Host z is physics y: a ray straight down the host z axis onto a box below.
    testhost::ActorRecord& e = solidEntity(5);
    boxAt(e.actor(), 0, -2, 0);
    const float start[3] = {0, 0, 0}, end[3] = {0, 0, -100};
    const PhysicsTraceResult r = ray(start, end);
    EXPECT_EQ(r.entityNum, 5);
    expectSweep(r, start, end, r.fraction, 0, 0, 1);
    EXPECT_NEAR(r.endPos[2], -1.5f * 39.37f, 0.01f);
}

TEST_F(TraceTest, WorldGeometryNeverStopsATrace)
{
    boxAt(nullptr, 2, 0, 0);
    expectNoHit(ray(kStart, kEnd), kStart, kEnd);
    const float mins[3] = {-10, -10, -10}, maxs[3] = {10, 10, 10};
    expectNoHit(trace(kStart, mins, maxs, kEnd), kStart, kEnd);
}

TEST_F(TraceTest, PassEntitiesAreLookedUpAndPassedThrough)
{
    testhost::ActorRecord& near = solidEntity(5);
    solidEntity(6);
    boxAt(near.actor(), 2, 0, 0);
    boxAt(host.entity(6)->actor(), 3, 0, 0);

    EXPECT_EQ(ray(kStart, kEnd, 5).entityNum, 6);
    EXPECT_EQ(host.callsOf({"Ent_ForNumber"}), (std::vector<std::string>{"Ent_ForNumber(5)"}));
    EXPECT_EQ(ray(kStart, kEnd, TRACE_ENTITY_NONE, 5).entityNum, 6);
    EXPECT_EQ(host.callsOf({"Ent_ForNumber"}), (std::vector<std::string>{"Ent_ForNumber(5)"}));
    // 1023 and negative numbers pass nothing, and the host is not asked for them.
    EXPECT_EQ(ray(kStart, kEnd, TRACE_ENTITY_NONE, -1).entityNum, 5);
    EXPECT_TRUE(host.callsOf({"Ent_ForNumber"}).empty());
    // A number the host has no entity for passes nothing either.
    EXPECT_EQ(ray(kStart, kEnd, 40).entityNum, 5);
}

// ---- boxes ----

TEST_F(TraceTest, BoxIsMadeFromTheBoundsAndSweptToTheNearestBody)
{
    testhost::ActorRecord& e = solidEntity(5, 0x11, 77);
    boxAt(e.actor(), 2, 0, 0);
    struct Case {
        float mins[3], maxs[3];
        float frontMetres;  // how far the box reaches ahead of the swept position
    } cases[] = {
        {{-10, -10, -10}, {10, 10, 10}, 0.254f},
        {{0, -10, -20}, {20, 10, 0}, 0.508f},  // off-centre
    };
    for (const Case& c : cases) {
        const PhysicsTraceResult r = trace(kStart, c.mins, c.maxs, kEnd);
        float mins[3], maxs[3];
        Physics_LengthToPhysics(c.mins, mins);
        Physics_LengthToPhysics(c.maxs, maxs);
        const auto made = newton.of("NewtonCreateBox");
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].floats,
                  (std::vector<float>{maxs[0] - mins[0], maxs[1] - mins[1], maxs[2] - mins[2]}));
        EXPECT_EQ(made[0].ints, (std::vector<int>{0}));
        ASSERT_TRUE(made[0].hasMatrix);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(made[0].matrix[12 + i], (maxs[i] + mins[i]) * 0.5f);
        EXPECT_EQ(newton.of("NewtonReleaseCollision").size(), 1u);

        EXPECT_NEAR(r.fraction, (1.5f - c.frontMetres) / 2.54f, 1e-3f);
        expectSweep(r, kStart, kEnd, r.fraction, -1, 0, 0);
        EXPECT_EQ(r.entityNum, 5);
        EXPECT_EQ(r.contents, 0x11);
        EXPECT_EQ(r.traceTag, 77);
        EXPECT_EQ(r.startSolid, 0);
        EXPECT_EQ(r.allSolid, 0);
    }
}

TEST_F(TraceTest, BoxStartingInsideABodyStartsSolidAndDeepIsAllSolid)
{
    testhost::ActorRecord& e = solidEntity(5);
    boxAt(e.actor(), 2, 0, 0);
    const float mins[3] = {-10, -10, -10}, maxs[3] = {10, 10, 10};

    // Its front face 0.1 m inside the body.
    const float deep[3] = {(1.5f - 0.254f + 0.1f) * 39.37f, 0, 0};
    const PhysicsTraceResult in = trace(deep, mins, maxs, kEnd);
    EXPECT_EQ(in.startSolid, 1);
    EXPECT_EQ(in.allSolid, 1);
    EXPECT_EQ(in.fraction, 0.0f);
    EXPECT_EQ(in.entityNum, 5);

    // Its front face on the body's surface: touching, not inside.
    const float touching[3] = {(1.5f - 0.254f) / 0.0254f, 0, 0};
    const PhysicsTraceResult touch = trace(touching, mins, maxs, kEnd);
    EXPECT_EQ(touch.startSolid, 1);
    EXPECT_EQ(touch.allSolid, 0);
    EXPECT_LT(touch.fraction, TRACE_START_SOLID_FRACTION);
    EXPECT_EQ(touch.entityNum, 5);
}

TEST_F(TraceTest, OfContactsAtOneTimeTheOneNearestTheStartNamesTheEntity)
{
    // Two bodies side by side under a wide box swept down (host -z, physics -y); both tops are
    // met at once. The start lies above one of them.
    testhost::ActorRecord& left = solidEntity(5);
    testhost::ActorRecord& right = solidEntity(6);
    boxAt(left.actor(), -0.6f, 0, 0);
    boxAt(right.actor(), 0.6f, 0, 0);
    const float mins[3] = {-40, -10, -4}, maxs[3] = {40, 10, 4};
    for (int side : {-1, 1}) {
        const float start[3] = {side * 0.8f * 39.37f, 0, 2 * 39.37f};
        const float end[3] = {start[0], 0, -2 * 39.37f};
        const PhysicsTraceResult r = trace(start, mins, maxs, end);
        EXPECT_EQ(r.entityNum, side < 0 ? 5 : 6) << side;
        EXPECT_NEAR(r.fraction, (2 - 0.5f - 4 * 0.0254f) / 4, 1e-3f);
        expectSweep(r, start, end, r.fraction, 0, 0, 1);
    }
}

TEST_F(TraceTest, BoxTheLibraryCannotMakeLeavesThePreset)
{
    testhost::ActorRecord& e = solidEntity(5);
    boxAt(e.actor(), 2, 0, 0);
    newton.fail.insert("NewtonCreateBox");
    const float mins[3] = {-10, -10, -10}, maxs[3] = {10, 10, 10};
    const PhysicsTraceResult r = trace(kStart, mins, maxs, kEnd);
    EXPECT_EQ(r.allSolid, 0);
    EXPECT_EQ(r.startSolid, 0);
    EXPECT_EQ(r.fraction, 1.0f);
    EXPECT_EQ(r.traceTag, 0);
    EXPECT_EQ(r.contents, 0);
    EXPECT_EQ(r.entityNum, TRACE_ENTITY_NONE);
    EXPECT_EQ(r.reserved, TRACE_RESERVED_VALUE);
    // endPos, planeNormal and planeDist are not written.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&r);
    EXPECT_TRUE(std::all_of(bytes + TRACE_END_POS, bytes + TRACE_TRACE_TAG,
                            [](unsigned char b) { return b == 0xAB; }));
    EXPECT_TRUE(newton.of("NewtonReleaseCollision").empty());
}

using physicstest::floorTree;

TEST_F(TraceTest, TracesThroughTheTablesMeetACrateAndPassThroughTheFloor)
{
    const std::vector<unsigned char> floor = floorTree();
    exports.NewtonCollide_RegisterTree(0, -10, -1, -10, 10, 10, 10, static_cast<int>(floor.size()),
                                       floor.data());
    exports.Physics_CreateWorld();
    ASSERT_NE(g_worldBody, nullptr);
    // A 16-inch crate standing on the floor.
    testhost::ActorRecord& record = solidEntity(1, 0x11, 7);
    PhysicsActor* crate = record.actor();
    crate->collisionType = 0;
    for (int i = 0; i < 3; ++i) {
        crate->mins[i] = i < 2 ? -8.0f : 0.0f;
        crate->maxs[i] = i < 2 ? 8.0f : 16.0f;
        crate->size[i] = 16.0f;
    }
    crate->mass = 10.0f;
    exports.Physics_CreateRigidBody(crate);
    ASSERT_NE(crate->physicsObject, nullptr);

    const float above[3] = {0, 0, 100}, below[3] = {0, 0, -100};
    const PhysicsTraceResult top = ray(above, below);
    EXPECT_EQ(top.entityNum, 1);
    EXPECT_EQ(top.contents, 0x11);
    EXPECT_EQ(top.traceTag, 7);
    EXPECT_NEAR(top.fraction, (100 - 16) / 200.0f, 1e-3f);
    expectSweep(top, above, below, top.fraction, 0, 0, 1);
    EXPECT_NEAR(top.endPos[2], 16, 0.05f);

    const float mins[3] = {-4, -4, -4}, maxs[3] = {4, 4, 4};
    const PhysicsTraceResult box = trace(above, mins, maxs, below);
    EXPECT_EQ(box.entityNum, 1);
    EXPECT_NEAR(box.fraction, (100 - 4 - 16) / 200.0f, 1e-3f);
    EXPECT_NEAR(box.endPos[2], 20, 0.3f);
    expectSweep(box, above, below, box.fraction, 0, 0, 1);

    // Beside the crate only the floor lies below: the world body never stops a trace.
    const float beside[3] = {100, 0, 100}, besideBelow[3] = {100, 0, -100};
    expectNoHit(ray(beside, besideBelow), beside, besideBelow);
    expectNoHit(trace(beside, mins, maxs, besideBelow), beside, besideBelow);
    // The crate passed by number.
    expectNoHit(ray(above, below, 1), above, below);
}

// A floor entity (a registered tree, faces up) and a static 16-inch crate standing on it at
// host (100, 0), both made through the tables.
class TraceSceneTest : public TraceTest {
protected:
    void SetUp() override
    {
        TraceTest::SetUp();
        const std::vector<unsigned char> floor = floorTree();
        for (int id : {0, 1})
            exports.NewtonCollide_RegisterTree(id, -10, -1, -10, 10, 10, 10,
                                               static_cast<int>(floor.size()), floor.data());
        exports.Physics_CreateWorld();
        PhysicsActor* ground = solidEntity(2, 0x22, 9).actor();
        ground->collisionType = 9;
        ground->modelIndex = -1;
        ground->physicsState = PHYSICS_STATE_STATIC;
        exports.Physics_CreateRigidBody(ground);
        ASSERT_NE(ground->physicsObject, nullptr);
        PhysicsActor* crate = solidEntity(1, 0x11, 7).actor();
        for (int i = 0; i < 3; ++i) {
            crate->mins[i] = i < 2 ? -8.0f : 0.0f;
            crate->maxs[i] = i < 2 ? 8.0f : 16.0f;
            crate->size[i] = 16.0f;
        }
        crate->origin[0] = 100;
        crate->physicsState = PHYSICS_STATE_STATIC;
        exports.Physics_CreateRigidBody(crate);
        ASSERT_NE(crate->physicsObject, nullptr);
    }
};

TEST_F(TraceSceneTest, RaysMeetTheFloorTreeFromAboveOnly)
{
    const float above[3] = {-50, 20, 50}, below[3] = {-50, 20, -50};
    const PhysicsTraceResult down = ray(above, below);
    EXPECT_EQ(down.entityNum, 2);
    EXPECT_EQ(down.contents, 0x22);
    EXPECT_NEAR(down.fraction, 0.5f, 1e-4f);
    expectSweep(down, above, below, down.fraction, 0, 0, 1);

    // From below, going up: the tree's faces are one-sided for rays.
    expectNoHit(ray(below, above), below, above);
    // A box still meets the floor from either side.
    const float mins[3] = {-4, -4, -4}, maxs[3] = {4, 4, 4};
    EXPECT_EQ(trace(below, mins, maxs, above).entityNum, 2);
}

TEST_F(TraceSceneTest, RayStartingInsideACrateHitsItAtOnceWithNoNormal)
{
    const float inside[3] = {104, -3, 10}, away[3] = {300, 50, 100};
    const PhysicsTraceResult r = ray(inside, away);
    EXPECT_EQ(r.entityNum, 1);
    EXPECT_EQ(r.contents, 0x11);
    EXPECT_EQ(r.traceTag, 7);
    EXPECT_EQ(r.startSolid, 0);
    EXPECT_EQ(r.allSolid, 0);
    expectSweep(r, inside, away, 0.0f, 0, 0, 0);
    EXPECT_EQ(r.planeNormal[0], 0.0f);
    EXPECT_EQ(r.planeNormal[1], 0.0f);
    EXPECT_EQ(r.planeNormal[2], 0.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(r.endPos[i], inside[i], 1e-3f);

    // Passing the crate, the ray goes on through it to the floor.
    const float down[3] = {104, -3, -10};
    EXPECT_EQ(ray(inside, down, 1).entityNum, 2);
}

TEST_F(TraceSceneTest, BoxMeetsACrateCornerItOnlyJustOverlaps)
{
    // A box of 16 inches coming straight down whose corner overlaps the crate's by a quarter inch
    // each way lands on the crate's top, its bottom at 16 inches.
    const float mins[3] = {-8, -8, -8}, maxs[3] = {8, 8, 8};
    const float start[3] = {100 + 15.75f, 15.75f, 100}, end[3] = {100 + 15.75f, 15.75f, -100};
    const PhysicsTraceResult r = trace(start, mins, maxs, end);
    EXPECT_EQ(r.entityNum, 1);
    EXPECT_NEAR(r.fraction, (100 - 8 - 16) / 200.0f, 1e-4f);
    expectSweep(r, start, end, r.fraction, 0, 0, 1);
    // A quarter inch further out it passes the crate and lands on the floor.
    const float past[3] = {100 + 16.25f, 16.25f, 100}, pastEnd[3] = {100 + 16.25f, 16.25f, -100};
    const PhysicsTraceResult floor = trace(past, mins, maxs, pastEnd);
    EXPECT_EQ(floor.entityNum, 2);
    EXPECT_NEAR(floor.fraction, (100 - 8) / 200.0f, 1e-4f);
}

TEST_F(TraceTest, BadNumbersFromTheHostAreHarmless)
{
    testhost::ActorRecord& e = solidEntity(5);
    boxAt(e.actor(), 2, 0, 0);
    const float nan = std::nanf(""), huge = 1e30f;
    const float nanStart[3] = {nan, 0, 0}, hugeEnd[3] = {huge, 0, 0};
    const float unit[3] = {-10, -10, -10}, unitMax[3] = {10, 10, 10};
    const float nanMins[3] = {nan, -10, -10}, hugeMaxs[3] = {huge, 10, 10};

    const PhysicsTraceResult r = ray(nanStart, kEnd);
    EXPECT_EQ(r.entityNum, TRACE_ENTITY_NONE);
    EXPECT_EQ(r.fraction, 1.0f);
    // A NaN bound makes a box, which the library refuses: the preset stays.
    const PhysicsTraceResult b = trace(kStart, nanMins, unitMax, kEnd);
    EXPECT_EQ(b.entityNum, TRACE_ENTITY_NONE);
    EXPECT_EQ(b.contents, 0);
    // Far-off and enormous sweeps still end.
    trace(kStart, unit, unitMax, hugeEnd);
    trace(kStart, unit, hugeMaxs, kEnd);
    ray(kStart, hugeEnd);
}

TEST_F(TraceTest, TraceWithoutAWorldMeetsNothing)
{
    exports.Physics_Shutdown();
    ASSERT_EQ(g_world, nullptr);
    expectNoHit(ray(kStart, kEnd), kStart, kEnd);
    const float mins[3] = {-10, -10, -10}, maxs[3] = {10, 10, 10};
    expectNoHit(trace(kStart, mins, maxs, kEnd), kStart, kEnd);
    exports.Physics_Trace(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, -1, -1, 0);
}

}  // namespace
