// The rigid-body operations against the Newton layer: what the bodies become is read back from
// the layer, and the calls that leave no trace there (wake boxes, impulses, releases, cache
// flushes) from the call log.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "body.h"
#include "body_calls.h"
#include "crate_bounds.h"
#include "forces.h"
#include "physics_testhost.h"
#include "world.h"

namespace {

using Vec3 = std::array<float, 3>;
// Used for values going into the physics world.
constexpr float K = 0.0254f;       // inches to metres
// Used for values coming out of it. The two factors are not exact inverses: 100 inches go in as
// 2.54 m and come back as about 99.9998, so round trips need a tolerance.
constexpr float KI = 39.37f;       // metres to inches
// Unit-mass moment of a cube of edge s about an axis through its centre.
float cubeInertia(float s) { return s * s / 6.0f; }

// Starts each test with an initialised physics world and empty records, so that whatever a test
// finds in the log or on the host's console comes from its own operations.
class BodyTest : public testhost::PhysicsFixture {
protected:
    void SetUp() override
    {
        testhost::PhysicsFixture::SetUp();
        // A fatal failure here ends SetUp, and the test framework then skips the test body, so no
        // test runs without a world.
        ASSERT_EQ(exports.Physics_Init(), 1);
        // Cleared after the init, because tests compare whole call sequences and whole lists of
        // console lines.
        log.reset();
        host.calls.clear();
        host.lines.clear();
    }

    void TearDown() override
    {
        testhost::PhysicsFixture::TearDown();
        // The log outlives the fixture; resetting it last drops the calls made during teardown and
        // any create failure a test switched on.
        log.reset();
    }

    // A 16-inch crate standing on its origin, its world bounds around it.
    PhysicsActor* crate(int number, float mass, Vec3 origin = {0, 0, 0})
    {
        // The box spans -8 to 8 inches sideways and 0 to 16 upwards from the origin, so its centre
        // lies 8 inches above the origin. The expected centres of mass and wake boxes below build
        // on these numbers.
        PhysicsActor* e = host.addEntity(number).actor();
        e->collisionType = 0;
        physicstest::setCrateBounds(e, origin);
        e->mass = mass;
        e->gravityDirection[2] = -1.0f;
        e->solid = 1;
        return e;
    }

    // A crate that already has its body, with the records emptied afterwards. Calling it in
    // mid-test therefore discards earlier calls and console lines and switches failCreateBody off,
    // so check those first.
    PhysicsActor* withBody(int number, float mass, Vec3 origin = {0, 0, 0})
    {
        PhysicsActor* e = crate(number, mass, origin);
        exports.Physics_CreateRigidBody(e);
        EXPECT_NE(e->physicsObject, nullptr);
        log.reset();
        host.calls.clear();
        host.lines.clear();
        return e;
    }

    // An unchecked cast: use it only while physicsObject holds a body or NULL, not for a ragdoll
    // entity.
    static NewtonBody* body(const PhysicsActor* e) { return static_cast<NewtonBody*>(e->physicsObject); }

    // Element 0 is the mass, elements 1 to 3 are the moments about the body's axes.
    static std::array<float, 4> massOf(const NewtonBody* b)
    {
        std::array<float, 4> m{};
        NewtonBodyGetMassMatrix(b, &m[0], &m[1], &m[2], &m[3]);
        return m;
    }

    // Four rows of four: the body's axes start at elements 0, 4 and 8, its position at element 12.
    static std::array<float, 16> matrixOf(const NewtonBody* b)
    {
        std::array<float, 16> m{};
        NewtonBodyGetMatrix(b, m.data());
        return m;
    }

    static Vec3 velocityOf(const NewtonBody* b)
    {
        Vec3 v{};
        NewtonBodyGetVelocity(b, v.data());
        return v;
    }

    // A snapshot of the entity's first ACTOR_MIN_SIZE bytes. Comparing two of them shows that an
    // operation changed no field in that range, without naming the fields.
    static std::vector<uint8_t> bytesOf(const PhysicsActor* e)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(e);
        return std::vector<uint8_t>(p, p + ACTOR_MIN_SIZE);
    }

    bodycalls::Log& log = bodycalls::Log::get();
};

// Checks three consecutive floats of a logged call, starting at `at`; the second vector of a
// two-vector call starts at 3.
void expectVec(const std::vector<float>& got, size_t at, Vec3 expected, float tolerance = 1e-6f)
{
    // Guards the indexing below. A fatal failure leaves this helper but not the calling test,
    // which goes on.
    ASSERT_GE(got.size(), at + 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[at + i], expected[i], tolerance) << "component " << i;
}

// The form for raw arrays. It cannot check the length, so the caller must supply three floats. The
// tolerance has no default because entity values in inches are compared more loosely than matrices
// in metres.
void expectVec(const float* got, Vec3 expected, float tolerance)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], expected[i], tolerance) << "component " << i;
}

// ---- create -----------------------------------------------------------------------------------

