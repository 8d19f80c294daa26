// The library's callbacks: force and torque (gravity, clamps, buoyancy), the buoyancy plane,
// the wake iterator, the two pair filters and the contact callback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forces.h"
#include "materials.h"
#include "world_fixture.h"

namespace {

// Drives the module's callbacks with made-up entities and bodies, then compares the calls logged
// by the Newton recorder and the host with exact expected lists. Most tests call a callback
// directly; three step the simulation, two of them with spies that wrap the pair callbacks and
// store what each one decided. Tests set the console variables before Physics_Init, which looks
// them up. They clear the logs after the setup, so that only the calls under test are counted.
// Entity vectors have z up and Newton's have y up, so a gravity direction of (0, 0, -1) gives a
// force along -y.
struct GravityCase {
    // Becomes the suffix of the test's name, so it must be unique within the suite and hold only
    // letters and digits, as GoogleTest requires.
    const char* name;
    // When false the variable is never created, and `cvar` is ignored.
    bool hasCvar;
    float cvar;
    // Expected acceleration in m/s², as a positive size; the direction comes from the entity.
    float g;
};

class Gravity : public WorldFixture, public ::testing::WithParamInterface<GravityCase> {};

TEST_P(Gravity, ScalesWithSvGravity)
{
    const GravityCase& c = GetParam();
    if (c.hasCvar)
        host.setCvar("sv_gravity", c.cvar);
    ASSERT_EQ(exports.Physics_Init(), 1);  // looks the variable up again, keeping the world
    testhost::ActorRecord& e = host.addEntity(1);
    e.setVec3(ACTOR_GRAVITY_DIRECTION, 0, 0, -1);
    NewtonBody* body = makeBody(e.actor(), 10, 0);
    // makeBody may log calls of its own, and the test counts exactly one NewtonBodySetForce.
    newton.calls.clear();

    EXPECT_EQ(Physics_Gravity(), c.g);
    Physics_ApplyForceAndTorque(body, 1 / 60.0f, 0);
    const auto force = newton.of("NewtonBodySetForce");
    ASSERT_EQ(force.size(), 1u);
    // The force is mass times gravity along the entity's direction: at sv_gravity 400 that is 10 x
    // 4.905 = 49.05 downwards, so -49.05 on y.
    EXPECT_EQ(force[0].floats, (std::vector<float>{0, 10 * -c.g, 0}));
    EXPECT_TRUE(newton.of("NewtonBodyAddBuoyancyForce").empty());
}

// Gravity is linear in the variable, with 800 standing for 9.81: 400 gives 400 / 800 x 9.81 =
// 4.905. A missing variable acts like 800, while an existing one at 0 really switches gravity off.
INSTANTIATE_TEST_SUITE_P(Values, Gravity,
                         ::testing::Values(GravityCase{"Missing", false, 0, 9.81f},
                                           GravityCase{"Default", true, 800, 9.81f},
                                           GravityCase{"Half", true, 400, 4.905f},
                                           GravityCase{"Off", true, 0, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorldFixture, ForceAlongTheGravityDirectionFollowsAChangeBetweenSteps)
{
    newton.fakeSerialization = true;
    // The record is kept so that the value can be altered in place later, without another setCvar
    // or Physics_Init.
    HostCvar* gravity = host.setCvar("sv_gravity", 800);
    ASSERT_EQ(exports.Physics_Init(), 1);
    registerFake(0, "floor", nullptr, nullptr);
    exports.Physics_CreateWorld();
    ASSERT_NE(g_worldBody, nullptr);
    testhost::ActorRecord& e = host.addEntity(1);
    e.setVec3(ACTOR_GRAVITY_DIRECTION, 0, 0, -1);
    NewtonBody* body = makeBody(e.actor(), 10, 1.2f);  // inside the world box, above the floor
    newton.calls.clear();

    exports.Physics_Simulate(1 / 60.0f);
    ASSERT_FALSE(newton.of("NewtonBodySetForce").empty()) << "the step ran the force callback";
    // Looks at the last force logged, so the check holds however many times the callback ran
    // within the step.
    EXPECT_EQ(newton.of("NewtonBodySetForce").back().floats, (std::vector<float>{0, 10 * -9.81f, 0}));

    // The host changes the variable: the next step reads the new value through the same record.
    gravity->floatValue = 400;
    // Without this, a force left from the first step could satisfy the check that the second step
    // set one.
    newton.calls.clear();
    exports.Physics_Simulate(1 / 60.0f);
    ASSERT_FALSE(newton.of("NewtonBodySetForce").empty());
    EXPECT_EQ(newton.of("NewtonBodySetForce").back().floats, (std::vector<float>{0, 10 * -4.905f, 0}));
    EXPECT_EQ(newton.of("NewtonBodySetForce").back().pointers[0], body);
}

// The body moves at 100, above the 50.8 that the clamp test expects as the limit. The empty log
// therefore shows that the callback leaves before the clamps as well as before the force.
TEST_F(WorldFixture, ABodyWithoutAnEntityGetsNoForce)
{
    NewtonBody* body = makeBody(nullptr, 10, 0);
    const float fast[3] = {100, 0, 0};
    NewtonBodySetVelocity(body, fast);
    // Drops the NewtonBodySetVelocity made just above, which would otherwise count as a call by
    // the callback.
    newton.calls.clear();
    Physics_ApplyForceAndTorque(body, 1 / 60.0f, 0);
    EXPECT_TRUE(newton.calls.empty());
}

TEST_F(WorldFixture, TheForceCallbackClampsFastBodies)
{
    testhost::ActorRecord& e = host.addEntity(1);
    NewtonBody* body = makeBody(e.actor(), 2, 0);
    // Each input is twice the value expected back: 101.6 is cut to 50.8 and 15.24 to 7.62.
    const float fast[3] = {0, 0, 101.6f}, spin[3] = {15.24f, 0, 0};
    NewtonBodySetVelocity(body, fast);
    NewtonBodySetOmega(body, spin);
    newton.calls.clear();
    Physics_ApplyForceAndTorque(body, 1 / 60.0f, 0);
    // Checks the order too: both clamps are written before the force is set.
    EXPECT_EQ(newton.names({"NewtonBodySet"}),
              (std::vector<std::string>{"NewtonBodySetVelocity", "NewtonBodySetOmega", "NewtonBodySetForce"}));
    EXPECT_EQ(newton.of("NewtonBodySetVelocity")[0].floats, (std::vector<float>{0, 0, 50.8f}));
    EXPECT_EQ(newton.of("NewtonBodySetOmega")[0].floats, (std::vector<float>{7.62f, 0, 0}));
    // No gravity direction: no force, but the force is still set.
    EXPECT_EQ(newton.of("NewtonBodySetForce")[0].floats, (std::vector<float>{0, 0, 0}));
}

// One combination of entity flags and fluid state, with whether a buoyancy call must follow.
struct BuoyancyCase {
    int flags;
    int inFluid;
    bool applies;
};

class Buoyancy : public WorldFixture, public ::testing::WithParamInterface<BuoyancyCase> {};

TEST_P(Buoyancy, AppliesOnlyToBuoyantEntitiesInAFluid)
{
    testhost::ActorRecord& e = host.addEntity(1);
    e.setVec3(ACTOR_GRAVITY_DIRECTION, 0, 0, -1);
    e.set<int32_t>(ACTOR_FLAGS, GetParam().flags);
    e.set<int32_t>(ACTOR_IN_FLUID, GetParam().inFluid);
    // Density and surface height are set in every case, so only the flags and the fluid state can
    // decide whether buoyancy applies.
    e.set<float>(ACTOR_FLUID_DENSITY, 50);
    e.set<float>(ACTOR_FLUID_SURFACE_HEIGHT, 100);
    NewtonBody* body = makeBody(e.actor(), 10, 0);
    newton.calls.clear();
    Physics_ApplyForceAndTorque(body, 1 / 60.0f, 0);

    const auto buoyancy = newton.of("NewtonBodyAddBuoyancyForce");
    if (!GetParam().applies) {
        EXPECT_TRUE(buoyancy.empty());
        return;
    }
    ASSERT_EQ(buoyancy.size(), 1u);
    const auto& c = buoyancy[0];
    // The plane is passed as a callback that the library calls back, so the test checks the
    // function's address here and the plane it yields in the floats below.
    EXPECT_EQ(c.pointers[1], reinterpret_cast<const void*>(&Physics_BuoyancyPlane));
    // Density x 0.016, the two viscosities, gravity without the mass, then the plane the callback
    // gave while the call ran: (0, 1, 0, -h) with h the surface height in metres.
    EXPECT_EQ(c.floats, (std::vector<float>{50 * 0.016f, 0.000001f, 0.0000001f, 0, -9.81f, 0, 0, 1, 0,
                                            -(100 * 0.0254f)}));
    EXPECT_EQ(c.ints, std::vector<int>{1});
    // The buoyancy comes after the force, which it adds to.
    EXPECT_EQ(newton.names({"NewtonBodySetForce", "NewtonBodyAddBuoyancyForce"}),
              (std::vector<std::string>{"NewtonBodySetForce", "NewtonBodyAddBuoyancyForce"}));
}

// Buoyancy needs both the flag and a non-zero fluid state: 7 works like 1, and an extra flag bit
// does no harm. Either condition missing means no call.
INSTANTIATE_TEST_SUITE_P(Flags, Buoyancy,
                         ::testing::Values(BuoyancyCase{ACTOR_FLAG_BUOYANT, 1, true},
                                           BuoyancyCase{ACTOR_FLAG_BUOYANT | 0x1, 7, true},
                                           BuoyancyCase{ACTOR_FLAG_BUOYANT, 0, false},
                                           BuoyancyCase{0x1, 1, false}));

TEST_F(WorldFixture, TheWakeIteratorGivesAZeroImpulseAtTheBodysPosition)
{
    testhost::ActorRecord& e = host.addEntity(1);
    NewtonBody* body = makeBody(e.actor(), 1, 3.5f);
    newton.calls.clear();
    Physics_WakeBody(body, nullptr);
    // The prefix takes in every logged call whose name starts with NewtonBody, so an additional
    // one would fail the test, as would adding the impulse before unfreezing.
    EXPECT_EQ(newton.names({"NewtonBody"}),
              (std::vector<std::string>{"NewtonBodySetFreezeState", "NewtonBodyAddImpulse"}));
    EXPECT_EQ(newton.of("NewtonBodySetFreezeState")[0].ints, std::vector<int>{0});
    // The first three floats are the impulse, all zero; the last three are the point it acts at,
    // the body's position (0, 3.5, 0).
    EXPECT_EQ(newton.of("NewtonBodyAddImpulse")[0].floats, (std::vector<float>{0, 0, 0, 0, 3.5f, 0}));
}

// ---- pair filters ----

enum Filter { DEFAULT, RAGDOLL };

// The defaults describe an ordinary solid entity that neither filter rejects by itself, so a table
// row states only what differs from that.
struct Side {
    bool entity = true;  // false: a body without an entity (the world body)
    int solid = 1;
    int flags = 0;
    int poseHold = 0;
    bool ragdoll = false;
    bool ownedByOther = false;
};

// One call of a pair filter. `expected` alone can't tell an early refusal from one by the host, so
// `asksHost` also pins down how far the filter got.
struct FilterCase {
    const char* name;
    Filter filter;
    Side a, b;
    bool sameEntity;   // both bodies belong to entity a (two bones of one ragdoll)
    bool refused;      // Ent_ShouldCollide says no
    int selfCollide;   // -1: no "phys_ragdollSelfCollide", else its value
    int expected;
    bool asksHost;     // whether Ent_ShouldCollide is called
};

class FilterTable : public WorldFixture, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterTable, DecidesThePair)
{
    const FilterCase& c = GetParam();
    // Has to come before Physics_Init, which looks the variable up. With -1 it stays missing,
    // which the table keeps apart from a value of 0.
    if (c.selfCollide >= 0)
        host.setCvar("phys_ragdollSelfCollide", static_cast<float>(c.selfCollide));
    ASSERT_EQ(exports.Physics_Init(), 1);

    testhost::ActorRecord& ea = host.addEntity(1);
    testhost::ActorRecord& eb = host.addEntity(2);
    // Writes one side's settings into its entity. Ownership needs the other entity's actor, so
    // both entities exist before either is set up.
    auto setUp = [](testhost::ActorRecord& e, const Side& s, testhost::ActorRecord& other) {
        e.set<int32_t>(ACTOR_SOLID, s.solid);
        e.set<int32_t>(ACTOR_FLAGS, s.flags);
        e.set<int32_t>(ACTOR_POSE_HOLD, s.poseHold);
        e.set<int32_t>(ACTOR_PHYSICS_STATE, s.ragdoll ? PHYSICS_STATE_RAGDOLL : 0);
        if (s.ownedByOther)
            e.set<PhysicsActor*>(ACTOR_OWNER, other.actor());
    };
    setUp(ea, c.a, eb);
    setUp(eb, c.b, ea);
    if (c.refused)
        host.noCollide.insert({1, 2});

    NewtonBody* b0 = makeBody(c.a.entity ? ea.actor() : nullptr, 1, 0);
    // With sameEntity the second body gets the first entity too, and side b of the row has no
    // influence on the pair.
    NewtonBody* b1 = makeBody(c.sameEntity ? ea.actor() : (c.b.entity ? eb.actor() : nullptr), 1, 5);
    host.calls.clear();
    // The filter is called directly, so the bodies' material groups and positions play no part in
    // which one runs.
    NewtonOnAABBOverlap filter = c.filter == DEFAULT ? Physics_AABBOverlapDefault : Physics_AABBOverlapRagdoll;
    EXPECT_EQ(filter(nullptr, b0, b1, 0), c.expected);
    EXPECT_EQ(host.callsOf({"Ent_ShouldCollide"}).size(), c.asksHost ? 1u : 0u);
}

// A body without an entity, as the world body is.
Side none()
{
    Side s;
    s.entity = false;
    return s;
}
Side solid(int v)
{
    Side s;
    s.solid = v;
    return s;
}
// An entity whose owner is the entity on the other side of the pair.
Side owned()
{
    Side s;
    s.ownedByOther = true;
    return s;
}
Side ragdoll()
{
    Side s;
    s.ragdoll = true;
    return s;
}
Side flagged(int flags, int poseHold)
{
    Side s;
    s.flags = flags;
    s.poseHold = poseHold;
    return s;
}

// NonSolidCollidesWithNoEntity has an ordinary entity on its other side, hence 0; a body without
// an entity collides even with a non-solid one. In the ragdoll rows the flags are tested after the
// host agrees: 0x1000 blocks unless the pose hold is set, 0x80 blocks even with it, and 0x1 blocks
// without it. They count only against a ragdoll, so 0x1081 between two ordinary entities still
// gives 1.
INSTANTIATE_TEST_SUITE_P(
    Pairs, FilterTable,
    ::testing::Values(
        // The default pair.
        FilterCase{"WorldBodyCollidesWithANonSolid", DEFAULT, none(), solid(0), false, false, -1, 1, false},
        FilterCase{"NonSolidCollidesWithNoEntity", DEFAULT, solid(0), Side{}, false, false, -1, 0, false},
        FilterCase{"OwnerAndOwnedNever", DEFAULT, owned(), Side{}, false, false, -1, 0, false},
        FilterCase{"OwnedAndOwnerNever", DEFAULT, Side{}, owned(), false, false, -1, 0, false},
        FilterCase{"HostRefuses", DEFAULT, Side{}, Side{}, false, true, -1, 0, true},
        FilterCase{"HostAllows", DEFAULT, Side{}, Side{}, false, false, -1, 1, true},
        // The ragdoll pairs.
        FilterCase{"RagdollWithWorldBody", RAGDOLL, ragdoll(), none(), false, false, -1, 1, false},
        FilterCase{"BonesWithoutVariable", RAGDOLL, ragdoll(), Side{}, true, false, -1, 0, false},
        FilterCase{"BonesWithVariableOff", RAGDOLL, ragdoll(), Side{}, true, false, 0, 0, false},
        FilterCase{"BonesWithVariableOn", RAGDOLL, ragdoll(), Side{}, true, false, 1, 1, false},
        FilterCase{"RagdollNonSolid", RAGDOLL, ragdoll(), solid(0), false, false, -1, 0, false},
        FilterCase{"RagdollHasNoOwnerTest", RAGDOLL, owned(), Side{}, false, false, -1, 1, true},
        FilterCase{"RagdollHostRefuses", RAGDOLL, ragdoll(), Side{}, false, true, -1, 0, true},
        FilterCase{"LooseBlockWithoutPoseHold", RAGDOLL, ragdoll(), flagged(0x1000, 0), false, false, -1, 0, true},
        FilterCase{"LooseBlockWithPoseHold", RAGDOLL, ragdoll(), flagged(0x1000, 1), false, false, -1, 1, true},
        FilterCase{"BlockWithPoseHold", RAGDOLL, ragdoll(), flagged(0x80, 1), false, false, -1, 0, true},
        FilterCase{"PoseHoldFlagBlocks", RAGDOLL, ragdoll(), flagged(0x1, 0), false, false, -1, 0, true},
        FilterCase{"OtherDirection", RAGDOLL, flagged(0x1000, 0), ragdoll(), false, false, -1, 0, true},
        FilterCase{"BlockedButNotARagdoll", RAGDOLL, Side{}, flagged(0x1081, 0), false, false, -1, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- contacts ----

// A contact joint whose two bodies the recorder gives: the callback alone decides the touch.
struct ContactCase {
    const char* name;
    int body0, body1;  // entity of each body: 0 none (the world body), else its number
    // The exact host calls in order; empty means that the host must not be called at all.
    std::vector<std::string> hostCalls;
};

class ContactTable : public WorldFixture, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(ContactTable, TouchesTheEntitiesOfBothSides)
{
    const ContactCase& c = GetParam();
    testhost::ActorRecord& e1 = host.addEntity(1);
    testhost::ActorRecord& e2 = host.addEntity(2);
    auto bodyOf = [&](int number, float y) {
        return makeBody(number == 0 ? nullptr : (number == 1 ? e1 : e2).actor(), 1, y);
    };
    // Lets the callback be given a null contact below, since the recorder supplies both bodies.
    newton.substituteJointBodies = true;
    newton.jointBody0 = bodyOf(c.body0, 0);
    newton.jointBody1 = bodyOf(c.body1, 3);
    host.calls.clear();
    Physics_ContactsProcess(nullptr, 1 / 60.0f, 0);
    EXPECT_EQ(host.calls, c.hostCalls);
}

// The touch keeps the order of the bodies, so 2 and 1 give Ent_Touch(2,1). The world entity is
// looked up only when exactly one side lacks an entity; two bodies of the same entity, or two
// without any, make no host call.
INSTANTIATE_TEST_SUITE_P(
    Sides, ContactTable,
    ::testing::Values(
        ContactCase{"WorldFirst", 0, 1, {"Ent_ForNumber(0)", "Ent_Touch(0,1)"}},
        ContactCase{"WorldSecond", 1, 0, {"Ent_ForNumber(0)", "Ent_Touch(1,0)"}},
        ContactCase{"TwoEntities", 2, 1, {"Ent_Touch(2,1)"}},
        ContactCase{"OneEntity", 1, 1, {}},
        ContactCase{"NoEntities", 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Spies put between the library and the module's pair callbacks during a simulation: they note
// the pairs each filter decided and the host calls each contact made.
struct Overlap {
    const NewtonBody* body0;
    const NewtonBody* body1;
    int result;
};
struct Contact {
    const NewtonBody* body0;
    const NewtonBody* body1;
    std::vector<std::string> hostCalls;
};
// Kept at namespace scope because the callbacks have no parameter for a log of their own. They
// outlast a test, so spyOnPairs empties them.
std::vector<Overlap> g_overlaps;
std::vector<Contact> g_contacts;

int spyDefault(const NewtonMaterial* m, const NewtonBody* b0, const NewtonBody* b1, int thread)
{
    g_overlaps.push_back({b0, b1, Physics_AABBOverlapDefault(m, b0, b1, thread)});
    // Hands on the module's own answer, so the simulation runs as it would without the spy.
    return g_overlaps.back().result;
}

int spyRagdoll(const NewtonMaterial* m, const NewtonBody* b0, const NewtonBody* b1, int thread)
{
    g_overlaps.push_back({b0, b1, Physics_AABBOverlapRagdoll(m, b0, b1, thread)});
    return g_overlaps.back().result;
}

void spyContact(const NewtonJoint* contact, dFloat timestep, int thread)
{
    auto& calls = testhost::PhysicsHost::get().calls;
    // An index rather than an iterator, because the callback may append and reallocate the vector.
    // The entries from here on belong to this contact.
    const size_t before = calls.size();
    Physics_ContactsProcess(contact, timestep, thread);
    g_contacts.push_back({NewtonJointGetBody0(contact), NewtonJointGetBody1(contact),
                          std::vector<std::string>(calls.begin() + static_cast<long>(before), calls.end())});
}

// After the world is made: the spies on every pair, each calling the module's own callbacks.
void spyOnPairs()
{
    g_overlaps.clear();
    g_contacts.clear();
    // A pair with the ragdoll material on either side gets the ragdoll filter, so mixed pairs are
    // registered in both orders.
    const int d = g_defaultMaterial, r = g_ragdollMaterial;
    NewtonMaterialSetCollisionCallback(g_world, d, d, nullptr, spyDefault, spyContact);
    NewtonMaterialSetCollisionCallback(g_world, d, r, nullptr, spyRagdoll, spyContact);
    NewtonMaterialSetCollisionCallback(g_world, r, d, nullptr, spyRagdoll, spyContact);
    NewtonMaterialSetCollisionCallback(g_world, r, r, nullptr, spyRagdoll, spyContact);
}

bool isPair(const NewtonBody* x0, const NewtonBody* x1, const NewtonBody* a, const NewtonBody* b)
{
    return (x0 == a && x1 == b) || (x0 == b && x1 == a);
}

// The touch a contact of `body` with the world body must report: the world entity on the world
// body's side.
std::vector<std::string> worldTouch(const Contact& c, int entity)
{
    // For entity 1 this expects Ent_Touch(0,1) when the world body is body0, and Ent_Touch(1,0)
    // otherwise.
    const std::string n = std::to_string(entity);
    return {"Ent_ForNumber(0)", c.body0 == g_worldBody ? "Ent_Touch(0," + n + ")" : "Ent_Touch(" + n + ",0)"};
}

TEST_F(WorldFixture, AContactWithTheWorldBodyTouchesTheWorldEntity)
{
    newton.fakeSerialization = true;
    registerFake(0, "floor");  // the stand-in's floor: a 1 m box at the origin
    exports.Physics_CreateWorld();
    ASSERT_NE(g_worldBody, nullptr);
    spyOnPairs();
    testhost::ActorRecord& e = host.addEntity(1);
    e.set<int32_t>(ACTOR_SOLID, 1);
    e.setVec3(ACTOR_GRAVITY_DIRECTION, 0, 0, -1);
    NewtonBody* body = makeBody(e.actor(), 1, 1.2f);
    host.calls.clear();

    // Stops at the first step that reports a contact, and gives up after 60 steps, one simulated
    // second.
    for (int i = 0; i < 60 && g_contacts.empty(); ++i)
        exports.Physics_Simulate(1 / 60.0f);
    ASSERT_FALSE(g_contacts.empty()) << "the body fell onto the floor";
    for (const Contact& c : g_contacts) {
        ASSERT_TRUE(isPair(c.body0, c.body1, body, g_worldBody));
        EXPECT_EQ(c.hostCalls, worldTouch(c, 1));
    }
}

TEST_F(WorldFixture, BonesOfOneRagdollNeverReportATouch)
{
    newton.fakeSerialization = true;
    // Without this the filter refuses two bones of one entity, no contact between them arises, and
    // the test would have nothing to check.
    host.setCvar("phys_ragdollSelfCollide", 1);
    ASSERT_EQ(exports.Physics_Init(), 1);
    const float lo[3] = {-10, -1, -10}, hi[3] = {10, 10, 10};  // room above the floor
    registerFake(0, "floor", lo, hi);
    exports.Physics_CreateWorld();
    ASSERT_NE(g_worldBody, nullptr);
    spyOnPairs();
    testhost::ActorRecord& e = host.addEntity(1);
    e.set<int32_t>(ACTOR_SOLID, 1);
    e.set<int32_t>(ACTOR_PHYSICS_STATE, PHYSICS_STATE_RAGDOLL);
    e.setVec3(ACTOR_GRAVITY_DIRECTION, 0, 0, -1);
    // Two bones that overlap each other and fall onto the floor.
    NewtonBody* a = makeBody(e.actor(), 1, 1.2f);
    NewtonBody* b = makeBody(e.actor(), 1, 1.6f);
    // The material group selects the filter: both bones need the ragdoll group for their pair to
    // reach spyRagdoll.
    NewtonBodySetMaterialGroupID(a, g_ragdollMaterial);
    NewtonBodySetMaterialGroupID(b, g_ragdollMaterial);
    host.calls.clear();
    // Runs a fixed half second instead of stopping at the first contact, because contacts between
    // the bones and with the floor are both needed.
    for (int i = 0; i < 30; ++i)
        exports.Physics_Simulate(1 / 60.0f);

    // The bones met: the ragdoll filter let the pair collide and the library reported contacts.
    int boneOverlaps = 0, boneContacts = 0, floorContacts = 0;
    for (const Overlap& o : g_overlaps)
        if (isPair(o.body0, o.body1, a, b)) {
            ++boneOverlaps;
            EXPECT_EQ(o.result, 1);
        }
    // The counters keep the checks inside the loops from passing merely because no such pair
    // occurred.
    EXPECT_GT(boneOverlaps, 0);
    for (const Contact& c : g_contacts) {
        if (isPair(c.body0, c.body1, a, b)) {
            ++boneContacts;
            // Both bodies lead to the same entity, the situation of the OneEntity row above.
            EXPECT_TRUE(c.hostCalls.empty()) << "a touch between two bones of one ragdoll";
        } else {
            ++floorContacts;
            ASSERT_TRUE(isPair(c.body0, c.body1, a, g_worldBody) || isPair(c.body0, c.body1, b, g_worldBody));
            EXPECT_EQ(c.hostCalls, worldTouch(c, 1));
        }
    }
    EXPECT_GT(boneContacts, 0);
    EXPECT_GT(floorContacts, 0) << "the floor is touched";
}

}  // namespace
