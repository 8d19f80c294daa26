// Collision building: the table of InitializeEx, trees, the primitive list, reading shapes back
// and walking them, and the caller's data refused where it enters.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "byte_source.h"
#include "tool.h"
#include "tool_calls.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

toolcalls::Log& L()
{
    return toolcalls::Log::get();
}

// Collects what a serialise callback receives.
struct Sink {
    std::vector<unsigned char> bytes;
    int pieces = 0;

    static void write(void* handle, const void* buffer, int size)
    {
        Sink* sink = static_cast<Sink*>(handle);
        ++sink->pieces;
        const unsigned char* p = static_cast<const unsigned char*>(buffer);
        sink->bytes.insert(sink->bytes.end(), p, p + size);
    }
};

using physicstest::Source;

// The polygons a walk reports.
struct Polygon {
    std::vector<float> xyz;
    int faceId;
};

void collect(void* userData, int vertexCount, const float* vertices, int faceId)
{
    static_cast<std::vector<Polygon>*>(userData)->push_back(
        Polygon{std::vector<float>(vertices, vertices + 3 * vertexCount), faceId});
}

// Each test starts with a tool world and an empty log, and ends with no tool world.
class ToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        L().reset();
        ASSERT_EQ(InitializeEx(&table), 1);
        L().reset();
    }

    void TearDown() override
    {
        PhysicsEx_Shutdown();
        L().reset();
    }

    // Reads serialised bytes back as a shape (NULL when they are not one).
    NewtonCollision* read(const std::vector<unsigned char>& bytes)
    {
        Source source{bytes};
        return table.PhysicsEx_Deserialize(Source::read, &source);
    }

    std::vector<Polygon> walk(NewtonCollision* shape)
    {
        std::vector<Polygon> polygons;
        table.PhysicsEx_ForEachPolygon(shape, nullptr, collect, &polygons);
        return polygons;
    }

    PhysicsExExports table{};
};

// Every operation of the table, called with ordinary arguments; each result that it has is 0 or
// NULL when there is no tool world.
void expectEveryOperationInert(const PhysicsExExports& t)
{
    Sink sink;
    Source source{{1, 2, 3}};
    const float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float cube[24] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1};
    std::vector<Polygon> polygons;
    t.PhysicsEx_Shutdown();
    EXPECT_EQ(t.PhysicsEx_BeginTree(), 0);
    EXPECT_EQ(t.PhysicsEx_AddTreeFace(3, 12, triangle, 1), 0);
    EXPECT_EQ(t.PhysicsEx_EndTree(Sink::write, &sink), 0);
    EXPECT_EQ(t.PhysicsEx_ResetShapes(), 0);
    EXPECT_EQ(t.PhysicsEx_AddBox(0, 0, 0, 1, 1, 1), 0);
    EXPECT_EQ(t.PhysicsEx_AddSphere(0, 0, 0, 1), 0);
    EXPECT_EQ(t.PhysicsEx_AddCylinder(0, 0, 0, 1, 0, 0, 1, 2), 0);
    EXPECT_EQ(t.PhysicsEx_AddCapsule(0, 0, 0, 1, 0, 0, 1, 3), 0);
    EXPECT_EQ(t.PhysicsEx_AddConvexHull(8, cube), 0);
    EXPECT_EQ(t.PhysicsEx_SerializeShapes(Sink::write, &sink), 0);
    EXPECT_EQ(t.PhysicsEx_Deserialize(Source::read, &source), nullptr);
    int notAShape = 0;
    t.PhysicsEx_ReleaseCollision(reinterpret_cast<NewtonCollision*>(&notAShape));
    t.PhysicsEx_ForEachPolygon(reinterpret_cast<NewtonCollision*>(&notAShape), nullptr, collect, &polygons);
    EXPECT_TRUE(sink.bytes.empty());
    EXPECT_EQ(source.position, 0u);
    EXPECT_TRUE(polygons.empty());
}

// ---------------------------------------------------------------------------------------------
// InitializeEx and the table

TEST(ToolTable, InitializeExFillsTheTableInOrderAndMakesTheToolWorld)
{
    L().reset();
    unsigned char out[PHYSICS_EX_EXPORTS_SIZE + 4];
    std::memset(out, 0xAB, sizeof out);
    ASSERT_EQ(InitializeEx(reinterpret_cast<PhysicsExExports*>(out)), 1);
    EXPECT_EQ(out[PHYSICS_EX_EXPORTS_SIZE], 0xAB) << "60 bytes are written, no more";
    PhysicsExExports t;
    std::memcpy(&t, out, sizeof t);
    EXPECT_EQ(t.size, PHYSICS_EX_EXPORTS_SIZE);
    const void* slots[14];
    std::memcpy(slots, out + 4, sizeof slots);
    const void* expected[14] = {
        reinterpret_cast<const void*>(PhysicsEx_Shutdown), reinterpret_cast<const void*>(PhysicsEx_BeginTree),
        reinterpret_cast<const void*>(PhysicsEx_AddTreeFace), reinterpret_cast<const void*>(PhysicsEx_EndTree),
        reinterpret_cast<const void*>(PhysicsEx_ResetShapes), reinterpret_cast<const void*>(PhysicsEx_AddBox),
        reinterpret_cast<const void*>(PhysicsEx_AddSphere), reinterpret_cast<const void*>(PhysicsEx_AddCylinder),
        reinterpret_cast<const void*>(PhysicsEx_AddCapsule), reinterpret_cast<const void*>(PhysicsEx_AddConvexHull),
        reinterpret_cast<const void*>(PhysicsEx_SerializeShapes), reinterpret_cast<const void*>(PhysicsEx_Deserialize),
        reinterpret_cast<const void*>(PhysicsEx_ReleaseCollision),
        reinterpret_cast<const void*>(PhysicsEx_ForEachPolygon)};
    EXPECT_THAT(slots, ElementsAreArray(expected));

    EXPECT_THAT(L().names(), ElementsAre("NewtonCreate", "NewtonSetPlatformArchitecture", "NewtonSetSolverModel"));
    ASSERT_NE(g_toolWorld, nullptr);
    EXPECT_EQ(L().of("NewtonCreate")[0].result, g_toolWorld);
    EXPECT_EQ(L().of("NewtonSetPlatformArchitecture")[0].target, g_toolWorld);
    EXPECT_THAT(L().of("NewtonSetPlatformArchitecture")[0].ints, ElementsAre(0));
    EXPECT_EQ(L().of("NewtonSetSolverModel")[0].target, g_toolWorld);
    EXPECT_THAT(L().of("NewtonSetSolverModel")[0].ints, ElementsAre(0));
    PhysicsEx_Shutdown();
    L().reset();
}