TEST_F(BodyTest, CreateMakesADynamicBodyOfTheEntityAtItsPose)
{
    // Three different coordinates, so a swapped or unswapped axis shows up in the position check.
    PhysicsActor* e = crate(1, 10.0f, {10, 20, 30});
    e->angles[1] = 90.0f;
    e->linearDamping = 0.1f;
    const float angular[3] = {0.2f, 0.3f, 0.4f};
    std::memcpy(e->angularDamping, angular, sizeof angular);
    // Both bits are set beforehand to show that creation itself takes care of them.
    e->physicsPending = PHYSICS_PENDING_MASS | PHYSICS_PENDING_SHAPE;

    exports.Physics_CreateRigidBody(e);

    NewtonBody* b = body(e);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(NewtonBodyGetUserData(b), e);
    EXPECT_EQ(e->physicsPending, 0);
    EXPECT_EQ(e->physicsState, 0);
    EXPECT_TRUE(host.lines.empty());

    // Position swz(origin) in metres; yaw 90 turns the local x onto the host's +y (physics +z).
    const auto m = matrixOf(b);
    expectVec(&m[12], {10 * K, 30 * K, 20 * K}, 1e-6f);
    expectVec(&m[0], {0, 0, 1}, 1e-6f);
    expectVec(&m[4], {0, 1, 0}, 1e-6f);
    expectVec(&m[8], {-1, 0, 0}, 1e-6f);

    // Mass 10 and ten times the shape's unit inertia; the centre of mass is the box's centre.
    const auto mass = massOf(b);
    // The edge is 0.4064 m, which gives a unit moment of about 0.02753 and, at mass 10, about
    // 0.2753.
    const float s = 16 * K;
    EXPECT_FLOAT_EQ(mass[0], 10.0f);
    for (int i = 1; i < 4; ++i)
        EXPECT_NEAR(mass[i], 10.0f * cubeInertia(s), 1e-5f);
    ASSERT_EQ(log.of("NewtonBodySetCentreOfMass").size(), 1u);
    // The crate stands on its origin, so the centre is 8 inches up. Up is the physics y axis,
    // hence the second component.
    expectVec(log.of("NewtonBodySetCentreOfMass")[0].floats, 0, {0, 8 * K, 0});

    const auto callbacks = log.of("NewtonBodySetForceAndTorqueCallback");
    ASSERT_EQ(callbacks.size(), 1u);
    EXPECT_EQ(callbacks[0].pointers[0], reinterpret_cast<const void*>(&Physics_ApplyForceAndTorque));
    EXPECT_EQ(log.of("NewtonBodySetLinearDamping")[0].floats, std::vector<float>{0.1f});
    EXPECT_EQ(log.of("NewtonBodySetAngularDamping")[0].floats, (std::vector<float>{0.2f, 0.3f, 0.4f}));

    // The body keeps the shape; the module's own reference goes back, then the cache is flushed.
    const auto created = log.of("NewtonCreateBody");
    ASSERT_EQ(created.size(), 1u);
    const auto released = log.of("NewtonReleaseCollision");
    ASSERT_EQ(released.size(), 1u);
    // The released shape must be the very one handed to NewtonCreateBody, or the module would give
    // back a reference it does not hold.
    EXPECT_EQ(released[0].target, created[0].pointers[0]);
    EXPECT_EQ(NewtonBodyGetCollision(b), created[0].pointers[0]);
    const auto names = log.names();
    // The size is unsigned, so without this check `size() - 2` would wrap on a short list. Only
    // the last two calls are pinned; the order of the setters before them is left open.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "NewtonReleaseCollision");
    EXPECT_EQ(names.back(), "NewtonInvalidateCache");
}

