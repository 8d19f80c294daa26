// The recording host that the module's tests stand on.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "forces.h"
#include "physics_testhost.h"
#include "world.h"

namespace {

using testhost::ModelImage;
using testhost::PhysicsHost;

// The host is one shared object reached through get(), so the reset in SetUp is what lets a body
// check exact totals, such as a single recorded message. A block that one test leaves allocated is
// reported as a failure at the next reset.
class TestHost : public ::testing::Test {
protected:
    void SetUp() override { host.reset(); }
    PhysicsHost& host = PhysicsHost::get();
};

TEST_F(TestHost, ModelImageLaysOutHeaderBonesDescriptorsAndHull)
{
    RagdollBoneInfo pelvis{};
    pelvis.boneIndex = 0;
    pelvis.massFraction = 0.4f;
    RagdollBoneInfo spine{};
    // Bone 2 sits at position 1 in the list, so the check below can tell a stored index from a
    // list position.
    spine.boneIndex = 2;
    spine.shapeFlags = RAGDOLL_SHAPE_CAPSULE;
    testhost::ActorRecord& entity = host.addEntity(7);
    HostModelHeader* model = host.setModel(
        entity.actor(),
        ModelImage().name("crate").bone(-1).bone(0).bone(1).ragdollInfo(pelvis).ragdollInfo(spine).hull({9, 8, 7}));

    EXPECT_EQ(host.table.Ent_GetModel(entity.actor()), model);
    EXPECT_STREQ(model->name, "crate");
    const auto* bytes = reinterpret_cast<const uint8_t*>(model);
    ASSERT_EQ(model->boneCount, 3);
    // The parents were given as -1, 0, 1, so bone i has parent i - 1: bone 2 is read two strides
    // past boneOffset and must hold 1.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Record_Get<int32_t>(bytes, model->boneOffset + SKELETON_BONE_STRIDE * i + SKELETON_BONE_PARENT), i - 1);
    ASSERT_EQ(model->ragdollInfoCount, 2);
    auto second = Record_Get<RagdollBoneInfo>(bytes, model->ragdollInfoOffset + RAGDOLL_INFO_STRIDE);
    EXPECT_EQ(second.boneIndex, 2);
    EXPECT_EQ(second.shapeFlags, RAGDOLL_SHAPE_CAPSULE);
    // Reading the field by its byte offset ties that constant to the layout of RagdollBoneInfo.
    // Exact comparison works because the float is stored and read back without arithmetic.
    EXPECT_EQ(Record_Get<float>(bytes, model->ragdollInfoOffset + RAGDOLL_INFO_MASS_FRACTION), 0.4f);
    ASSERT_EQ(model->hullLength, 3);
    EXPECT_EQ(bytes[model->hullOffset], 9);
    EXPECT_EQ(bytes[model->hullOffset + 2], 7);
    // Entity 0 was given no model. The lookup returns null but is still recorded, so both calls
    // appear in the list below.
    EXPECT_EQ(host.table.Ent_GetModel(host.entity(0)->actor()), nullptr);
    EXPECT_EQ(host.callsOf({"Ent_GetModel"}), (std::vector<std::string>{"Ent_GetModel(7)", "Ent_GetModel(0)"}));
}

TEST_F(TestHost, ReservedSlotsFailTheTest)
{
    auto slot4 = reinterpret_cast<void (*)()>(host.table.reserved4);
    auto slot22 = reinterpret_cast<void (*)()>(host.table.reserved22);
    // The macro passes only when the call raises one non-fatal failure whose text contains the
    // given words, so each slot must report its own number.
    EXPECT_NONFATAL_FAILURE(slot4(), "reserved host slot 4");
    EXPECT_NONFATAL_FAILURE(slot22(), "reserved host slot 22");
}

TEST_F(TestHost, AllocatorKeepsALedgerAndFailsOnRequest)
{
    const int before = host.liveBlocks(PHYSICS_TAG_TREES);
    // One allocation with this tag succeeds and uses up the allowance; the next one returns null.
    host.failTag = PHYSICS_TAG_TREES;
    host.allocationsLeft = 1;
    void* tree = host.table.Mem_AllocTagged(16, PHYSICS_TAG_TREES, nullptr, 0);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(host.table.Mem_AllocTagged(16, PHYSICS_TAG_TREES, nullptr, 0), nullptr);
    void* library = host.table.Mem_AllocTagged(8, PHYSICS_TAG_LIBRARY, "NewtonLibrary", 0);
    ASSERT_NE(library, nullptr);  // another tag is not counted
    EXPECT_EQ(host.live[library].name, "NewtonLibrary");
    // The refused request adds nothing to the ledger, so two requests raise the count by one.
    EXPECT_EQ(host.liveBlocks(PHYSICS_TAG_TREES), before + 1);

    host.table.Mem_FreeBlock(tree);
    host.table.Mem_FreeBlock(library);
    EXPECT_EQ(host.liveBlocks(PHYSICS_TAG_TREES), before);
    // The address of a local never came from the allocator, so the host must report it instead of
    // freeing it.
    int unknown = 0;
    EXPECT_NONFATAL_FAILURE(host.table.Mem_FreeBlock(&unknown), "did not hand out");
}

TEST_F(TestHost, ResetReportsAndForgetsABlockLeftLive)
{
    static void* left;  // static: the failure checks below may not name a local
    left = host.table.Mem_AllocTagged(24, PHYSICS_TAG_LIBRARY, "NewtonLibrary", 0);
    ASSERT_NE(left, nullptr);
    EXPECT_NONFATAL_FAILURE(PhysicsHost::get().reset(), "24 bytes with tag 17 was still live");
    EXPECT_EQ(host.liveBlocks(), 0);
    // Forgotten, the block is no longer the host's to take back.
    EXPECT_NONFATAL_FAILURE(PhysicsHost::get().table.Mem_FreeBlock(left), "did not hand out");
    // The host dropped its record without freeing the memory, so the test frees it here, after the
    // last use of the pointer.
    std::free(left);
}

TEST_F(TestHost, ResetForgetsTheVariablesTheModuleKept)
{
    // Both variables are set before Physics_Init so that the module finds their records when it
    // starts.
    host.setCvar("sv_gravity", 400);
    host.setCvar("phys_ragdollSelfCollide", 1);
    PhysicsExports exports{};
    ASSERT_EQ(Initialize(&host.table, &exports), 1);
    ASSERT_EQ(exports.Physics_Init(), 1);
    // The module holds the address of the host's own record, not a copy, which is why a reset has
    // to clear that pointer.
    ASSERT_EQ(g_gravityCvar, &host.cvars["sv_gravity"]);
    // Shut-down comes before the reset, which would report any block still held as a failure.
    exports.Physics_Shutdown();

    // The records the module points to go with the reset, and so do its pointers.
    host.reset();
    EXPECT_EQ(g_gravityCvar, nullptr);
    EXPECT_EQ(g_ragdollSelfCollideCvar, nullptr);
    // With no record to read, gravity is the built-in constant and not the 400 set earlier.
    EXPECT_EQ(Physics_Gravity(), GRAVITY_ACCELERATION);
}

TEST_F(TestHost, CvarsKeepTheirRecordAndMessagesAreAssembled)
{
    HostCvar* gravity = host.setCvar("sv_gravity", 800);
    EXPECT_EQ(host.table.Cvar_Lookup("sv_gravity"), gravity);
    EXPECT_EQ(host.table.Cvar_Lookup("phys_ragdollSelfCollide"), nullptr);
    // Setting a known name updates its record in place, so a pointer taken earlier stays valid and
    // sees the new value.
    EXPECT_EQ(host.setCvar("sv_gravity", 400), gravity);
    EXPECT_EQ(gravity->floatValue, 400.0f);
    EXPECT_EQ(gravity->intValue, 400);

    const float origin[3] = {1, 2, 3};
    // Values written between Msg_Begin and Msg_End are gathered into one list per type, so the
    // message does not show how writes of different types were interleaved.
    host.table.Msg_Begin(PHYSICS_MSG_DEST_NORMAL, PHYSICS_MSG_POSE, 0, origin);
    host.table.Msg_WriteEntityNumber(7);
    host.table.Msg_WriteCount(1);
    host.table.Msg_WriteFloat(0.5f);
    host.table.Msg_End();
    ASSERT_EQ(host.messages.size(), 1u);
    const testhost::HostMessage& m = host.messages[0];
    EXPECT_EQ(m.destination, PHYSICS_MSG_DEST_NORMAL);
    EXPECT_EQ(m.type, PHYSICS_MSG_POSE);
    EXPECT_EQ(m.origin, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(m.entityNumbers, std::vector<int>{7});
    EXPECT_EQ(m.counts, std::vector<int>{1});
    EXPECT_EQ(m.floats, std::vector<float>{0.5f});
    EXPECT_NONFATAL_FAILURE(host.table.Msg_WriteFloat(1), "outside a message");
}

}  // namespace
