/*
 * Checks the module's entry point Initialize: which host tables it accepts, what it writes into
 * the caller's export table, and that it keeps its own copy of the host table in g_host. Tests
 * take a fresh table from the recording host through tableOfSize. Several let the module write
 * into a byte buffer filled beforehand with a sentinel, so that a refused call can be seen to
 * write nothing. The last test goes through dlopen and dlsym instead of the linked-in functions,
 * to see what the shared library itself exports.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "module.h"
#include "operations.h"
#include "physics_testhost.h"
#include "world.h"

using testhost::PhysicsFixture;
using testhost::PhysicsHost;

namespace {

constexpr unsigned char SENTINEL = 0xAB;

// A host table of the recording host with a given size field.
PhysicsHostTable tableOfSize(int size)
{
    PhysicsHost::get().reset();
    // A copy, so the size and pointers that a test changes do not reach the table of the shared
    // host.
    PhysicsHostTable table = PhysicsHost::get().table;
    table.size = size;
    return table;
}

// The size to put in the table and the return value Initialize must give for it: 1 for accepted, 0
// for refused.
struct SizeCase {
    int size;
    int result;
};

class InitializeSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(InitializeSize, AcceptsOnlyTheTableOf112Bytes)
{
    // A known table in the kept copy first, so a refusal can be seen to leave it alone.
    PhysicsHostTable first = tableOfSize(PHYSICS_HOST_TABLE_SIZE);
    PhysicsExports scratch;
    ASSERT_EQ(Initialize(&first, &scratch), 1);

    PhysicsHostTable table = tableOfSize(GetParam().size);
    table.Mem_FreeBlock = nullptr;  // tells this table apart from the kept one
    // Raw bytes instead of a PhysicsExports, so that a write to any byte of the output shows,
    // padding included.
    unsigned char out[sizeof(PhysicsExports)];
    std::memset(out, SENTINEL, sizeof out);

    EXPECT_EQ(Initialize(&table, reinterpret_cast<PhysicsExports*>(out)), GetParam().result);
    if (GetParam().result == 0) {
        for (unsigned char byte : out)
            ASSERT_EQ(byte, SENTINEL) << "a refused Initialize wrote its output";
        EXPECT_EQ(std::memcmp(&g_host, &first, sizeof first), 0) << "a refused table was kept";
    } else {
        // With size 112 both tables have the same size field, so the cleared Mem_FreeBlock is what
        // shows that the new table replaced the first.
        EXPECT_EQ(std::memcmp(&g_host, &table, sizeof table), 0);
    }
}

// The neighbours 111 and 113 pin the test to equality: a check for "at least 112" would let 113
// and 224 through, and one on the magnitude would let -112 through.
INSTANTIATE_TEST_SUITE_P(Sizes, InitializeSize,
                         ::testing::Values(SizeCase{111, 0}, SizeCase{112, 1}, SizeCase{113, 0},
                                           SizeCase{0, 0}, SizeCase{-112, 0}, SizeCase{224, 0}));

TEST(Initialize, NullTableOrOutputIsRefused)
{
    PhysicsHostTable table = tableOfSize(PHYSICS_HOST_TABLE_SIZE);
    unsigned char out[sizeof(PhysicsExports)];
    std::memset(out, SENTINEL, sizeof out);
    // Each call has one null argument and one good one, so the refusal can only come from the
    // null.
    EXPECT_EQ(Initialize(nullptr, reinterpret_cast<PhysicsExports*>(out)), 0);
    EXPECT_EQ(Initialize(&table, nullptr), 0);
    for (unsigned char byte : out)
        ASSERT_EQ(byte, SENTINEL);
}

TEST(Initialize, FillsTheOperationsInTableOrder)
{
    PhysicsHostTable table = tableOfSize(PHYSICS_HOST_TABLE_SIZE);
    unsigned char out[sizeof(PhysicsExports)];
    std::memset(out, SENTINEL, sizeof out);
    ASSERT_EQ(Initialize(&table, reinterpret_cast<PhysicsExports*>(out)), 1);

    // The order is the point of this list: expected[0] belongs to slot 1, because slot 0 of the
    // export table holds its size.
    const void* expected[] = {
        reinterpret_cast<const void*>(&Physics_Init),
        reinterpret_cast<const void*>(&Physics_Shutdown),
        reinterpret_cast<const void*>(&Physics_ClearWorld),
        reinterpret_cast<const void*>(&Physics_Simulate),
        reinterpret_cast<const void*>(&NewtonCollide_RegisterTree),
        reinterpret_cast<const void*>(&Physics_CreateWorld),
        reinterpret_cast<const void*>(&Physics_CreateRigidBody),
        reinterpret_cast<const void*>(&Physics_UpdateRigidBody),
        reinterpret_cast<const void*>(&Physics_DestroyRigidBody),
        reinterpret_cast<const void*>(&Physics_BodyToEntity),
        reinterpret_cast<const void*>(&Physics_EntityToBody),
        reinterpret_cast<const void*>(&Physics_WakeBodiesNear),
        reinterpret_cast<const void*>(&Physics_ApplyImpulse),
        reinterpret_cast<const void*>(&Physics_EntityToBodyAndWake),
        reinterpret_cast<const void*>(&Physics_AnglesToAxes),
        reinterpret_cast<const void*>(&Physics_Trace),
        reinterpret_cast<const void*>(&Physics_SuppressRagdollMessages),
        reinterpret_cast<const void*>(&Physics_SetContinuousCollision),
        reinterpret_cast<const void*>(&Physics_TransferBody),
        reinterpret_cast<const void*>(&Physics_GetSaveSize),
        reinterpret_cast<const void*>(&Physics_SaveBody),
        reinterpret_cast<const void*>(&Physics_RestoreBody),
    };
    static_assert(sizeof expected / sizeof expected[0] == 22);

    EXPECT_EQ(Record_Get<int32_t>(out, 0), PHYSICS_EXPORTS_SIZE);
    // Slots are four bytes wide, so this holds only where pointers are four bytes: slot 1 is read
    // at byte 4 and slot 22 at byte 88.
    for (int slot = 1; slot <= 22; ++slot)
        EXPECT_EQ(Record_Get<const void*>(out, 4 * slot), expected[slot - 1]) << "slot " << slot;
}

TEST(Initialize, KeepsItsOwnCopyOfTheHostTable)
{
    PhysicsHostTable table = tableOfSize(PHYSICS_HOST_TABLE_SIZE);
    PhysicsExports out;
    ASSERT_EQ(Initialize(&table, &out), 1);
    const PhysicsHostTable kept = table;

    // The host changes (or drops) its table after the call: the module's copy stays.
    std::memset(&table, 0, sizeof table);
    EXPECT_EQ(std::memcmp(&g_host, &kept, sizeof kept), 0);

    // A second call switches the module to the new table.
    PhysicsHostTable second = kept;
    // Two cleared pointers make this table differ from the kept one, and show that null entries do
    // not lead to a refusal.
    second.Con_PrintMessage = nullptr;
    second.Ent_Touch = nullptr;
    ASSERT_EQ(Initialize(&second, &out), 1);
    EXPECT_EQ(std::memcmp(&g_host, &second, sizeof second), 0);
    EXPECT_EQ(out.size, PHYSICS_EXPORTS_SIZE);
}

TEST_F(PhysicsFixture, SuppressRagdollMessagesStoresItsArgument)
{
    // The value 3 shows that the argument is stored as it is and not reduced to 0 or 1; the 0
    // afterwards shows that it can be cleared again.
    exports.Physics_SuppressRagdollMessages(3);
    EXPECT_EQ(g_suppressRagdollMessages, 3);
    exports.Physics_SuppressRagdollMessages(0);
    EXPECT_EQ(g_suppressRagdollMessages, 0);
    EXPECT_TRUE(host.calls.empty());
}

// The shared library exports the two entry points by their plain names and nothing of the
// module's inner code.
TEST(SharedLibrary, ExportsOnlyTheEntryPoints)
{
    // RTLD_NOW resolves the library's undefined functions at load time, so a missing one fails
    // here with a dlerror text and not later in a call.
    void* library = dlopen(PHYSICS_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();

    using InitializeFn = int (*)(const PhysicsHostTable*, PhysicsExports*);
    auto initialize = reinterpret_cast<InitializeFn>(dlsym(library, "Initialize"));
    ASSERT_NE(initialize, nullptr);
    EXPECT_NE(dlsym(library, "InitializeEx"), nullptr);
    // Plain names catch variables and functions with C linkage; the _Z forms are the C++ mangled
    // names, such as _Z12Physics_Initv for Physics_Init().
    for (const char* hidden : {"g_host", "g_exports", "Physics_AnglesToAxes",
                               "_Z20Physics_AnglesToAxesP12PhysicsActor", "_Z12Physics_Initv",
                               "_Z15Matrix_IdentityPf"})
        EXPECT_EQ(dlsym(library, hidden), nullptr) << hidden;

    PhysicsHostTable table = tableOfSize(PHYSICS_HOST_TABLE_SIZE);
    // Starts zeroed, so a non-null Physics_AnglesToAxes below must have been written by the call.
    // The pointers in it lead into the library and must not be called after dlclose.
    PhysicsExports out{};
    EXPECT_EQ(initialize(&table, &out), 1);
    EXPECT_EQ(out.size, PHYSICS_EXPORTS_SIZE);
    EXPECT_NE(out.Physics_AnglesToAxes, nullptr);
    dlclose(library);
}

}  // namespace