// With ACTOR_FLAG_AXES set, creation still poses the body from the angles, while the later copies
// in both directions go through the axes. Axes and angles are given different orientations here so
// that the source of each pose can be told apart.
TEST_F(BodyTest, CreateInAxesFormTakesTheAnglesAndLaterCopiesUseTheAxes)
{
    PhysicsActor* e = crate(1, 10.0f);
    e->flags = ACTOR_FLAG_AXES;
    // Axes turned a quarter about the host's up, angles at rest.
    const float turned[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    std::memcpy(e->axes, turned, sizeof turned);

    exports.Physics_CreateRigidBody(e);
    auto m = matrixOf(body(e));
    expectVec(&m[0], {1, 0, 0}, 1e-6f);
    expectVec(&m[4], {0, 1, 0}, 1e-6f);
    expectVec(&m[8], {0, 0, 1}, 1e-6f);

    // Into the body: row 0 = swz(A0), row 1 = swz(A2), row 2 = swz(A1).
    exports.Physics_EntityToBody(e, 0);
    // Traced through: A0 = (0, 1, 0) with y and z swapped is (0, 0, 1), A2 = (0, 0, 1) becomes (0,
    // 1, 0), and A1 = (-1, 0, 0) stays as it is.
    m = matrixOf(body(e));
    expectVec(&m[0], {0, 0, 1}, 1e-6f);
    expectVec(&m[4], {0, 1, 0}, 1e-6f);
    expectVec(&m[8], {-1, 0, 0}, 1e-6f);

    // Out of the body: the axes come back and the angles are left alone.
    std::memset(e->axes, 0, sizeof e->axes);
    // An arbitrary marker that no conversion of these axes would produce, so a write to the angles
    // would be noticed.
    e->angles[0] = 7.0f;
    exports.Physics_BodyToEntity(e);
    for (int a = 0; a < 3; ++a)
        expectVec(e->axes[a], {turned[a][0], turned[a][1], turned[a][2]}, 1e-6f);
    EXPECT_EQ(e->angles[0], 7.0f);
}

// The static bit outranks the entity's mass of 10, at creation and again when a mass update
// arrives.
TEST_F(BodyTest, StaticEntityGetsZeroMassAndKeepsItThroughAMassUpdate)
{
    PhysicsActor* e = crate(1, 10.0f);
    e->physicsState = PHYSICS_STATE_STATIC;
    exports.Physics_CreateRigidBody(e);
    ASSERT_NE(body(e), nullptr);
    EXPECT_EQ(massOf(body(e)), (std::array<float, 4>{0, 0, 0, 0}));

    e->physicsPending = PHYSICS_PENDING_MASS;
    exports.Physics_UpdateRigidBody(e);
    EXPECT_EQ(massOf(body(e)), (std::array<float, 4>{0, 0, 0, 0}));
    // The pending bit is used up even though the mass stayed zero.
    EXPECT_EQ(e->physicsPending, 0);
}

// One mass that yields a static body, and whether that deserves a console line. Zero is an
// ordinary way to ask for a static body and passes silently; the other values are reported.
struct MassCase {
    const char* name;
    float mass;
    bool reported;
};

// Inherits the whole fixture and adds the parameter, so each mass gets a fresh world.
class BodyMassTest : public BodyTest, public ::testing::WithParamInterface<MassCase> {};

TEST_P(BodyMassTest, AMassThatCannotBeABodysMakesItStatic)
{
    const MassCase& c = GetParam();
    PhysicsActor* e = crate(1, c.mass);
    exports.Physics_CreateRigidBody(e);
    ASSERT_NE(body(e), nullptr);
    EXPECT_EQ(massOf(body(e)), (std::array<float, 4>{0, 0, 0, 0}));
    const std::vector<std::string> expected =
        c.reported ? std::vector<std::string>{"Physics_CreateRigidBody: invalid mass, body made static\n"}
                   : std::vector<std::string>{};
    EXPECT_EQ(host.lines, expected);

    // The same mass arriving through an update.
    PhysicsActor* f = withBody(2, 10.0f);
    // The body starts out dynamic with mass 10, so a zero afterwards must come from the update.
    // withBody has also emptied the console lines checked above.
    f->mass = c.mass;
    f->physicsPending = PHYSICS_PENDING_MASS;
    exports.Physics_UpdateRigidBody(f);
    EXPECT_EQ(massOf(body(f))[0], 0.0f);
    if (c.reported) {
        EXPECT_EQ(host.lines,
                  std::vector<std::string>{"Physics_UpdateRigidBody: invalid mass, body made static\n"});
    }
}

// NaN needs its own case because every ordered comparison with it is false, so a plain test for a
// negative mass would let it through. The names become test name suffixes and must be
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(Masses, BodyMassTest,
                         ::testing::Values(MassCase{"NaN", std::numeric_limits<float>::quiet_NaN(), true},
                                           MassCase{"Infinite", std::numeric_limits<float>::infinity(), true},
                                           MassCase{"Negative", -1.0f, true},
                                           MassCase{"Zero", 0.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers both ways creation can fail: no shape for the entity, then a shape but no body. In both
// the pending bits survive, since nothing has been applied.
TEST_F(BodyTest, CreateWithoutShapeOrBodyLeavesNoObjectAndThePendingBits)
{
    PhysicsActor* e = crate(1, 10.0f);
    e->collisionType = 4;
    e->physicsPending = PHYSICS_PENDING_MASS;
    exports.Physics_CreateRigidBody(e);
    EXPECT_EQ(e->physicsObject, nullptr);
    EXPECT_EQ(e->physicsPending, PHYSICS_PENDING_MASS);
    // The shape maker names the cause first, then the caller says which operation failed.
    EXPECT_EQ(host.lines, (std::vector<std::string>{
                              "NewtonCollide_CreateForActor: unknown collisionType 4\n",
                              "Physics_CreateRigidBody: NewtonCollide_CreateForActor failed\n"}));

    host.lines.clear();
    log.reset();
    e->collisionType = 0;
    // Set after the reset above, which would otherwise switch it off again.
    log.failCreateBody = true;
    exports.Physics_CreateRigidBody(e);
    EXPECT_EQ(e->physicsObject, nullptr);
    EXPECT_EQ(e->physicsPending, PHYSICS_PENDING_MASS);
    EXPECT_EQ(host.lines, std::vector<std::string>{"Physics_CreateRigidBody: NewtonCreateBody failed\n"});
    // The shape that no body took is released.
    const auto created = log.of("NewtonCreateBody");
    const auto released = log.of("NewtonReleaseCollision");
    ASSERT_EQ(created.size(), 1u);
    ASSERT_EQ(released.size(), 1u);
    // The refused call is logged too, which is how the test knows the shape that has to be given
    // back.
    EXPECT_EQ(released[0].target, created[0].pointers[0]);
    EXPECT_TRUE(log.of("NewtonInvalidateCache").empty());
}

TEST_F(BodyTest, RecreateDestroysTheOldBodyAndKeepsTheStaticBit)
{
    PhysicsActor* e = withBody(1, 10.0f);
    NewtonBody* old = body(e);
    // One bit that has to survive the new body and one that must not.
    e->physicsState |= PHYSICS_STATE_STATIC | PHYSICS_STATE_STOPPED;

    exports.Physics_CreateRigidBody(e);

    const auto destroyed = log.of("NewtonDestroyBody");
    ASSERT_EQ(destroyed.size(), 1u);
    // By now `old` is a destroyed body; only its address is compared.
    EXPECT_EQ(destroyed[0].target, old);
    ASSERT_NE(body(e), nullptr);
    // Static again, no longer stopped.
    EXPECT_EQ(e->physicsState, PHYSICS_STATE_STATIC);
    EXPECT_EQ(massOf(body(e))[0], 0.0f);
}

// ---- update -----------------------------------------------------------------------------------

TEST_F(BodyTest, UpdateWithANewShapeSwapsItAndSetsTheMassFromIt)
{
    PhysicsActor* e = withBody(1, 10.0f);
    NewtonBody* b = body(e);
    for (int i = 0; i < 3; ++i) {
        // Doubles each extent while keeping the minimum: -8..8 becomes -8..24 and 0..16 becomes
        // 0..32. The centre moves to 8 inches sideways and 16 up, which the centre of mass check
        // below expects.
        e->maxs[i] = 2 * e->maxs[i] - e->mins[i];  // a crate twice the size: 32 inches
        e->size[i] = 32.0f;
    }
    e->physicsPending = PHYSICS_PENDING_SHAPE;

    exports.Physics_UpdateRigidBody(e);

    // The update swaps the shape on the existing body, so `b` stays valid throughout.
    const auto swapped = log.of("NewtonBodySetCollision");
    ASSERT_EQ(swapped.size(), 1u);
    EXPECT_EQ(NewtonBodyGetCollision(b), swapped[0].pointers[0]);
    const auto mass = massOf(b);
    EXPECT_FLOAT_EQ(mass[0], 10.0f);
    // The edge is now 0.8128 m: a unit moment of about 0.1101, times 10 gives about 1.101, four
    // times the old value.
    EXPECT_NEAR(mass[1], 10.0f * cubeInertia(32 * K), 1e-5f);
    expectVec(log.of("NewtonBodySetCentreOfMass").at(0).floats, 0, {8 * K, 16 * K, 8 * K}, 1e-6f);
    const auto released = log.of("NewtonReleaseCollision");
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].target, swapped[0].pointers[0]);
    // Only the shape was pending: the dampings are not set again.
    EXPECT_TRUE(log.of("NewtonBodySetLinearDamping").empty());
    EXPECT_EQ(e->physicsPending, 0);
}

TEST_F(BodyTest, UpdateWithoutANewShapeKeepsShapeAndMassButSetsTheDampings)
{
    PhysicsActor* e = withBody(1, 10.0f);
    NewtonBody* b = body(e);
    const NewtonCollision* shape = NewtonBodyGetCollision(b);
    const auto before = massOf(b);
    // No shape can be made for this type, so the shape half of the update fails while the mass
    // half is pending as well.
    e->collisionType = 4;
    e->mass = 20.0f;
    e->linearDamping = 0.5f;
    e->physicsPending = PHYSICS_PENDING_SHAPE | PHYSICS_PENDING_MASS;

    exports.Physics_UpdateRigidBody(e);

    EXPECT_EQ(NewtonBodyGetCollision(b), shape);
    // The mass stays at 10 although 20 was pending: with a failed shape the update leaves the mass
    // alone. Nothing is recomputed, so exact equality holds.
    EXPECT_EQ(massOf(b), before);
    EXPECT_EQ(log.of("NewtonBodySetLinearDamping").at(0).floats, std::vector<float>{0.5f});
    ASSERT_EQ(log.of("NewtonBodySetAngularDamping").size(), 1u);
    // Unlike a failed creation, a failed shape update still uses up the bits, so it is not tried
    // again on the next update.
    EXPECT_EQ(e->physicsPending, 0);
    // Only the shape maker's own line.
    EXPECT_EQ(host.lines, std::vector<std::string>{"NewtonCollide_CreateForActor: unknown collisionType 4\n"});
}

// A body that already has a mass keeps its inertia in proportion: going from 10 to 25 multiplies
// each moment by 2.5, from about 0.275 to about 0.688.
TEST_F(BodyTest, UpdateOfTheMassScalesTheInertia)
{
    PhysicsActor* e = withBody(1, 10.0f);
    const auto before = massOf(body(e));
    e->mass = 25.0f;
    e->physicsPending = PHYSICS_PENDING_MASS;

    exports.Physics_UpdateRigidBody(e);

    const auto after = massOf(body(e));
    EXPECT_FLOAT_EQ(after[0], 25.0f);
    for (int i = 1; i < 4; ++i)
        EXPECT_FLOAT_EQ(after[i], before[i] * 2.5f);
    EXPECT_EQ(log.of("NewtonBodySetLinearDamping").size(), 1u);
    // No centre of mass was set, which fits an update that scales the old moments without
    // consulting the shape.
    EXPECT_TRUE(log.of("NewtonBodySetCentreOfMass").empty());
}

// A static body has mass and moments of zero, so there is no ratio to scale by. The moments have
// to come from the shape again: 5 times 0.02753 is about 0.138.
TEST_F(BodyTest, UpdateOfABodyThatWasStaticTakesTheInertiaFromItsShape)
{
    PhysicsActor* e = crate(1, 10.0f);
    e->physicsState = PHYSICS_STATE_STATIC;
    exports.Physics_CreateRigidBody(e);
    log.reset();
    // The static bit has to go first; with it set, the update would leave the mass at zero.
    e->physicsState = 0;
    e->mass = 5.0f;
    e->physicsPending = PHYSICS_PENDING_MASS;

    exports.Physics_UpdateRigidBody(e);

    const auto after = massOf(body(e));
    EXPECT_FLOAT_EQ(after[0], 5.0f);
    for (int i = 1; i < 4; ++i)
        EXPECT_NEAR(after[i], 5.0f * cubeInertia(16 * K), 1e-5f);
    expectVec(log.of("NewtonBodySetCentreOfMass").at(0).floats, 0, {0, 8 * K, 0});
}

// ---- destroy ----------------------------------------------------------------------------------

TEST_F(BodyTest, DestroyRemovesTheBodyAndClearsTheState)
{
    PhysicsActor* e = withBody(1, 10.0f);
    NewtonBody* b = body(e);
    e->physicsState = PHYSICS_STATE_STATIC | PHYSICS_STATE_STOPPED;

    exports.Physics_DestroyRigidBody(e);

    // The whole sequence is compared: the body goes first, then the cache is flushed, and no other
    // logged function is called.
    EXPECT_EQ(log.names(), (std::vector<std::string>{"NewtonDestroyBody", "NewtonInvalidateCache"}));
    EXPECT_EQ(log.calls[0].target, b);
    EXPECT_EQ(e->physicsObject, nullptr);
    EXPECT_EQ(e->physicsState, 0);
}

// ---- without an object, and ragdolls ----------------------------------------------------------

TEST_F(BodyTest, WithoutAnObjectOnlyCreateAndWakeDoAnything)
{
    // Made before the entity under test, because withBody empties the records. It serves as the
    // target of the transfer in the table.
    PhysicsActor* other = withBody(2, 10.0f);
    NewtonBody* otherBody = body(other);
    PhysicsActor* e = crate(1, 10.0f, {0, 0, 100});
    // Pending bits, state and velocity are all non-zero, so an operation that clears or overwrites
    // one of them changes the snapshot.
    e->physicsPending = PHYSICS_PENDING_MASS | PHYSICS_PENDING_SHAPE;
    e->physicsState = PHYSICS_STATE_STOPPED;
    e->velocity[0] = 5.0f;
    const auto bytes = bytesOf(e);
    // Both vectors are given, so the impulse cannot be turned away for a missing argument; the
    // absent body has to be the reason.
    const float dv[3] = {1, 2, 3}, at[3] = {0, 0, 0};

    // Each entry pairs a label for failure messages with a call. Create and the wake operation are
    // left out, as they do work without a body.
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"update", [&] { exports.Physics_UpdateRigidBody(e); }},
        {"destroy", [&] { exports.Physics_DestroyRigidBody(e); }},
        {"body to entity", [&] { exports.Physics_BodyToEntity(e); }},
        {"entity to body", [&] { exports.Physics_EntityToBody(e, 0); }},
        {"entity to body, stop", [&] { exports.Physics_EntityToBody(e, 1); }},
        {"impulse", [&] { exports.Physics_ApplyImpulse(e, dv, at); }},
        {"entity to body and wake", [&] { exports.Physics_EntityToBodyAndWake(e); }},
        {"continuous collision", [&] { exports.Physics_SetContinuousCollision(e, 1); }},
        {"transfer", [&] { exports.Physics_TransferBody(e, other); }},
    };
    for (const auto& [name, run] : operations) {
        run();
        EXPECT_EQ(bytesOf(e), bytes) << name;
        EXPECT_TRUE(log.calls.empty()) << name;
        EXPECT_TRUE(host.calls.empty()) << name;
        // Emptied after each entry, so one misbehaving operation does not make the following ones
        // fail too.
        log.reset();
        host.calls.clear();
    }
    // The transfer left the other entity its body.
    EXPECT_EQ(body(other), otherBody);
    // A transfer from an entity without a body must not detach or destroy the target's body
    // either.
    EXPECT_EQ(NewtonBodyGetUserData(otherBody), other);
}

