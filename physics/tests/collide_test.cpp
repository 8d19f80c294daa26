// Shapes of entities by collision type: the library call each type makes, with its sizes and
// offset matrix, and the lines and results of the failures.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "collide.h"
#include "baselib.h"
#include "world_fixture.h"

namespace {

using Vec3 = std::array<float, 3>;

// Expected values are built with the same single-precision steps as the shapes: each length is
// converted to metres as a float, then sizes are differences and centres midpoints of those.
float M(float inches)
{
    return inches * 0.0254f;
}
float mid(float a, float b)
{
    return (M(a) + M(b)) / 2.0f;
}

// The rotation that stands a round shape upright: its own x axis along the world's +y, its y
// along -x, its z along +z, from the sine and cosine of the quarter turn as the host gives them.
std::array<float, 12> uprightRotation()
{
    float s, c;
    Lb_SinCosPrecise(1.5707964f, &s, &c);
    return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0};
}

struct ShapeCase {
    const char* name;
    int type;
    const char* call;             // the library creator
    std::vector<float> sizes;     // its size arguments (edges, or radius and height)
    Vec3 centre;                  // translation of the offset matrix
    bool upright;                 // rotated so the shape's own x axis is the world's +y
    Vec3 size{32, 20, 72};        // PhysicsActor::size, inches
};

class ShapeTable : public WorldFixture, public ::testing::WithParamInterface<ShapeCase> {};

// Bounds mins (-16, -16, 0) and maxs (16, 16, 72) inches for every row.
TEST_P(ShapeTable, MakesTheShapeOfTheType)
{
    const ShapeCase& c = GetParam();
    testhost::ActorRecord& e = host.addEntity(1);
    e.setVec3(ACTOR_MINS, -16, -16, 0);
    e.setVec3(ACTOR_MAXS, 16, 16, 72);
    e.setVec3(ACTOR_SIZE, c.size[0], c.size[1], c.size[2]);
    e.set<int32_t>(ACTOR_COLLISION_TYPE, c.type);

    NewtonCollision* shape = NewtonCollide_CreateForActor(g_world, e.actor());
    ASSERT_NE(shape, nullptr);
    NewtonReleaseCollision(g_world, shape);

    ASSERT_EQ(newton.names({"NewtonCreate"}), std::vector<std::string>{c.call});
    const newtonrec::Call call = newton.of(c.call)[0];
    EXPECT_EQ(call.floats, c.sizes);
    EXPECT_EQ(call.ints, std::vector<int>{COLLISION_SHAPE_ID});

    ASSERT_TRUE(call.hasMatrix);
    const auto& m = call.matrix;
    EXPECT_EQ((Vec3{m[12], m[13], m[14]}), c.centre);
    const std::array<float, 12> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const std::array<float, 12> rotation = c.upright ? uprightRotation() : identity;
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(m[i], rotation[i]) << "rotation element " << i;
    EXPECT_EQ(m[15], 1.0f);
    EXPECT_TRUE(host.lines.empty());
}

// The type 0 box and its centre; the type 7 box, inset by 2 inches; the round shapes' radius
// (half the larger of size x and y) and height (size z).
const std::vector<float> BOX{M(16) - M(-16), M(72) - M(0), M(16) - M(-16)};
const Vec3 BOX_CENTRE{mid(-16, 16), M(0) + (M(72) - M(0)) / 2, mid(-16, 16)};
const float INSET_HEIGHT = M(70) - M(2);
const std::vector<float> INSET{M(14) - M(-14), INSET_HEIGHT, M(14) - M(-14)};
const float HALF_HEIGHT = INSET_HEIGHT * 0.5f;
const std::vector<float> ROUND{M(32) / 2, M(72)};
const Vec3 ROUND_CENTRE{mid(-16, 16), mid(0, 72), mid(-16, 16)};