TEST(ToolTable, NullOutputIsRefusedAndChangesNothing)
{
    L().reset();
    EXPECT_EQ(InitializeEx(nullptr), 0);
    EXPECT_TRUE(L().calls.empty());
    EXPECT_EQ(g_toolWorld, nullptr);
}

// Without a tool world (it could not be made, or it was shut down) the table still arrives and
// every operation does nothing.
TEST(ToolTable, WithoutAToolWorldEveryOperationIsInert)
{
    L().reset();
    L().fail.insert("NewtonCreate");
    PhysicsExExports t{};
    EXPECT_EQ(InitializeEx(&t), 0);
    EXPECT_EQ(t.size, PHYSICS_EX_EXPORTS_SIZE);
    ASSERT_NE(t.PhysicsEx_ForEachPolygon, nullptr);
    EXPECT_EQ(g_toolWorld, nullptr);
    L().reset();
    expectEveryOperationInert(t);
    EXPECT_TRUE(L().calls.empty());

    ASSERT_EQ(InitializeEx(&t), 1);
    EXPECT_EQ(t.PhysicsEx_AddBox(0, 0, 0, 1, 1, 1), 1);
    t.PhysicsEx_Shutdown();
    L().reset();
    expectEveryOperationInert(t);
    EXPECT_TRUE(L().calls.empty());
}

// A second InitializeEx keeps the tool world and starts a fresh tree and list; what they held
// is given back to the library.
TEST_F(ToolTest, InitializeExAgainReusesTheWorldAndReleasesWhatWasPending)
{
    NewtonWorld* world = g_toolWorld;
    ASSERT_EQ(table.PhysicsEx_BeginTree(), 1);
    ASSERT_EQ(table.PhysicsEx_AddSphere(0, 0, 0, 1), 1);
    const void* tree = L().of("NewtonCreateTreeCollision")[0].result;
    const void* sphere = L().of("NewtonCreateSphere")[0].result;
    L().reset();

    PhysicsExExports again{};
    ASSERT_EQ(InitializeEx(&again), 1);
    EXPECT_EQ(g_toolWorld, world);
    EXPECT_TRUE(L().of("NewtonCreate").empty());
    std::vector<const void*> released;
    for (const toolcalls::Call& c : L().of("NewtonReleaseCollision"))
        released.push_back(c.target);
    EXPECT_THAT(released, ::testing::UnorderedElementsAre(tree, sphere));
    EXPECT_EQ(g_toolTree, nullptr);
    EXPECT_EQ(g_toolShapeCount, 0);
    Sink sink;
    EXPECT_EQ(table.PhysicsEx_EndTree(Sink::write, &sink), 0);
    EXPECT_EQ(table.PhysicsEx_SerializeShapes(Sink::write, &sink), 0);
    EXPECT_TRUE(sink.bytes.empty());
}

// Shut-down releases the pending tree and the listed primitives before the world goes; a new
// InitializeEx makes a new world.
TEST_F(ToolTest, ShutdownReleasesThePendingTreeAndPrimitivesBeforeTheWorld)
{
    ASSERT_EQ(table.PhysicsEx_BeginTree(), 1);
    ASSERT_EQ(table.PhysicsEx_AddBox(0, 0, 0, 1, 1, 1), 1);
    ASSERT_EQ(table.PhysicsEx_AddSphere(0, 0, 0, 1), 1);
    NewtonWorld* world = g_toolWorld;
    const void* tree = L().of("NewtonCreateTreeCollision")[0].result;
    const void* box = L().of("NewtonCreateBox")[0].result;
    const void* sphere = L().of("NewtonCreateSphere")[0].result;
    L().reset();

    table.PhysicsEx_Shutdown();
    EXPECT_THAT(L().names(), ElementsAre("NewtonReleaseCollision", "NewtonReleaseCollision",
                                         "NewtonReleaseCollision", "NewtonDestroy"));
    EXPECT_EQ(L().calls[0].target, tree);
    EXPECT_EQ(L().calls[1].target, box);
    EXPECT_EQ(L().calls[2].target, sphere);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(L().calls[i].pointers[0], world);
    EXPECT_EQ(L().calls[3].target, world);
    EXPECT_EQ(g_toolWorld, nullptr);
    EXPECT_EQ(g_toolTree, nullptr);
    for (NewtonCollision* entry : g_toolShapes)
        EXPECT_EQ(entry, nullptr);

    L().reset();
    ASSERT_EQ(InitializeEx(&table), 1);
    EXPECT_EQ(L().of("NewtonCreate").size(), 1u);
}