TEST_F(BodyTest, RagdollsAreLeftAloneByTheOperationsThatOnlyServeBodies)
{
    PhysicsActor* e = crate(1, 10.0f);
    int ragdoll = 0;  // stands in for the entity's ragdoll record: nothing may treat it as a body
    e->physicsObject = &ragdoll;
    e->physicsState = PHYSICS_STATE_RAGDOLL;
    e->physicsPending = PHYSICS_PENDING_MASS | PHYSICS_PENDING_SHAPE;
    const auto bytes = bytesOf(e);

    exports.Physics_UpdateRigidBody(e);
    exports.Physics_EntityToBodyAndWake(e);
    exports.Physics_SetContinuousCollision(e, 1);

    EXPECT_EQ(bytesOf(e), bytes);  // the pending bits stay
    EXPECT_TRUE(log.calls.empty());
    // The lookup these checks rest on: it yields NULL for a ragdoll although physicsObject is set.
    EXPECT_EQ(Physics_BodyOf(e), nullptr);
}

// ---- copies between entity and body ----------------------------------------------------------

TEST_F(BodyTest, BodyToEntityCopiesPoseAndVelocitiesUnlessTheBodyIsFrozen)
{
    PhysicsActor* e = withBody(1, 10.0f);
    NewtonBody* b = body(e);
    // Yaw 90 in the physics world's terms, at (1, 2, 3) m.
    const float m[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 2, 3, 1};
    // The pose and velocities are set directly on the body, so the entity can only learn them
    // through the copy.
    NewtonBodySetMatrix(b, m);
    const float v[3] = {1, 2, 3}, w[3] = {0.1f, 0.2f, 0.3f};
    NewtonBodySetVelocity(b, v);
    NewtonBodySetOmega(b, w);

    exports.Physics_BodyToEntity(e);

    // Metres (1, 2, 3) become inches with y and z swapped: about (39.37, 118.11, 78.74).
    expectVec(e->origin, {1 * KI, 3 * KI, 2 * KI}, 1e-4f);
    expectVec(e->angles, {0, 90, 0}, 1e-4f);
    expectVec(e->velocity, {1 * KI, 3 * KI, 2 * KI}, 1e-4f);
    // Swapping two axes reverses handedness, so a rotation vector changes sign as well as order:
    // 0.1 about x comes out as about -3.937.
    expectVec(e->angularVelocity, {-0.1f * KI, -0.3f * KI, -0.2f * KI}, 1e-4f);

    // A frozen body writes nothing.
    NewtonBodySetFreezeState(b, 1);
    const float elsewhere[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 5, 5, 1};
    // A pose unlike the entity's, so a copy that did happen would alter the snapshot.
    NewtonBodySetMatrix(b, elsewhere);
    // Frozen again after the matrix write, so the precondition holds whatever that write does to
    // the state; the assertion below confirms it.
    NewtonBodySetFreezeState(b, 1);
    ASSERT_NE(NewtonBodyGetFreezeState(b), 0);
    const auto bytes = bytesOf(e);
    exports.Physics_BodyToEntity(e);
    EXPECT_EQ(bytesOf(e), bytes);
}

