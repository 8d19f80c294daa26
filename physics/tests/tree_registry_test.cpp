// The registry of serialised trees: copies and their blocks, selection by model index,
// replacement, release, and the read cursor.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "collide.h"
#include "tree_registry.h"
#include "world_fixture.h"

namespace {

using Vec3 = std::array<float, 3>;

// The source bytes are zeroed and then freed before any lookup, so reading back "world" proves
// that the registry works from its own copy.
TEST_F(WorldFixture, RegisteringCopiesTheBytesIntoTwoTreeBlocks)
{
    // With this set, the recorder's reading accepts the blobs made by fakeBlob and notes each
    // payload in newton.payloads, so a test can tell which tree was read.
    newton.fakeSerialization = true;
    {
        std::vector<unsigned char> blob = newtonrec::fakeBlob("world");
        exports.NewtonCollide_RegisterTree(0, -1, -2, -3, 1, 2, 3, static_cast<int>(blob.size()), blob.data());
        std::memset(blob.data(), 0, blob.size());  // the host reuses its buffer at once
    }
    const int length = static_cast<int>(newtonrec::fakeBlob("world").size());
    // One registration makes two blocks, the entry first and then the copy of the bytes.
    // AFailedAllocationLeavesTheTreeUnregistered relies on this order.
    EXPECT_EQ(host.callsOf({"Mem_"}),
              (std::vector<std::string>{"Mem_AllocTagged(" + std::to_string(sizeof(PhysicsTreeEntry)) + ",1,null,0)",
                                        "Mem_AllocTagged(" + std::to_string(length) + ",1,null,0)"}));
    EXPECT_EQ(host.liveBlocks(PHYSICS_TAG_TREES), 2);

    Vec3 lo{}, hi{};
    NewtonCollision* shape = NewtonCollide_CreateForWorld(g_world, lo.data(), hi.data());
    ASSERT_NE(shape, nullptr);
    NewtonReleaseCollision(g_world, shape);
    EXPECT_EQ(newton.payloads, std::vector<std::string>{"world"});
    EXPECT_EQ(lo, (Vec3{-1, -2, -3}));
    EXPECT_EQ(hi, (Vec3{1, 2, 3}));

    // The clear operation empties the registry and gives every block back.
    exports.Physics_ClearWorld();
    EXPECT_EQ(host.liveBlocks(PHYSICS_TAG_TREES), 0);
    EXPECT_EQ(g_treeRegistry, nullptr);
    // Drops what was printed so far, so that the comparison below sees the line of the failed
    // lookup alone.
    host.lines.clear();
    EXPECT_EQ(NewtonCollide_CreateForWorld(g_world, lo.data(), hi.data()), nullptr);
    EXPECT_EQ(host.lines, std::vector<std::string>{"NewtonCollide_CreateTree: tree 0 not registered\n"});
}

struct SelectionCase {
    const char* name;
    // When false, NewtonCollide_CreateTree is called with a null actor and modelIndex plays no
    // part.
    bool withEntity;
    // A negative index names the tree of its negated value, so -3 reads tree 3. Zero and positive
    // indices read tree 0.
    int modelIndex;
    const char* payload;  // the tree read, or NULL when none is
    const char* line;     // the console line, or NULL
};

class TreeSelection : public WorldFixture, public ::testing::WithParamInterface<SelectionCase> {};

// Three trees are registered and one lookup is made, so the recorded payload shows which id the
// index led to. The console lines are compared as a whole, so a successful lookup must also be
// silent.
TEST_P(TreeSelection, UsesTheTreeOfTheModelIndex)
{
    const SelectionCase& c = GetParam();
    newton.fakeSerialization = true;
    registerFake(0, "tree 0");
    registerFake(3, "tree 3");
    registerFake(INT_MIN, "tree INT_MIN");
    testhost::ActorRecord& e = host.addEntity(1);
    e.set<int32_t>(ACTOR_MODEL_INDEX, c.modelIndex);
    // NewtonCollide_CreateForActor chooses the shape by this type; the tree type leads it to
    // NewtonCollide_CreateTree, whose name stands in the expected lines.
    e.set<int32_t>(ACTOR_COLLISION_TYPE, COLLISION_TREE);

    NewtonCollision* shape = c.withEntity ? NewtonCollide_CreateForActor(g_world, e.actor())
                                          : NewtonCollide_CreateTree(nullptr, nullptr, nullptr, g_world);
    if (c.payload) {
        ASSERT_NE(shape, nullptr);
        NewtonReleaseCollision(g_world, shape);
        EXPECT_EQ(newton.payloads, std::vector<std::string>{c.payload});
    } else {
        EXPECT_EQ(shape, nullptr);
        EXPECT_TRUE(newton.payloads.empty());
    }
    EXPECT_EQ(host.lines, c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    // The index comes from the actor's own field; choosing a tree must not ask the host for the
    // model.
    EXPECT_TRUE(host.callsOf({"Ent_GetModel"}).empty());
}

INSTANTIATE_TEST_SUITE_P(
    ModelIndices, TreeSelection,
    ::testing::Values(SelectionCase{"Negative", true, -3, "tree 3", nullptr},
                      SelectionCase{"Positive", true, 5, "tree 0", nullptr},
                      SelectionCase{"Zero", true, 0, "tree 0", nullptr},
                      SelectionCase{"NoEntity", false, 0, "tree 0", nullptr},
                      SelectionCase{"Unregistered", true, -7, nullptr,
                                    "NewtonCollide_CreateTree: tree 7 not registered\n"},
                      // Minus INT_MIN is no int: it names no tree, not even one registered as INT_MIN.
                      SelectionCase{"IntMin", true, INT_MIN, nullptr,
                                    "NewtonCollide_CreateTree: tree -2147483648 not registered\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorldFixture, ARepeatedIdWinsAndTheOlderEntryStaysUntilTheClear)
{
    newton.fakeSerialization = true;
    const float lo1[3] = {-1, -1, -1}, hi1[3] = {1, 1, 1};
    const float lo2[3] = {-2, -2, -2}, hi2[3] = {2, 2, 2};
    registerFake(2, "first", lo1, hi1);
    registerFake(2, "second", lo2, hi2);
    // Two registrations of two blocks each: the second one for id 2 neither frees nor reuses the
    // blocks of the first.
    EXPECT_EQ(host.liveBlocks(PHYSICS_TAG_TREES), 4);

    testhost::ActorRecord& e = host.addEntity(1);
    e.set<int32_t>(ACTOR_MODEL_INDEX, -2);
    Vec3 lo{}, hi{};
    // Calls the tree function directly, so the actor needs a model index but no collision type.
    NewtonCollision* shape = NewtonCollide_CreateTree(e.actor(), lo.data(), hi.data(), g_world);
    ASSERT_NE(shape, nullptr);
    NewtonReleaseCollision(g_world, shape);
    EXPECT_EQ(newton.payloads, std::vector<std::string>{"second"});
    EXPECT_EQ(lo, (Vec3{-2, -2, -2}));
    EXPECT_EQ(hi, (Vec3{2, 2, 2}));

    // The release must reach the older entry too, though no lookup finds it any more; otherwise
    // two of the four blocks would stay live.
    NewtonCollide_FreeTrees();
    EXPECT_EQ(host.liveBlocks(PHYSICS_TAG_TREES), 0);
}

TEST_F(WorldFixture, BadRegistrationsAreRefusedWithALine)
{
    const unsigned char bytes[4] = {1, 2, 3, 4};
    // Each call has a single fault: here the length is negative but the pointer is good, in the
    // next the length is good but the pointer is null.
    exports.NewtonCollide_RegisterTree(1, 0, 0, 0, 1, 1, 1, -5, bytes);
    exports.NewtonCollide_RegisterTree(2, 0, 0, 0, 1, 1, 1, 4, nullptr);
    EXPECT_EQ(host.lines, (std::vector<std::string>{"NewtonCollide_RegisterTree: tree 1 has a bad length -5\n",
                                                    "NewtonCollide_RegisterTree: tree 2 has no data\n"}));
    // The arguments are checked before anything is allocated, so a refusal has nothing to give
    // back.
    EXPECT_TRUE(host.callsOf({"Mem_"}).empty());
    EXPECT_EQ(g_treeRegistry, nullptr);
}

TEST_F(WorldFixture, AFailedAllocationLeavesTheTreeUnregistered)
{
    const unsigned char bytes[4] = {1, 2, 3, 4};
    host.failTag = PHYSICS_TAG_TREES;
    // With 0 allocations left the entry itself cannot be made. With 1 the entry is made but the
    // copy fails, so the entry must be freed again and never linked into the registry.
    for (int left : {0, 1}) {  // the entry fails, then the copy
        host.allocationsLeft = left;
        exports.NewtonCollide_RegisterTree(1, 0, 0, 0, 1, 1, 1, 4, bytes);
        EXPECT_EQ(host.liveBlocks(PHYSICS_TAG_TREES), 0) << left;
        EXPECT_EQ(g_treeRegistry, nullptr);
    }
    EXPECT_TRUE(host.lines.empty());
}

// The bounds come from the registered entry, not from the shape, so a caller can receive a null
// shape together with filled bounds.
TEST_F(WorldFixture, TheBoundsAreGivenEvenWhenTheTreeCannotBeRead)
{
    const float lo[3] = {-4, -5, -6}, hi[3] = {4, 5, 6};
    registerFake(0, "tree", lo, hi);
    newton.fail.insert("NewtonCreateCollisionFromSerialization");
    Vec3 mins{}, maxs{};
    EXPECT_EQ(NewtonCollide_CreateForWorld(g_world, mins.data(), maxs.data()), nullptr);
    EXPECT_EQ(mins, (Vec3{-4, -5, -6}));
    EXPECT_EQ(maxs, (Vec3{4, 5, 6}));
    EXPECT_EQ(host.lines, std::vector<std::string>{
                              "NewtonCollide_CreateTree: NewtonCreateCollisionFromSerialization failed\n"});
}

// ---- the read cursor ----

struct ReadCase {
    const char* name;
    int position;       // where the cursor stands
    int size;           // bytes asked for
    bool overflow;      // reported, nothing read
    // After a good read this is position + size. After an overflow it is the length, so a later
    // read of one byte or more overflows as well.
    int positionAfter;
    int length = 8;     // bytes the cursor holds (only 8 are really there)
};

class ReadCursor : public testhost::PhysicsFixture, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadCursor, ReadsWithinTheStoredBytesOnly)
{
    const ReadCase& c = GetParam();
    // The stored bytes sit at the end of a heap block, so a read past them is caught.
    std::unique_ptr<unsigned char[]> stored(new unsigned char[8]);
    // Byte i holds 0x10 + i, so a value tells its offset: a read from position 4 must begin with
    // 0x14.
    for (int i = 0; i < 8; ++i)
        stored[i] = static_cast<unsigned char>(0x10 + i);
    PhysicsReadBuffer cursor{c.position, c.length, stored.get()};
    // At least one byte, so that data() is a real pointer for sizes of zero or less; a negative
    // size cast to size_t would ask for a huge vector. The filler 0xEE differs from all stored
    // bytes, 0x10 to 0x17.
    std::vector<unsigned char> out(c.size > 0 ? static_cast<size_t>(c.size) : 1, 0xEE);

    NewtonCollide_Deserialize(&cursor, out.data(), c.size);

    EXPECT_EQ(cursor.position, c.positionAfter);
    if (c.overflow) {
        // The whole call list is compared, so an overflow is reported exactly once.
        EXPECT_EQ(host.calls, std::vector<std::string>{
                                  "Com_ReportError(1,\"NewtonCollide_Deserialize: read buffer overflow\")"});
    } else {
        EXPECT_TRUE(host.calls.empty());
        for (int i = 0; i < c.size; ++i)
            EXPECT_EQ(out[static_cast<size_t>(i)], 0x10 + c.position + i);
    }
}

// OneByteTooMany asks for 5 + 4 = 9 of 8 bytes. In WrappingSize only 2 bytes remain before the
// length, fewer than the 8 asked for. In NegativeSize the sum 2 - 4 = -2 lies below the length, so
// comparing the end alone would let it through; the size needs its own check.
INSTANTIATE_TEST_SUITE_P(
    Reads, ReadCursor,
    ::testing::Values(ReadCase{"Nothing", 3, 0, false, 3},
                      ReadCase{"Start", 0, 4, false, 4},
                      ReadCase{"ToTheEnd", 4, 4, false, 8},
                      ReadCase{"OneByteTooMany", 5, 4, true, 8},
                      ReadCase{"AtTheEnd", 8, 1, true, 8},
                      ReadCase{"NothingAtTheEnd", 8, 0, false, 8},
                      // position + size wraps past INT_MAX: still past the end.
                      ReadCase{"WrappingSize", INT_MAX - 4, 8, true, INT_MAX - 2, INT_MAX - 2},
                      ReadCase{"NegativeSize", 2, -4, true, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorldFixture, AShortTreeIsReportedAndNotReadPast)
{
    // A blob that claims more payload than it holds: the reading runs past the stored bytes.
    newton.fakeSerialization = true;
    std::vector<unsigned char> blob = newtonrec::fakeBlob("abcdef");
    // Reading the length takes 4 bytes, then 6 payload bytes are asked for with only 2 left: 4 + 6
    // = 10 is past 6.
    blob.resize(6);  // the length and two payload bytes
    exports.NewtonCollide_RegisterTree(0, 0, 0, 0, 1, 1, 1, static_cast<int>(blob.size()), blob.data());
    NewtonCollision* shape = NewtonCollide_CreateForWorld(g_world, nullptr, nullptr);
    // The test does not settle whether a shape comes back from a short tree; one that does must be
    // released.
    if (shape)
        NewtonReleaseCollision(g_world, shape);
    EXPECT_EQ(host.errors, std::vector<std::string>{"NewtonCollide_Deserialize: read buffer overflow"});
    ASSERT_EQ(newton.payloads.size(), 1u);
    // The two payload bytes that were present are not handed over either: a read that does not fit
    // is refused whole.
    EXPECT_EQ(newton.payloads[0], std::string(6, '\0')) << "the library gets zeros, not bytes past the blob";
}

// A tree built and written by the library reads back through the registry.
TEST_F(WorldFixture, ReadsATreeWrittenByTheLibrary)
{
    // fakeSerialization is not turned on here, so the bytes are the library's own format in both
    // directions.
    NewtonCollision* tree = NewtonCreateTreeCollision(g_world, 0);
    ASSERT_NE(tree, nullptr);
    NewtonTreeCollisionBeginBuild(tree);
    const float quad[4][3] = {{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}};
    // Four corners, 12 bytes apart (three packed floats), with 1 as the face's attribute.
    NewtonTreeCollisionAddFace(tree, 4, &quad[0][0], 12, 1);
    NewtonTreeCollisionEndBuild(tree, 0);
    std::vector<unsigned char> bytes;
    // The library may hand over the data in several pieces, so each is appended in the order it
    // comes. The lambda captures nothing, as a C callback requires, and gets the vector through
    // the user pointer.
    NewtonCollisionSerialize(
        g_world, tree,
        [](void* out, const void* buffer, int size) {
            auto* v = static_cast<std::vector<unsigned char>*>(out);
            v->insert(v->end(), static_cast<const unsigned char*>(buffer),
                      static_cast<const unsigned char*>(buffer) + size);
        },
        &bytes);
    // The source tree is gone before the lookup, so the new shape can come only from the
    // registered bytes.
    NewtonReleaseCollision(g_world, tree);
    ASSERT_FALSE(bytes.empty()) << "the library wrote the tree";

    exports.NewtonCollide_RegisterTree(0, -10, 0, -10, 10, 0, 10, static_cast<int>(bytes.size()), bytes.data());
    NewtonCollision* shape = NewtonCollide_CreateForWorld(g_world, nullptr, nullptr);
    ASSERT_NE(shape, nullptr) << host.console;
    NewtonReleaseCollision(g_world, shape);
    // No overflow was reported: the library's reading asked for no more than its writing had
    // produced.
    EXPECT_TRUE(host.errors.empty());
}

}  // namespace