// The shared library hands the table out through its exported entry point.
TEST(ToolTable, TheSharedLibraryExportsInitializeEx)
{
    void* library = dlopen(PHYSICS_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using InitializeExFn = int (*)(PhysicsExExports*);
    auto initializeEx = reinterpret_cast<InitializeExFn>(dlsym(library, "InitializeEx"));
    ASSERT_NE(initializeEx, nullptr);
    PhysicsExExports t{};
    EXPECT_EQ(initializeEx(&t), 1);
    EXPECT_EQ(t.size, PHYSICS_EX_EXPORTS_SIZE);
    EXPECT_EQ(t.PhysicsEx_AddSphere(0, 0, 0, 1), 1);
    Sink sink;
    EXPECT_EQ(t.PhysicsEx_SerializeShapes(Sink::write, &sink), 1);
    EXPECT_FALSE(sink.bytes.empty());
    t.PhysicsEx_Shutdown();
    EXPECT_EQ(t.PhysicsEx_AddSphere(0, 0, 0, 1), 0);
    dlclose(library);
}

// ---------------------------------------------------------------------------------------------
// Trees

// A tree of two faces, written, read back and walked: the faces come back with their
// attributes; the library got each face in its own argument order.
TEST_F(ToolTest, TreeIsBuiltWrittenAndReadBack)
{
    // Corners four floats apart (a fourth float the tree must skip).
    const float quadA[12] = {0, 0, 0, 9, 2, 0, 0, 9, 0, 0, 2, 9};
    const float quadB[12] = {0, 0, 0, 9, 0, 0, -2, 9, 2, 0, 0, 9};
    ASSERT_EQ(table.PhysicsEx_BeginTree(), 1);
    const void* tree = L().of("NewtonCreateTreeCollision")[0].result;
    ASSERT_NE(tree, nullptr);
    EXPECT_THAT(L().of("NewtonCreateTreeCollision")[0].ints, ElementsAre(0));
    EXPECT_EQ(L().of("NewtonTreeCollisionBeginBuild")[0].target, tree);
    EXPECT_EQ(table.PhysicsEx_AddTreeFace(3, 16, quadA, 7), 1);
    EXPECT_EQ(table.PhysicsEx_AddTreeFace(3, 16, quadB, 8), 1);
    const auto faces = L().of("NewtonTreeCollisionAddFace");
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[0].target, tree);
    EXPECT_THAT(faces[0].ints, ElementsAre(3, 16, 7));
    EXPECT_EQ(faces[0].pointers[0], quadA);
    L().reset();

    Sink sink;
    ASSERT_EQ(table.PhysicsEx_EndTree(Sink::write, &sink), 1);
    EXPECT_THAT(L().names(), ElementsAre("NewtonTreeCollisionEndBuild", "NewtonCollisionSerialize",
                                         "NewtonReleaseCollision"));
    EXPECT_THAT(L().calls[0].ints, ElementsAre(1));
    EXPECT_EQ(L().calls[1].target, tree);
    EXPECT_EQ(L().calls[1].pointers[0], g_toolWorld);
    EXPECT_EQ(L().calls[2].target, tree);
    EXPECT_EQ(g_toolTree, nullptr);
    EXPECT_FALSE(sink.bytes.empty());

    NewtonCollision* shape = read(sink.bytes);
    ASSERT_NE(shape, nullptr);
    std::vector<Polygon> polygons = walk(shape);
    ASSERT_EQ(polygons.size(), 2u);
    std::vector<int> ids{polygons[0].faceId, polygons[1].faceId};
    EXPECT_THAT(ids, ::testing::UnorderedElementsAre(7, 8));
    for (const Polygon& p : polygons) {
        ASSERT_EQ(p.xyz.size(), 9u);
        for (size_t i = 1; i < 9; i += 3)
            EXPECT_EQ(p.xyz[i], 0.0f) << "every corner lies in y = 0; the fourth floats were skipped";
    }
    table.PhysicsEx_ReleaseCollision(shape);
}

TEST_F(ToolTest, EndTreeWithoutATreeWritesNothing)
{
    Sink sink;
    EXPECT_EQ(table.PhysicsEx_EndTree(Sink::write, &sink), 0);
    EXPECT_EQ(sink.pieces, 0);
    const float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(table.PhysicsEx_AddTreeFace(3, 12, triangle, 1), 0);
    EXPECT_TRUE(L().calls.empty());
}

// A tree whose end has no callback to write to stays pending; it is written by the next end.
TEST_F(ToolTest, EndTreeWithoutACallbackKeepsTheTree)
{
    const float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_EQ(table.PhysicsEx_BeginTree(), 1);
    ASSERT_EQ(table.PhysicsEx_AddTreeFace(3, 12, triangle, 1), 1);
    L().reset();
    EXPECT_EQ(table.PhysicsEx_EndTree(nullptr, nullptr), 0);
    EXPECT_TRUE(L().calls.empty());
    EXPECT_NE(g_toolTree, nullptr);
    Sink sink;
    EXPECT_EQ(table.PhysicsEx_EndTree(Sink::write, &sink), 1);
    EXPECT_FALSE(sink.bytes.empty());
}

// Nothing reached the caller: the end reports that the tree was not written, and the tree is
// released all the same.
TEST_F(ToolTest, TreeTheLibraryDoesNotWriteIsReportedUnwritten)
{
    const float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_EQ(table.PhysicsEx_BeginTree(), 1);
    ASSERT_EQ(table.PhysicsEx_AddTreeFace(3, 12, triangle, 1), 1);
    L().fail.insert("NewtonCollisionSerialize");
    Sink sink;
    EXPECT_EQ(table.PhysicsEx_EndTree(Sink::write, &sink), 0);
    EXPECT_EQ(L().of("NewtonReleaseCollision").size(), 1u);
    EXPECT_EQ(g_toolTree, nullptr);
}

TEST_F(ToolTest, TreeThatCannotBeMadeIsNotBegun)
{
    L().fail.insert("NewtonCreateTreeCollision");
    EXPECT_EQ(table.PhysicsEx_BeginTree(), 0);
    EXPECT_TRUE(L().of("NewtonTreeCollisionBeginBuild").empty());
    EXPECT_EQ(g_toolTree, nullptr);
}

// A tree begun twice starts over: the first tree is released, not lost.
TEST_F(ToolTest, TreeBegunAgainReleasesTheFirst)
{
    ASSERT_EQ(table.PhysicsEx_BeginTree(), 1);
    const void* first = g_toolTree;
    ASSERT_EQ(table.PhysicsEx_BeginTree(), 1);
    ASSERT_EQ(L().of("NewtonReleaseCollision").size(), 1u);
    EXPECT_EQ(L().of("NewtonReleaseCollision")[0].target, first);
}