// Sleeping and frozen are separate states, and only the frozen one stops the copy.
TEST_F(BodyTest, BodyToEntityCopiesASleepingBody)
{
    PhysicsActor* e = withBody(1, 10.0f, {0, 0, 100});
    e->gravityDirection[2] = 0.0f;  // nothing moves it: it falls asleep where it is
    // Up to 600 steps, ten seconds of simulated time, ending early once the body sleeps. The
    // library is stepped directly because Physics_Simulate does nothing without a world body.
    for (int frame = 0; frame < 600 && !NewtonBodyGetSleepState(body(e)); ++frame)
        NewtonUpdate(g_world, 1.0f / 60.0f);
    // Both preconditions are fatal: without a body that is asleep but not frozen, the copy below
    // would prove nothing.
    ASSERT_NE(NewtonBodyGetSleepState(body(e)), 0);
    ASSERT_EQ(NewtonBodyGetFreezeState(body(e)), 0);

    // Overwritten to show that the copy restores it. The value returns as about 99.9998, within
    // the tolerance.
    e->origin[2] = 0.0f;
    exports.Physics_BodyToEntity(e);
    EXPECT_NEAR(e->origin[2], 100.0f, 1e-3f);
}

TEST_F(BodyTest, EntityToBodyCopiesPoseAndVelocitiesAndWakesTheNeighbours)
{
    PhysicsActor* e = withBody(1, 10.0f, {0, 0, 100});
    PhysicsActor* near = withBody(2, 10.0f, {0, 0, 116.5f});  // half an inch above e's bounds
    // Frozen beforehand, so its state afterwards tells whether the wake reached it.
    NewtonBodySetFreezeState(body(near), 1);
    e->physicsState = PHYSICS_STATE_STOPPED;
    const float v[3] = {10, 20, 30}, w[3] = {1, 2, 3};
    std::memcpy(e->velocity, v, sizeof v);
    std::memcpy(e->angularVelocity, w, sizeof w);
    // Moves the origin but not the world bounds. The pose follows the origin, while the wake box
    // below stays centred on x = 0, showing that it is taken from the bounds.
    e->origin[0] = 4.0f;
    log.reset();

    exports.Physics_EntityToBody(e, 0);

    // Copying without stop also lifts an earlier stop.
    EXPECT_EQ(e->physicsState, 0);
    expectVec(log.of("NewtonBodySetVelocity").at(0).floats, 0, {10 * K, 30 * K, 20 * K});
    // The same sign change and swap as in the other direction, here with inches to metres.
    expectVec(log.of("NewtonBodySetOmega").at(0).floats, 0, {-1 * K, -3 * K, -2 * K});
    expectVec(&matrixOf(body(e))[12], {4 * K, 100 * K, 0}, 1e-6f);
    // The box of e's bounds with an inch to spare on every side, in metres and physics axes.
    const auto boxes = log.of("NewtonWorldForEachBodyInAABBDo");
    ASSERT_EQ(boxes.size(), 1u);
    // Worked out: the bounds reach from (-8, -8, 100) to (8, 8, 116); one inch more gives (-9, -9,
    // 99) to (9, 9, 117), and then y and z trade places. The neighbour's underside at 116.5 falls
    // inside.
    expectVec(boxes[0].floats, 0, {-9 * K, 99 * K, -9 * K});
    expectVec(boxes[0].floats, 3, {9 * K, 117 * K, 9 * K});
    EXPECT_EQ(boxes[0].pointers[0], reinterpret_cast<const void*>(&Physics_WakeBody));
    EXPECT_EQ(NewtonBodyGetFreezeState(body(near)), 0);
}