INSTANTIATE_TEST_SUITE_P(
    Types, ShapeTable,
    ::testing::Values(
        ShapeCase{"Box", 0, "NewtonCreateBox", BOX, BOX_CENTRE, false},
        ShapeCase{"BoxAlt", 1, "NewtonCreateBox", BOX, BOX_CENTRE, false},
        ShapeCase{"Cylinder", 2, "NewtonCreateCylinder", ROUND, ROUND_CENTRE, true},
        ShapeCase{"Cone", 3, "NewtonCreateCone", ROUND, ROUND_CENTRE, true},
        ShapeCase{"Capsule", 5, "NewtonCreateCapsule", ROUND, {mid(-16, 16), M(0) + M(72) / 2, mid(-16, 16)},
                  true},
        ShapeCase{"ChamferCylinder", 6, "NewtonCreateChamferCylinder", ROUND, ROUND_CENTRE, true},
        ShapeCase{"InsetBox", 7, "NewtonCreateBox", INSET, {mid(-14, 14), M(2) + INSET_HEIGHT / 2, mid(-14, 14)},
                  false},
        ShapeCase{"HalfBox", 8, "NewtonCreateBox", {M(14) - M(-14), HALF_HEIGHT, M(14) - M(-14)},
                  {mid(-14, 14), M(2) + HALF_HEIGHT / 2, mid(-14, 14)}, false},
        ShapeCase{"HullWithoutModel", 10, "NewtonCreateBox", BOX, BOX_CENTRE, false},
        // The radius is the larger of the first two sizes, the height the third, whatever the bounds;
        // the capsule stands on the bounds' bottom, the others sit at the bounds' middle.
        ShapeCase{"CylinderOfSize", 2, "NewtonCreateCylinder", {M(20) / 2, M(36)}, ROUND_CENTRE, true, {10, 20, 36}},
        ShapeCase{"CapsuleOfSize", 5, "NewtonCreateCapsule", {M(20) / 2, M(36)},
                  {mid(-16, 16), M(0) + M(36) / 2, mid(-16, 16)}, true, {10, 20, 36}}),
    [](const auto& info) { return std::string(info.param.name); });

// The Part's own figures for these bounds, to the float.
TEST(ShapeFigures, MatchTheMetresOfTheBounds)
{
    EXPECT_EQ(BOX, (std::vector<float>{0.8128f, 1.8288f, 0.8128f}));
    EXPECT_EQ(BOX_CENTRE, (Vec3{0, 0.9144f, 0}));
    EXPECT_EQ(INSET, (std::vector<float>{0.7112f, 1.7272f, 0.7112f}));
    EXPECT_EQ(HALF_HEIGHT, 0.8636f);
    EXPECT_EQ(M(2) + HALF_HEIGHT / 2, 0.4826f);
    EXPECT_EQ(ROUND, (std::vector<float>{0.4064f, 1.8288f}));
}

TEST_F(WorldFixture, BoxesKeepTheirBottomAndFollowTheBoundsCentre)
{
    // Off-centre bounds: the centre follows them, swizzled into physics axes.
    testhost::ActorRecord& e = host.addEntity(1);
    e.setVec3(ACTOR_MINS, 10, -30, -20);
    e.setVec3(ACTOR_MAXS, 50, 10, 60);
    for (int type : {0, 8}) {
        e.set<int32_t>(ACTOR_COLLISION_TYPE, type);
        NewtonCollision* shape = NewtonCollide_CreateForActor(g_world, e.actor());
        ASSERT_NE(shape, nullptr);
        NewtonReleaseCollision(g_world, shape);
    }
    const auto boxes = newton.of("NewtonCreateBox");
    ASSERT_EQ(boxes.size(), 2u);
    // Type 0: x 10..50, y (host z) -20..60, z (host y) -30..10 inches.
    EXPECT_EQ(boxes[0].floats, (std::vector<float>{M(50) - M(10), M(60) - M(-20), M(10) - M(-30)}));
    EXPECT_EQ((Vec3{boxes[0].matrix[12], boxes[0].matrix[13], boxes[0].matrix[14]}),
              (Vec3{mid(10, 50), M(-20) + (M(60) - M(-20)) / 2, mid(-30, 10)}));
    // Type 8: inset by 2 inches, half the height, the bottom at -18 inches.
    const float half = (M(58) - M(-18)) * 0.5f;
    EXPECT_EQ(boxes[1].floats, (std::vector<float>{M(48) - M(12), half, M(8) - M(-28)}));
    EXPECT_EQ((Vec3{boxes[1].matrix[12], boxes[1].matrix[13], boxes[1].matrix[14]}),
              (Vec3{mid(12, 48), M(-18) + half / 2, mid(-28, 8)}));
}