// The caller's polygon is checked before the library sees it.
TEST_F(ToolTest, MalformedFacesAreRefused)
{
    ASSERT_EQ(table.PhysicsEx_BeginTree(), 1);
    L().reset();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    alignas(4) float good[12] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
    const float withNan[9] = {0, 0, 0, 1, nan, 0, 0, 0, 1};
    const float withInf[9] = {0, 0, 0, 1, 0, 0, 0, 0, inf};
    const float* misaligned = reinterpret_cast<const float*>(reinterpret_cast<const char*>(good) + 1);
    struct Case {
        const char* what;
        int count, stride;
        const float* vertices;
    } cases[] = {
        {"two corners", 2, 12, good},
        {"no corners", 0, 12, good},
        {"negative count", -3, 12, good},
        {"no vertices", 3, 12, nullptr},
        {"stride shorter than a corner", 3, 8, good},
        {"negative stride", 3, -12, good},
        {"stride of part of a float", 3, 14, good},
        {"vertices not on a float boundary", 3, 12, misaligned},
        {"a corner not a number", 3, 12, withNan},
        {"an infinite corner", 3, 12, withInf},
        {"more bytes than memory holds", 0x7FFFFFFF, 12, good},
        {"a stride beyond memory", 3, 0x7FFFFFF0, good},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.PhysicsEx_AddTreeFace(c.count, c.stride, c.vertices, 1), 0) << c.what;
    EXPECT_TRUE(L().calls.empty());
    EXPECT_EQ(table.PhysicsEx_AddTreeFace(4, 12, good, 1), 1);
}

// ---------------------------------------------------------------------------------------------
// The primitive list

TEST_F(ToolTest, ListHoldsThirtyTwoPrimitives)
{
    for (int i = 0; i < PHYSICS_EX_MAX_SHAPES; ++i)
        ASSERT_EQ(table.PhysicsEx_AddSphere(static_cast<float>(i), 0, 0, 0.5f), 1) << i;
    L().reset();
    const float cube[24] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1};
    EXPECT_EQ(table.PhysicsEx_AddSphere(0, 0, 0, 1), 0);
    EXPECT_EQ(table.PhysicsEx_AddBox(0, 0, 0, 1, 1, 1), 0);
    EXPECT_EQ(table.PhysicsEx_AddCylinder(0, 0, 0, 1, 0, 0, 1, 2), 0);
    EXPECT_EQ(table.PhysicsEx_AddCapsule(0, 0, 0, 1, 0, 0, 1, 3), 0);
    EXPECT_EQ(table.PhysicsEx_AddConvexHull(8, cube), 0);
    EXPECT_TRUE(L().calls.empty());
    EXPECT_EQ(g_toolShapeCount, PHYSICS_EX_MAX_SHAPES);

    Sink sink;
    ASSERT_EQ(table.PhysicsEx_SerializeShapes(Sink::write, &sink), 1);
    ASSERT_EQ(L().of("NewtonCreateCompoundCollision").size(), 1u);
    EXPECT_EQ(L().of("NewtonCreateCompoundCollision")[0].ints[0], PHYSICS_EX_MAX_SHAPES);
}

// Each primitive's sizes and offset, with shape id 0.
TEST_F(ToolTest, BoxAndSphereArePlacedByTheirCentres)
{
    ASSERT_EQ(table.PhysicsEx_AddBox(-1, 0, -1, 1, 2, 1), 1);
    ASSERT_EQ(table.PhysicsEx_AddSphere(1.5f, -2, 3, 0.25f), 1);
    const toolcalls::Call box = L().of("NewtonCreateBox")[0];
    EXPECT_EQ(box.target, g_toolWorld);
    EXPECT_THAT(box.floats, ElementsAre(2.0f, 2.0f, 2.0f));
    EXPECT_THAT(box.ints, ElementsAre(0));
    ASSERT_TRUE(box.hasMatrix);
    EXPECT_THAT(box.matrix, ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1));
    const toolcalls::Call sphere = L().of("NewtonCreateSphere")[0];
    EXPECT_THAT(sphere.floats, ElementsAre(0.25f, 0.25f, 0.25f));
    EXPECT_THAT(sphere.ints, ElementsAre(0));
    EXPECT_THAT(sphere.matrix, ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1.5f, -2, 3, 1));
    EXPECT_EQ(g_toolShapeCount, 2);
    EXPECT_EQ(g_toolShapes[0], box.result);
    EXPECT_EQ(g_toolShapes[1], sphere.result);
}

TEST_F(ToolTest, ConvexHullGetsItsPointsAsGiven)
{
    const float cube[24] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 1, 1};
    ASSERT_EQ(table.PhysicsEx_AddConvexHull(8, cube), 1);
    const toolcalls::Call hull = L().of("NewtonCreateConvexHull")[0];
    EXPECT_THAT(hull.ints, ElementsAre(8, 12, 0));
    EXPECT_THAT(hull.floats, ElementsAre(0.01f));
    EXPECT_EQ(hull.pointers[0], cube);
    EXPECT_THAT(hull.matrix, ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    EXPECT_NE(g_toolShapes[0], nullptr);
}