TEST_F(BodyTest, EntityToBodyWithStopZeroesTheVelocitiesOnceAndWakesNobody)
{
    PhysicsActor* e = withBody(1, 10.0f, {0, 0, 100});
    PhysicsActor* near = withBody(2, 10.0f, {0, 0, 116.5f});
    NewtonBodySetFreezeState(body(near), 1);
    const float moving[3] = {1, 1, 1};
    NewtonBodySetVelocity(body(e), moving);
    // Stopping has to ignore this velocity as well as the one the body already had.
    e->velocity[0] = 50.0f;
    log.reset();

    exports.Physics_EntityToBody(e, 1);

    EXPECT_EQ(e->physicsState, PHYSICS_STATE_STOPPED);
    EXPECT_EQ(log.of("NewtonBodySetVelocity").at(0).floats, std::vector<float>(3, 0.0f));
    EXPECT_EQ(log.of("NewtonBodySetOmega").at(0).floats, std::vector<float>(3, 0.0f));
    // The first stop still copies the pose; only the velocities are replaced by zeros.
    EXPECT_EQ(log.of("NewtonBodySetMatrix").size(), 1u);
    EXPECT_TRUE(log.of("NewtonWorldForEachBodyInAABBDo").empty());
    EXPECT_NE(NewtonBodyGetFreezeState(body(near)), 0);

    // A second stop changes nothing, not even the pose.
    const auto m = matrixOf(body(e));
    // A large move that a repeated copy could not hide. With PHYSICS_STATE_STOPPED already set,
    // the second stop returns before touching the body.
    e->origin[2] = 500.0f;
    log.reset();
    exports.Physics_EntityToBody(e, 1);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(matrixOf(body(e)), m);
    EXPECT_EQ(e->physicsState, PHYSICS_STATE_STOPPED);
}