TEST_F(WorldFixture, InvertedOrEmptyBoundsStillMakeValidSizes)
{
    testhost::ActorRecord& e = host.addEntity(1);
    e.setVec3(ACTOR_MINS, 16, 16, 72);  // minimum and maximum swapped
    e.setVec3(ACTOR_MAXS, -16, -16, 0);
    e.setVec3(ACTOR_SIZE, -32, -20, -72);
    for (int type : {0, 2, 5, 8}) {
        e.set<int32_t>(ACTOR_COLLISION_TYPE, type);
        NewtonCollision* shape = NewtonCollide_CreateForActor(g_world, e.actor());
        ASSERT_NE(shape, nullptr) << type;
        NewtonReleaseCollision(g_world, shape);
    }
    // The sizes count by their magnitude, and every shape keeps to the bounds' span: the lower of
    // the two heights is the bottom.
    const auto box = newton.of("NewtonCreateBox").at(0);
    EXPECT_EQ(box.floats, BOX);
    EXPECT_EQ(box.matrix[13], BOX_CENTRE[1]);
    const auto cylinder = newton.of("NewtonCreateCylinder").at(0);
    EXPECT_EQ(cylinder.floats, ROUND);
    EXPECT_EQ(cylinder.matrix[13], ROUND_CENTRE[1]);
    const auto capsule = newton.of("NewtonCreateCapsule").at(0);
    EXPECT_EQ(capsule.floats, ROUND);
    EXPECT_EQ(capsule.matrix[13], M(0) + M(72) / 2) << "the capsule stands on the lower bound";
    // The half box: 2 inches added to the swapped minimum and taken from the swapped maximum
    // give y bounds of 74 and -2 inches; the lower half of that span.
    const auto half = newton.of("NewtonCreateBox").at(1);
    const float halfHeight = (M(74) - M(-2)) * 0.5f;
    EXPECT_EQ(half.floats[1], halfHeight);
    EXPECT_EQ(half.matrix[13], M(-2) + halfHeight / 2) << "the half box stands on the lower bound";

    // Empty bounds (an entity of no size) get the smallest size, never zero.
    testhost::ActorRecord& flat = host.addEntity(2);
    for (int type : {0, 3}) {
        flat.set<int32_t>(ACTOR_COLLISION_TYPE, type);
        NewtonCollision* shape = NewtonCollide_CreateForActor(g_world, flat.actor());
        ASSERT_NE(shape, nullptr) << type;
        NewtonReleaseCollision(g_world, shape);
    }
    const float m = COLLISION_MIN_SIZE;
    EXPECT_EQ(newton.of("NewtonCreateBox").at(2).floats, (std::vector<float>{m, m, m}));
    EXPECT_EQ(newton.of("NewtonCreateCone").at(0).floats, (std::vector<float>{m, m}));
}

TEST_F(WorldFixture, UnknownCollisionTypesAreRefused)
{
    testhost::ActorRecord& e = host.addEntity(1);
    e.setVec3(ACTOR_MAXS, 8, 8, 8);
    for (int type : {4, -1, 11, INT_MIN}) {
        host.lines.clear();
        e.set<int32_t>(ACTOR_COLLISION_TYPE, type);
        EXPECT_EQ(NewtonCollide_CreateForActor(g_world, e.actor()), nullptr);
        EXPECT_EQ(host.lines, std::vector<std::string>{"NewtonCollide_CreateForActor: unknown collisionType " +
                                                       std::to_string(type) + "\n"});
    }
    EXPECT_TRUE(newton.names({"NewtonCreate"}).empty());
}

struct FailureCase {
    int type;
    const char* call;
    const char* line;
};

class ShapeFailure : public WorldFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ShapeFailure, PrintsTheCreatorLineAndGivesNull)
{
    testhost::ActorRecord& e = host.addEntity(1);
    e.setVec3(ACTOR_MAXS, 8, 8, 8);
    e.setVec3(ACTOR_SIZE, 8, 8, 8);
    e.set<int32_t>(ACTOR_COLLISION_TYPE, GetParam().type);
    newton.fail.insert(GetParam().call);
    EXPECT_EQ(NewtonCollide_CreateForActor(g_world, e.actor()), nullptr);
    EXPECT_EQ(host.lines, std::vector<std::string>{GetParam().line});
}

INSTANTIATE_TEST_SUITE_P(
    Creators, ShapeFailure,
    ::testing::Values(
        FailureCase{0, "NewtonCreateBox", "NewtonCollide_CreateForActor: NewtonCreateBox failed\n"},
        FailureCase{8, "NewtonCreateBox", "NewtonCollide_CreateForActor: NewtonCreateBox failed\n"},
        FailureCase{10, "NewtonCreateBox", "NewtonCollide_CreateForActor: NewtonCreateBox failed\n"},
        FailureCase{2, "NewtonCreateCylinder", "NewtonCollide_CreateForActor: NewtonCreateCylinder failed\n"},
        FailureCase{3, "NewtonCreateCone", "NewtonCollide_CreateForActor: NewtonCreateCone failed\n"},
        FailureCase{5, "NewtonCreateCapsule", "NewtonCollide_CreateForActor: NewtonCreateCapsule failed\n"},
        FailureCase{6, "NewtonCreateChamferCylinder",
                    "NewtonCollide_CreateForActor: NewtonCreateChamferCylinder failed\n"}));