// Points the module cannot read safely are refused and take no entry; points the library
// refuses (too few to span a volume) take an entry as NULL.
TEST_F(ToolTest, ConvexHullPointsAreCheckedWhereTheyEnter)
{
    alignas(4) float points[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float* misaligned = reinterpret_cast<const float*>(reinterpret_cast<const char*>(points) + 2);
    EXPECT_EQ(table.PhysicsEx_AddConvexHull(-1, points), 0);
    EXPECT_EQ(table.PhysicsEx_AddConvexHull(4, nullptr), 0);
    EXPECT_EQ(table.PhysicsEx_AddConvexHull(4, misaligned), 0);
    EXPECT_EQ(table.PhysicsEx_AddConvexHull(0x7FFFFFFF, points), 0);
    EXPECT_TRUE(L().calls.empty());
    EXPECT_EQ(g_toolShapeCount, 0);

    EXPECT_EQ(table.PhysicsEx_AddConvexHull(3, points), 1);
    EXPECT_EQ(g_toolShapeCount, 1);
    EXPECT_EQ(g_toolShapes[0], nullptr);
}

// The axis frame of cylinders and capsules: rows d (the axis at unit length), d x r and
// d x (d x r), then the centre.
TEST(ToolAxisFrame, RowsFollowTheAxis)
{
    struct Case {
        float axis[3];
        float rows[9];
    } cases[] = {
        {{1, 0, 0}, {1, 0, 0, 0, -1, 0, 0, 0, -1}},
        {{0, 0, 1}, {0, 0, 1, -1, 0, 0, 0, -1, 0}},
        {{0, 1, 0}, {0, 1, 0, 1, 0, 0, 0, 0, -1}},
        {{3, 4, 0}, {0.6f, 0.8f, 0, 0.8f, -0.6f, 0, 0, 0, -1}},
        // Only the direction counts.
        {{2, 0, 0}, {1, 0, 0, 0, -1, 0, 0, 0, -1}},
        {{0, 0, 3}, {0, 0, 1, -1, 0, 0, 0, -1, 0}},
        {{0, 0, 0.5f}, {0, 0, 1, -1, 0, 0, 0, -1, 0}},
        {{1e-25f, 0, 0}, {1, 0, 0, 0, -1, 0, 0, 0, -1}},
        {{0, 0, 3e18f}, {0, 0, 1, -1, 0, 0, 0, -1, 0}},
        {{1e30f, 0, 0}, {1, 0, 0, 0, -1, 0, 0, 0, -1}},
        {{1e-45f, 0, 0}, {1, 0, 0, 0, -1, 0, 0, 0, -1}},
        // Pointing down z: parallel to (0, 0, 1), the frame uses (0, 1, 0).
        {{0, 0, -1}, {0, 0, -1, 1, 0, 0, 0, -1, 0}},
    };
    const float centre[3] = {1, 2, 3};
    for (const Case& c : cases) {
        float m[16];
        ASSERT_TRUE(Tool_AxisFrame(centre, c.axis, m));
        const float expected[16] = {c.rows[0], c.rows[1], c.rows[2], 0, c.rows[3], c.rows[4], c.rows[5], 0,
                                    c.rows[6], c.rows[7], c.rows[8], 0, 1,         2,         3,         1};
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(m[i], expected[i], 1e-6f) << "axis " << c.axis[0] << " " << c.axis[1] << " " << c.axis[2]
                                                  << ", element " << i;
    }
}

// Any axis not of no length gives unit rows 1 and 2 at right angles to it and to each other.
TEST(ToolAxisFrame, RowsAreAtRightAnglesForEveryDirection)
{
    const float centre[3] = {0, 0, 0};
    for (float z = -1.0f; z <= 1.0f; z += 0.0005f) {
        const float rest = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
        const float axis[3] = {rest * 0.6f, rest * 0.8f, z};
        float m[16];
        ASSERT_TRUE(Tool_AxisFrame(centre, axis, m));
        const float* c = m + 4;
        const float* e = m + 8;
        EXPECT_NEAR(c[0] * c[0] + c[1] * c[1] + c[2] * c[2], 1.0f, 1e-4f) << z;
        EXPECT_NEAR(e[0] * e[0] + e[1] * e[1] + e[2] * e[2], 1.0f, 1e-4f) << z;
        EXPECT_NEAR(c[0] * axis[0] + c[1] * axis[1] + c[2] * axis[2], 0.0f, 1e-4f) << z;
        EXPECT_NEAR(e[0] * axis[0] + e[1] * axis[1] + e[2] * axis[2], 0.0f, 1e-4f) << z;
        EXPECT_NEAR(c[0] * e[0] + c[1] * e[1] + c[2] * e[2], 0.0f, 1e-4f) << z;
    }
}

// Whatever its length and direction, the axis gives a right-handed rotation whose first row is
// the axis' direction.
TEST(ToolAxisFrame, EveryFrameIsARightHandedRotationAlongTheAxis)
{
    const float centre[3] = {0, 0, 0};
    const float axes[][3] = {{0, 0, 3},    {0, 0, 0.5f},     {2, 0, 0},      {0, -7, 0},   {1, 1, 1},
                             {-2, 0.5f, 9}, {0.01f, 0, -40}, {5e-20f, 5e-20f, 0}, {3e30f, -3e30f, 1e30f}};
    for (const auto& a : axes) {
        SCOPED_TRACE(testing::Message() << "axis " << a[0] << " " << a[1] << " " << a[2]);
        float m[16];
        ASSERT_TRUE(Tool_AxisFrame(centre, a, m));
        const double length = std::sqrt(double(a[0]) * a[0] + double(a[1]) * a[1] + double(a[2]) * a[2]);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(m[k], a[k] / length, 1e-6);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(m[4 * i] * m[4 * j] + m[4 * i + 1] * m[4 * j + 1] + m[4 * i + 2] * m[4 * j + 2],
                            i == j ? 1.0f : 0.0f, 1e-6f);
        const float det = m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
                          m[2] * (m[4] * m[9] - m[5] * m[8]);
        EXPECT_NEAR(det, 1.0f, 1e-6f);
    }
}

TEST_F(ToolTest, CylinderAndCapsuleLieAlongTheirAxes)
{
    ASSERT_EQ(table.PhysicsEx_AddCylinder(1, 2, 3, 1, 0, 0, 0.5f, 2), 1);
    ASSERT_EQ(table.PhysicsEx_AddCapsule(-1, 0, 4, 0, 0, 1, 0.25f, 1.5f), 1);
    const toolcalls::Call cylinder = L().of("NewtonCreateCylinder")[0];
    EXPECT_EQ(cylinder.target, g_toolWorld);
    EXPECT_THAT(cylinder.floats, ElementsAre(0.5f, 2.0f));
    EXPECT_THAT(cylinder.ints, ElementsAre(0));
    EXPECT_THAT(cylinder.matrix, ElementsAre(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 1, 2, 3, 1));
    const toolcalls::Call capsule = L().of("NewtonCreateCapsule")[0];
    EXPECT_THAT(capsule.floats, ElementsAre(0.25f, 1.5f));
    EXPECT_THAT(capsule.ints, ElementsAre(0));
    EXPECT_THAT(capsule.matrix, ElementsAre(0, 0, 1, 0, -1, 0, 0, 0, 0, -1, 0, 0, -1, 0, 4, 1));
    EXPECT_EQ(g_toolShapeCount, 2);
}

// A cylinder or capsule written and read back lies along its axis, whatever the axis' length,
// with the height along the axis, the radius around it and every face wound outwards.
TEST_F(ToolTest, AxisShapesLieAlongTheirAxisWithTheirFacesOutwards)
{
    struct Case {
        const char* what;
        bool capsule;
        float axis[3];
    };
    const Case cases[] = {
        {"cylinder up z, long axis", false, {0, 0, 3}},   {"cylinder up z, short axis", false, {0, 0, 0.5f}},
        {"cylinder along x", false, {2, 0, 0}},          {"cylinder down z", false, {0, 0, -1}},
        {"cylinder aslant", false, {0.3f, -0.2f, 0.9f}}, {"capsule up z, long axis", true, {0, 0, 3}},
        {"capsule up z, short axis", true, {0, 0, 0.5f}}, {"capsule aslant", true, {-1, 2, 2}},
    };
    const float centre[3] = {1, -2, 0.5f}, radius = 0.5f, height = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(table.PhysicsEx_ResetShapes(), 1);
        auto add = c.capsule ? table.PhysicsEx_AddCapsule : table.PhysicsEx_AddCylinder;
        ASSERT_EQ(add(centre[0], centre[1], centre[2], c.axis[0], c.axis[1], c.axis[2], radius, height), 1);
        Sink sink;
        ASSERT_EQ(table.PhysicsEx_SerializeShapes(Sink::write, &sink), 1);
        NewtonCollision* shape = read(sink.bytes);
        ASSERT_NE(shape, nullptr);
        const float length = std::sqrt(c.axis[0] * c.axis[0] + c.axis[1] * c.axis[1] + c.axis[2] * c.axis[2]);
        const float d[3] = {c.axis[0] / length, c.axis[1] / length, c.axis[2] / length};
        float lo = 1e9f, hi = -1e9f, widest = 0;
        const std::vector<Polygon> polygons = walk(shape);
        ASSERT_FALSE(polygons.empty());
        for (const Polygon& p : polygons) {
            const size_t n = p.xyz.size() / 3;
            float mid[3] = {0, 0, 0};
            for (size_t v = 0; v < n; ++v) {
                float r[3];
                for (int k = 0; k < 3; ++k) {
                    r[k] = p.xyz[3 * v + k] - centre[k];
                    mid[k] += r[k] / static_cast<float>(n);
                }
                const float along = r[0] * d[0] + r[1] * d[1] + r[2] * d[2];
                const float off[3] = {r[0] - along * d[0], r[1] - along * d[1], r[2] - along * d[2]};
                lo = std::fmin(lo, along);
                hi = std::fmax(hi, along);
                widest = std::fmax(widest, std::sqrt(off[0] * off[0] + off[1] * off[1] + off[2] * off[2]));
            }
            // The face's normal by its winding points away from the shape's centre.
            const float* v0 = &p.xyz[0];
            const float* v1 = &p.xyz[3];
            const float* v2 = &p.xyz[6];
            const float a[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
            const float b[3] = {v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
            const float normal[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
            EXPECT_GT(normal[0] * mid[0] + normal[1] * mid[1] + normal[2] * mid[2], 0.0f);
        }
        EXPECT_NEAR(lo, -height / 2, 0.02f);
        EXPECT_NEAR(hi, height / 2, 0.02f);
        EXPECT_NEAR(widest, radius, 0.02f);
        table.PhysicsEx_ReleaseCollision(shape);
    }
}

// An axis of no length, or one that is not finite, gives no frame: the primitive is refused and
// takes no entry.
TEST_F(ToolTest, AxisWithoutADirectionIsRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float axes[][3] = {{0, 0, 0}, {-0.0f, 0, 0}, {nan, 0, 0}, {0, inf, 0}, {0, 0, -inf}};
    for (const auto& a : axes) {
        EXPECT_EQ(table.PhysicsEx_AddCylinder(0, 0, 0, a[0], a[1], a[2], 1, 2), 0);
        EXPECT_EQ(table.PhysicsEx_AddCapsule(0, 0, 0, a[0], a[1], a[2], 1, 3), 0);
    }
    EXPECT_TRUE(L().calls.empty());
    EXPECT_EQ(g_toolShapeCount, 0);
}

// A primitive the library refuses still takes its entry, as NULL.
TEST_F(ToolTest, RefusedPrimitiveTakesAnEntry)
{
    L().fail.insert("NewtonCreateBox");
    EXPECT_EQ(table.PhysicsEx_AddBox(0, 0, 0, 1, 1, 1), 1);
    EXPECT_EQ(table.PhysicsEx_AddSphere(0, 0, 0, 1), 1);
    EXPECT_EQ(g_toolShapeCount, 2);
    EXPECT_EQ(g_toolShapes[0], nullptr);
    EXPECT_NE(g_toolShapes[1], nullptr);
}

// ---------------------------------------------------------------------------------------------
// Writing the list

// One primitive is written as itself, not as a compound of one; the entry is released and the
// count kept.
TEST_F(ToolTest, OnePrimitiveIsWrittenAsItself)
{
    ASSERT_EQ(table.PhysicsEx_AddBox(-1, 0, -1, 1, 2, 1), 1);
    const void* box = g_toolShapes[0];
    L().reset();
    Sink sink;
    ASSERT_EQ(table.PhysicsEx_SerializeShapes(Sink::write, &sink), 1);
    EXPECT_THAT(L().names(), ElementsAre("NewtonCollisionSerialize", "NewtonReleaseCollision"));
    EXPECT_EQ(L().calls[0].target, box);
    EXPECT_EQ(L().calls[1].target, box);
    EXPECT_EQ(g_toolShapes[0], nullptr);
    EXPECT_EQ(g_toolShapeCount, 1);

    // The bytes are the box: 2 x 2 x 2 about (0, 1, 0).
    NewtonCollision* shape = read(sink.bytes);
    ASSERT_NE(shape, nullptr);
    const std::vector<Polygon> polygons = walk(shape);
    EXPECT_FALSE(polygons.empty());
    for (const Polygon& p : polygons)
        for (size_t i = 0; i < p.xyz.size(); i += 3) {
            EXPECT_NEAR(std::fabs(p.xyz[i]), 1.0f, 1e-4f);
            EXPECT_NEAR(std::fabs(p.xyz[i + 1] - 1.0f), 1.0f, 1e-4f);
            EXPECT_NEAR(std::fabs(p.xyz[i + 2]), 1.0f, 1e-4f);
        }
    table.PhysicsEx_ReleaseCollision(shape);
}

// Several primitives become one compound; the compound and every entry are released after the
// write, and the bytes read back hold every part.
TEST_F(ToolTest, SeveralPrimitivesAreWrittenAsACompound)
{
    ASSERT_EQ(table.PhysicsEx_AddBox(-1, -1, -1, 1, 1, 1), 1);
    ASSERT_EQ(table.PhysicsEx_AddCylinder(3, 0, 0, 0, 0, 1, 0.5f, 2), 1);
    ASSERT_EQ(table.PhysicsEx_AddCapsule(0, 3, 0, 1, 0, 0, 0.5f, 2), 1);
    const std::vector<const void*> entries(g_toolShapes, g_toolShapes + 3);
    L().reset();
    Sink sink;
    ASSERT_EQ(table.PhysicsEx_SerializeShapes(Sink::write, &sink), 1);
    ASSERT_EQ(L().names().front(), "NewtonCreateCompoundCollision");
    const toolcalls::Call compound = L().of("NewtonCreateCompoundCollision")[0];
    EXPECT_THAT(compound.ints, ElementsAre(3, 0));
    EXPECT_EQ(compound.pointers, entries);
    EXPECT_EQ(L().of("NewtonCollisionSerialize")[0].target, compound.result);
    std::vector<const void*> released;
    for (const toolcalls::Call& c : L().of("NewtonReleaseCollision"))
        released.push_back(c.target);
    EXPECT_THAT(released, ElementsAre(compound.result, entries[0], entries[1], entries[2]));
    EXPECT_EQ(g_toolShapeCount, 3);

    NewtonCollision* shape = read(sink.bytes);
    ASSERT_NE(shape, nullptr);
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (const Polygon& p : walk(shape))
        for (size_t i = 0; i < p.xyz.size(); ++i) {
            lo[i % 3] = std::fmin(lo[i % 3], p.xyz[i]);
            hi[i % 3] = std::fmax(hi[i % 3], p.xyz[i]);
        }
    // Box -1..1, the cylinder about (3, 0, 0) along z, the capsule about (0, 3, 0) along x.
    EXPECT_NEAR(lo[0], -1.0f, 1e-3f);
    EXPECT_NEAR(hi[0], 3.5f, 1e-2f);
    EXPECT_NEAR(hi[1], 3.5f, 1e-2f);
    EXPECT_NEAR(lo[2], -1.0f, 1e-3f);
    EXPECT_NEAR(hi[2], 1.0f, 1e-3f);
    table.PhysicsEx_ReleaseCollision(shape);
}

// The list is written once; the next shape starts with a reset. Writing again without one
// finds only holes and writes nothing.
TEST_F(ToolTest, WrittenListNeedsAResetBeforeTheNextShape)
{
    ASSERT_EQ(table.PhysicsEx_AddSphere(0, 0, 0, 1), 1);
    Sink first;
    ASSERT_EQ(table.PhysicsEx_SerializeShapes(Sink::write, &first), 1);
    L().reset();
    Sink again;
    EXPECT_EQ(table.PhysicsEx_SerializeShapes(Sink::write, &again), 0);
    EXPECT_TRUE(again.bytes.empty());
    EXPECT_TRUE(L().calls.empty());

    EXPECT_EQ(table.PhysicsEx_ResetShapes(), 1);
    EXPECT_EQ(g_toolShapeCount, 0);
    EXPECT_EQ(table.PhysicsEx_SerializeShapes(Sink::write, &again), 0) << "an empty list writes nothing";
    ASSERT_EQ(table.PhysicsEx_AddSphere(0, 0, 0, 2), 1);
    EXPECT_EQ(table.PhysicsEx_SerializeShapes(Sink::write, &again), 1);
    EXPECT_FALSE(again.bytes.empty());
}

// A reset gives back entries that were never written.
TEST_F(ToolTest, ResetReleasesEntriesNotWritten)
{
    ASSERT_EQ(table.PhysicsEx_AddSphere(0, 0, 0, 1), 1);
    ASSERT_EQ(table.PhysicsEx_AddBox(0, 0, 0, 1, 1, 1), 1);
    const std::vector<const void*> entries(g_toolShapes, g_toolShapes + 2);
    L().reset();
    EXPECT_EQ(table.PhysicsEx_ResetShapes(), 1);
    std::vector<const void*> released;
    for (const toolcalls::Call& c : L().of("NewtonReleaseCollision"))
        released.push_back(c.target);
    EXPECT_EQ(released, entries);
    for (NewtonCollision* entry : g_toolShapes)
        EXPECT_EQ(entry, nullptr);
}

// A list with a refused primitive is never handed to the library as a compound, and is not
// written without it.
TEST_F(ToolTest, ListWithAHoleIsNotWritten)
{
    ASSERT_EQ(table.PhysicsEx_AddSphere(0, 0, 0, 1), 1);
    L().fail.insert("NewtonCreateBox");
    ASSERT_EQ(table.PhysicsEx_AddBox(0, 0, 0, 1, 1, 1), 1);
    L().reset();
    Sink sink;
    EXPECT_EQ(table.PhysicsEx_SerializeShapes(Sink::write, &sink), 0);
    EXPECT_TRUE(L().calls.empty());
    EXPECT_TRUE(sink.bytes.empty());
    EXPECT_NE(g_toolShapes[0], nullptr) << "the list is left as it was";

    // One refused primitive alone is a hole too.
    ASSERT_EQ(table.PhysicsEx_ResetShapes(), 1);
    L().fail.insert("NewtonCreateBox");
    ASSERT_EQ(table.PhysicsEx_AddBox(0, 0, 0, 1, 1, 1), 1);
    L().reset();
    EXPECT_EQ(table.PhysicsEx_SerializeShapes(Sink::write, &sink), 0);
    EXPECT_TRUE(L().calls.empty());
}

// A compound that cannot be made, a write that reaches the caller with nothing, or no callback:
// nothing is reported written and the list stays as it was, for another try.
TEST_F(ToolTest, FailedWriteLeavesTheList)
{
    ASSERT_EQ(table.PhysicsEx_AddSphere(0, 0, 0, 1), 1);
    ASSERT_EQ(table.PhysicsEx_AddSphere(2, 0, 0, 1), 1);
    const std::vector<const void*> entries(g_toolShapes, g_toolShapes + 2);
    Sink sink;

    L().fail = {"NewtonCreateCompoundCollision"};
    EXPECT_EQ(table.PhysicsEx_SerializeShapes(Sink::write, &sink), 0);
    EXPECT_TRUE(L().of("NewtonCollisionSerialize").empty());
    EXPECT_TRUE(L().of("NewtonReleaseCollision").empty());

    L().reset();
    L().fail = {"NewtonCollisionSerialize"};
    EXPECT_EQ(table.PhysicsEx_SerializeShapes(Sink::write, &sink), 0);
    ASSERT_EQ(L().of("NewtonReleaseCollision").size(), 1u) << "only the compound goes";
    EXPECT_EQ(L().of("NewtonReleaseCollision")[0].target, L().of("NewtonCreateCompoundCollision")[0].result);

    L().reset();
    EXPECT_EQ(table.PhysicsEx_SerializeShapes(nullptr, nullptr), 0);
    EXPECT_TRUE(L().calls.empty());

    EXPECT_EQ(std::vector<const void*>(g_toolShapes, g_toolShapes + 2), entries);
    EXPECT_TRUE(sink.bytes.empty());
    EXPECT_EQ(table.PhysicsEx_SerializeShapes(Sink::write, &sink), 1);
    EXPECT_FALSE(sink.bytes.empty());
}

// ---------------------------------------------------------------------------------------------
// Reading and walking

TEST_F(ToolTest, BytesThatAreNotAShapeReadAsNull)
{
    EXPECT_EQ(read({}), nullptr);
    EXPECT_EQ(read(std::vector<unsigned char>(64, 0x5A)), nullptr);
    Source source{{1, 2, 3}};
    EXPECT_EQ(table.PhysicsEx_Deserialize(nullptr, &source), nullptr);
    EXPECT_EQ(source.position, 0u);

    // A valid shape cut short.
    ASSERT_EQ(table.PhysicsEx_AddSphere(0, 0, 0, 1), 1);
    Sink sink;
    ASSERT_EQ(table.PhysicsEx_SerializeShapes(Sink::write, &sink), 1);
    std::vector<unsigned char> cut(sink.bytes.begin(), sink.bytes.end() - 1);
    EXPECT_EQ(read(cut), nullptr);
}

// The walk reports each polygon in the frame of the matrix, before it returns.
TEST_F(ToolTest, WalkUsesTheMatrix)
{
    ASSERT_EQ(table.PhysicsEx_BeginTree(), 1);
    const float triangle[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_EQ(table.PhysicsEx_AddTreeFace(3, 12, triangle, 5), 1);
    Sink sink;
    ASSERT_EQ(table.PhysicsEx_EndTree(Sink::write, &sink), 1);
    NewtonCollision* shape = read(sink.bytes);
    ASSERT_NE(shape, nullptr);
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    std::vector<Polygon> polygons;
    table.PhysicsEx_ForEachPolygon(shape, moved, collect, &polygons);
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(polygons[0].faceId, 5);
    ASSERT_EQ(polygons[0].xyz.size(), 9u);
    for (size_t i = 1; i < 9; i += 3)
        EXPECT_FLOAT_EQ(polygons[0].xyz[i], 20.0f);
    EXPECT_EQ(L().of("NewtonCollisionForEachPolygonDo")[0].matrix[12], 10.0f);
    table.PhysicsEx_ReleaseCollision(shape);
}

// Only shapes the table handed out and has not taken back are released or walked: a second
// release, or a pointer that is no shape of the tool world, does nothing.
TEST_F(ToolTest, ReleaseAndWalkTakeOnlyShapesHandedOut)
{
    ASSERT_EQ(table.PhysicsEx_AddSphere(0, 0, 0, 1), 1);
    Sink sink;
    ASSERT_EQ(table.PhysicsEx_SerializeShapes(Sink::write, &sink), 1);
    NewtonCollision* shape = read(sink.bytes);
    ASSERT_NE(shape, nullptr);
    L().reset();

    table.PhysicsEx_ReleaseCollision(nullptr);
    table.PhysicsEx_ForEachPolygon(nullptr, nullptr, collect, nullptr);
    table.PhysicsEx_ForEachPolygon(shape, nullptr, nullptr, nullptr);
    int notAShape = 0;
    table.PhysicsEx_ReleaseCollision(reinterpret_cast<NewtonCollision*>(&notAShape));
    std::vector<Polygon> polygons;
    table.PhysicsEx_ForEachPolygon(reinterpret_cast<NewtonCollision*>(&notAShape), nullptr, collect, &polygons);
    EXPECT_TRUE(L().calls.empty());

    table.PhysicsEx_ReleaseCollision(shape);
    EXPECT_EQ(L().of("NewtonReleaseCollision").size(), 1u);
    L().reset();
    table.PhysicsEx_ReleaseCollision(shape);
    table.PhysicsEx_ForEachPolygon(shape, nullptr, collect, &polygons);
    EXPECT_TRUE(L().calls.empty());
    EXPECT_TRUE(polygons.empty());
}

// Shapes the caller still holds go with the tool world at shut-down; after a new InitializeEx
// their pointers are no longer taken.
TEST_F(ToolTest, ShapesStillHeldGoWithTheWorld)
{
    ASSERT_EQ(table.PhysicsEx_AddSphere(0, 0, 0, 1), 1);
    Sink sink;
    ASSERT_EQ(table.PhysicsEx_SerializeShapes(Sink::write, &sink), 1);
    NewtonCollision* shape = read(sink.bytes);
    ASSERT_NE(shape, nullptr);
    table.PhysicsEx_Shutdown();
    ASSERT_EQ(InitializeEx(&table), 1);
    L().reset();
    std::vector<Polygon> polygons;
    table.PhysicsEx_ForEachPolygon(shape, nullptr, collect, &polygons);
    table.PhysicsEx_ReleaseCollision(shape);
    EXPECT_TRUE(L().calls.empty());
}

}  // namespace