// Differs from the plain copy in two ways: the stopped bit stays set, and the body itself is woken
// along with its surroundings.
TEST_F(BodyTest, EntityToBodyAndWakeUnfreezesTheBodyAndKeepsTheState)
{
    PhysicsActor* e = withBody(1, 10.0f, {0, 0, 100});
    NewtonBodySetFreezeState(body(e), 1);
    e->physicsState = PHYSICS_STATE_STOPPED;
    e->velocity[2] = 10.0f;
    e->origin[1] = 2.0f;
    log.reset();

    exports.Physics_EntityToBodyAndWake(e);

    EXPECT_EQ(e->physicsState, PHYSICS_STATE_STOPPED);
    expectVec(log.of("NewtonBodySetVelocity").at(0).floats, 0, {0, 10 * K, 0});
    // The host origin (0, 2, 100) in metres with y and z swapped.
    const Vec3 position = {0, 100 * K, 2 * K};
    expectVec(&matrixOf(body(e))[12], position, 1e-6f);
    // The first impulse is the body's own zero disturbance at its position; the wake box follows.
    const auto impulses = log.of("NewtonBodyAddImpulse");
    // More impulses may follow from the bodies found in the wake box, so just the first is pinned.
    ASSERT_GE(impulses.size(), 1u);
    EXPECT_EQ(impulses[0].target, body(e));
    expectVec(impulses[0].floats, 0, {0, 0, 0});
    expectVec(impulses[0].floats, 3, position);
    const auto boxes = log.of("NewtonWorldForEachBodyInAABBDo");
    ASSERT_EQ(boxes.size(), 1u);
    // Same box as for the plain copy: the origin moved two inches, the bounds did not.
    expectVec(boxes[0].floats, 0, {-9 * K, 99 * K, -9 * K});
    expectVec(boxes[0].floats, 3, {9 * K, 117 * K, 9 * K});
    EXPECT_EQ(NewtonBodyGetFreezeState(body(e)), 0);
}

// ---- waking, impulses, continuous collision ---------------------------------------------------