// ---- model hulls ----

class HullFixture : public WorldFixture {
protected:
    testhost::ActorRecord& hullEntity(int modelIndex, const std::vector<uint8_t>& hull)
    {
        testhost::ActorRecord& e = host.addEntity(1);
        e.setVec3(ACTOR_MINS, -16, -16, 0);
        e.setVec3(ACTOR_MAXS, 16, 16, 72);
        e.set<int32_t>(ACTOR_COLLISION_TYPE, COLLISION_HULL);
        e.set<int32_t>(ACTOR_MODEL_INDEX, modelIndex);
        host.setModel(e.actor(), testhost::ModelImage().name("crate").hull(hull));
        return e;
    }
};

TEST_F(HullFixture, ReadsTheHullOfTheModel)
{
    newton.fakeSerialization = true;
    const auto blob = newtonrec::fakeBlob("hull bytes");
    testhost::ActorRecord& e = hullEntity(4, std::vector<uint8_t>(blob.begin(), blob.end()));
    NewtonCollision* shape = NewtonCollide_CreateForActor(g_world, e.actor());
    ASSERT_NE(shape, nullptr);
    NewtonReleaseCollision(g_world, shape);
    EXPECT_EQ(newton.payloads, std::vector<std::string>{"hull bytes"});
    EXPECT_EQ(host.callsOf({"Ent_GetModel"}), std::vector<std::string>{"Ent_GetModel(1)"});
    EXPECT_TRUE(newton.of("NewtonCreateBox").empty());
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(HullFixture, FallsBackToTheBoxWithoutAHull)
{
    // A model without a hull, and an entity whose model index asks for no model.
    for (int modelIndex : {4, 0, -2}) {
        newton.calls.clear();
        host.calls.clear();
        testhost::ActorRecord& e = hullEntity(modelIndex, {});
        NewtonCollision* shape = NewtonCollide_CreateForActor(g_world, e.actor());
        ASSERT_NE(shape, nullptr);
        NewtonReleaseCollision(g_world, shape);
        EXPECT_EQ(newton.names({"NewtonCreate"}), std::vector<std::string>{"NewtonCreateBox"});
        EXPECT_EQ(newton.of("NewtonCreateBox")[0].floats, (std::vector<float>{0.8128f, 1.8288f, 0.8128f}));
        EXPECT_EQ(host.callsOf({"Ent_GetModel"}).size(), modelIndex > 0 ? 1u : 0u);
    }
}

TEST_F(HullFixture, AnUnreadableHullGivesNullAndNoBox)
{
    testhost::ActorRecord& e = hullEntity(4, {1, 2, 3, 4});
    newton.fail.insert("NewtonCreateCollisionFromSerialization");
    EXPECT_EQ(NewtonCollide_CreateForActor(g_world, e.actor()), nullptr);
    EXPECT_EQ(host.lines, std::vector<std::string>{
                              "NewtonCollide_CreateHull: NewtonCreateCollisionFromSerialization failed\n"});
    EXPECT_TRUE(newton.of("NewtonCreateBox").empty());
}

// The module is not told how large a model image is. It refuses a hull that starts inside the
// header, has a negative length or one beyond COLLISION_MAX_HULL_LENGTH, or ends past INT_MAX, as
// a hull the library cannot read; within those limits it reads exactly hullLength bytes from
// hullOffset, and whether they lie inside the image is the host's affair (a hull there that runs
// past the image is read past it, so no case here does that). The host's images are exactly as
// long as their parts, so the sanitizers see any read beyond a hull that ends the image.
TEST_F(HullFixture, AHullOutsideTheModelIsNotRead)
{
    newton.fakeSerialization = true;
    const std::string failed = "NewtonCollide_CreateHull: NewtonCreateCollisionFromSerialization failed\n";
    struct Case {
        int offset;
        int length;
    };
    const int header = MODEL_MIN_SIZE, cap = COLLISION_MAX_HULL_LENGTH;
    for (Case c : {Case{100, 8}, Case{header - 1, 4}, Case{-4, 8}, Case{header, -1}, Case{header, INT_MIN},
                   Case{header, cap + 1}, Case{header, INT_MAX}, Case{INT_MAX - 2, 8}}) {
        newton.calls.clear();
        host.lines.clear();
        testhost::ActorRecord& e = hullEntity(4, {1, 2, 3, 4});
        HostModelHeader* model = host.setModel(e.actor(), testhost::ModelImage().hull({1, 2, 3, 4}));
        model->hullOffset = c.offset;
        model->hullLength = c.length;
        EXPECT_EQ(NewtonCollide_CreateForActor(g_world, e.actor()), nullptr) << c.offset << " " << c.length;
        EXPECT_EQ(host.lines, std::vector<std::string>{failed}) << c.offset << " " << c.length;
        EXPECT_TRUE(newton.names({"NewtonCreate"}).empty()) << c.offset << " " << c.length;
    }
    EXPECT_TRUE(newton.payloads.empty());
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(HullFixture, AHullIsReadToItsLengthAndNoFurther)
{
    newton.fakeSerialization = true;
    const auto blob = newtonrec::fakeBlob("hull");  // 8 bytes, the last of the image
    testhost::ActorRecord& e = hullEntity(4, std::vector<uint8_t>(blob.begin(), blob.end()));
    HostModelHeader* model = host.setModel(e.actor(), testhost::ModelImage().hull({blob.begin(), blob.end()}));
    ASSERT_EQ(model->hullOffset + model->hullLength, static_cast<int>(host.models[e.actor()].size()));

    // The whole hull, up to the image's last byte.
    NewtonCollision* shape = NewtonCollide_CreateForActor(g_world, e.actor());
    ASSERT_NE(shape, nullptr);
    NewtonReleaseCollision(g_world, shape);
    EXPECT_EQ(newton.payloads, std::vector<std::string>{"hull"});

    // A length one short: the last read would run past it, is reported and reads nothing.
    model->hullLength -= 1;
    newton.payloads.clear();
    shape = NewtonCollide_CreateForActor(g_world, e.actor());
    if (shape)
        NewtonReleaseCollision(g_world, shape);
    EXPECT_EQ(host.errors, std::vector<std::string>{"NewtonCollide_Deserialize: read buffer overflow"});
    EXPECT_EQ(newton.payloads, std::vector<std::string>{std::string(4, '\0')});

    // The longest length accepted reaches the library, which reads what it needs (the 4-byte
    // length, inside the image) and refuses the rest.
    host.lines.clear();
    host.errors.clear();
    newton.calls.clear();
    model->hullLength = COLLISION_MAX_HULL_LENGTH;
    std::memcpy(host.models[e.actor()].data() + model->hullOffset, "\xff\xff\xff\x7f", 4);
    EXPECT_EQ(NewtonCollide_CreateForActor(g_world, e.actor()), nullptr);
    EXPECT_EQ(newton.of("NewtonCreateCollisionFromSerialization").size(), 1u);
    EXPECT_EQ(host.lines,
              std::vector<std::string>{"NewtonCollide_CreateHull: NewtonCreateCollisionFromSerialization failed\n"});
}

// The layer's own serialisation: a convex hull written by the library reads back as the
// entity's shape.
TEST_F(HullFixture, ReadsAHullWrittenByTheLibrary)
{
    const float points[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    NewtonCollision* hull = NewtonCreateConvexHull(g_world, 8, &points[0][0], 12, 0, 0, nullptr);
    ASSERT_NE(hull, nullptr);
    std::vector<uint8_t> bytes;
    NewtonCollisionSerialize(
        g_world, hull,
        [](void* out, const void* buffer, int size) {
            auto* v = static_cast<std::vector<uint8_t>*>(out);
            v->insert(v->end(), static_cast<const uint8_t*>(buffer), static_cast<const uint8_t*>(buffer) + size);
        },
        &bytes);
    NewtonReleaseCollision(g_world, hull);
    ASSERT_FALSE(bytes.empty()) << "the library wrote the hull";

    testhost::ActorRecord& e = hullEntity(4, bytes);
    NewtonCollision* shape = NewtonCollide_CreateForActor(g_world, e.actor());
    ASSERT_NE(shape, nullptr) << host.console;
    NewtonReleaseCollision(g_world, shape);
    EXPECT_TRUE(host.errors.empty());
    EXPECT_TRUE(host.lines.empty());
}

}  // namespace