TEST_F(BodyTest, WakeBodiesNearWakesWithinTenInchesWithoutAnObject)
{
    // No body is made for this entity; its bounds alone define where to wake.
    PhysicsActor* e = crate(1, 10.0f, {0, 0, 100});
    PhysicsActor* near = withBody(2, 10.0f, {0, 0, 120});  // 4 inches above e's bounds
    PhysicsActor* far = withBody(3, 10.0f, {0, 0, 146});   // 30 inches above
    NewtonBodySetFreezeState(body(near), 1);
    NewtonBodySetFreezeState(body(far), 1);
    log.reset();

    exports.Physics_WakeBodiesNear(e);

    const auto boxes = log.of("NewtonWorldForEachBodyInAABBDo");
    ASSERT_EQ(boxes.size(), 1u);
    // The margin here is ten inches: sideways 8 + 10 = 18, upwards from 100 - 10 = 90 to 116 + 10
    // = 126. The near crate starts at 120 and is reached; the far one starts at 146 and is not.
    expectVec(boxes[0].floats, 0, {-18 * K, 90 * K, -18 * K});
    expectVec(boxes[0].floats, 3, {18 * K, 126 * K, 18 * K});
    EXPECT_EQ(NewtonBodyGetFreezeState(body(near)), 0);
    EXPECT_NE(NewtonBodyGetFreezeState(body(far)), 0);
}

TEST_F(BodyTest, ApplyImpulseGivesTheConvertedVelocityChangeAtThePoint)
{
    PhysicsActor* e = withBody(1, 10.0f, {0, 0, 100});
    // The crate's centre is 8 inches above its origin, so a push at height 108 causes no spin and
    // the whole change appears as linear velocity. The body starts at rest, so that velocity
    // equals the impulse given.
    const float dv[3] = {10, 30, 20}, at[3] = {0, 0, 108};  // at the centre of mass

    exports.Physics_ApplyImpulse(e, dv, at);

    const auto impulses = log.of("NewtonBodyAddImpulse");
    ASSERT_EQ(impulses.size(), 1u);
    expectVec(impulses[0].floats, 0, {10 * K, 20 * K, 30 * K});
    expectVec(impulses[0].floats, 3, {0, 108 * K, 0});
    expectVec(velocityOf(body(e)).data(), {10 * K, 20 * K, 30 * K}, 1e-4f);

    // A missing vector is refused.
    log.reset();
    // Each vector is left out in turn; either one missing is enough for the refusal, with one
    // console line per attempt.
    exports.Physics_ApplyImpulse(e, nullptr, at);
    exports.Physics_ApplyImpulse(e, dv, nullptr);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(host.lines, std::vector<std::string>(
                              2, "Physics_ApplyImpulse: no velocity change or point given\n"));
}

TEST_F(BodyTest, ContinuousCollisionModeIsPassedThrough)
{
    PhysicsActor* e = withBody(1, 10.0f);
    exports.Physics_SetContinuousCollision(e, 1);
    exports.Physics_SetContinuousCollision(e, 0);
    const auto modes = log.of("NewtonBodySetContinuousCollisionMode");
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_EQ(modes[0].target, body(e));
    // The log keeps the mode as a float, hence 1.0f and 0.0f for on and off.
    EXPECT_EQ(modes[0].floats, std::vector<float>{1.0f});
    EXPECT_EQ(modes[1].floats, std::vector<float>{0.0f});
}

// ---- transfer ---------------------------------------------------------------------------------

TEST_F(BodyTest, TransferMovesTheBodyAndDestroysTheTargetsOwn)
{
    PhysicsActor* from = withBody(1, 10.0f);
    PhysicsActor* to = withBody(2, 10.0f);
    NewtonBody* moving = body(from);
    NewtonBody* replaced = body(to);
    // Source and target start with different bits, so the checks below can tell whose values ended
    // up on the target.
    from->physicsState = PHYSICS_STATE_STOPPED;
    from->physicsPending = PHYSICS_PENDING_MASS;
    to->physicsPending = PHYSICS_PENDING_SHAPE;

    exports.Physics_TransferBody(from, to);

    ASSERT_EQ(log.of("NewtonDestroyBody").size(), 1u);
    EXPECT_EQ(log.of("NewtonDestroyBody")[0].target, replaced);
    EXPECT_EQ(body(to), moving);
    EXPECT_EQ(from->physicsObject, nullptr);
    // The body's user data leads back to its entity, so it has to follow the move; otherwise the
    // body would still point at the source.
    EXPECT_EQ(NewtonBodyGetUserData(moving), to);
    EXPECT_EQ(to->physicsState, PHYSICS_STATE_STOPPED);
    // The target's own shape bit is gone: the source's pending bits replace it and are not merged
    // with it.
    EXPECT_EQ(to->physicsPending, PHYSICS_PENDING_MASS);
    // The source keeps its own bits.
    EXPECT_EQ(from->physicsState, PHYSICS_STATE_STOPPED);
    EXPECT_EQ(from->physicsPending, PHYSICS_PENDING_MASS);
}

// A transfer destroys the body its target holds, so transferring an entity onto itself would lose
// the body if it were not turned away first.
TEST_F(BodyTest, TransferOntoItselfOrWithANullEntityDoesNothing)
{
    PhysicsActor* e = withBody(1, 10.0f);
    NewtonBody* b = body(e);
    const auto bytes = bytesOf(e);

    exports.Physics_TransferBody(e, e);
    exports.Physics_TransferBody(e, nullptr);
    exports.Physics_TransferBody(nullptr, e);

    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(bytesOf(e), bytes);
    // The body still belongs to the same entity after all three calls.
    EXPECT_EQ(NewtonBodyGetUserData(b), e);
}

}  // namespace
