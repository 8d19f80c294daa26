// A recording host for the physics module: fills the 15 slots of PhysicsHostTable that the
// module calls (a reserved slot, if called, fails the test), logs each call with its arguments in
// order, keeps a ledger of live blocks by tag with failure injection, and holds entity records,
// model images and console variables that a test sets up and changes between steps.
#ifndef PHYSICS_TESTHOST_H
#define PHYSICS_TESTHOST_H

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "physics.h"

namespace testhost {

// One entity record as the host keeps it: ACTOR_MIN_SIZE zeroed bytes on the heap (so a touch
// beyond them is caught by the sanitizers), read and written by offset.
class ActorRecord {
public:
    explicit ActorRecord(int number, int size = ACTOR_MIN_SIZE);

    PhysicsActor* actor() { return reinterpret_cast<PhysicsActor*>(bytes_.get()); }
    uint8_t* bytes() { return bytes_.get(); }
    int size() const { return size_; }

    template <typename T>
    T get(int offset) const { return Record_Get<T>(bytes_.get(), offset); }
    template <typename T>
    void set(int offset, const T& value) { Record_Set<T>(bytes_.get(), offset, value); }
    std::array<float, 3> vec3(int offset) const;
    void setVec3(int offset, float x, float y, float z);

private:
    std::unique_ptr<uint8_t[]> bytes_;
    int size_;
};

// Builds a model image: the header, then the skeleton bones, the ragdoll descriptors and the
// hull bytes, each at the offset the header gives. The image is exactly as long as its parts,
// so a read past its end is caught by the sanitizers.
class ModelImage {
public:
    ModelImage& name(const std::string& text);
    // Adds a skeleton bone with the given parent index (negative for a root).
    ModelImage& bone(int parent);
    ModelImage& ragdollInfo(const RagdollBoneInfo& info);
    ModelImage& hull(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> build() const;

private:
    std::string name_;
    std::vector<int> parents_;
    std::vector<RagdollBoneInfo> infos_;
    std::vector<uint8_t> hull_;
};

// A message sent through Msg_Begin ... Msg_End.
struct HostMessage {
    int destination = 0;
    int type = 0;
    int zero = 0;
    std::array<float, 3> origin{};
    std::vector<int> counts;         // Msg_WriteCount values
    std::vector<int> entityNumbers;  // Msg_WriteEntityNumber values
    std::vector<float> floats;       // Msg_WriteFloat values
};

class PhysicsHost {
public:
    struct Block {
        int size;
        int tag;
        std::string name;
    };

    static PhysicsHost& get();

    // Forgets every call, entity, model and variable and refills the table. The module's kept
    // console-variable pointers, which point into the variables, are set to NULL with them (the
    // next init looks the variables up again). A block still live here was left by the test
    // before (the physics library's memory hooks are process-wide, so they keep allocating
    // through this host between tests): it is reported and forgotten, not freed, since its owner
    // may still use it.
    void reset();

    PhysicsHostTable table;               // the host table handed to Initialize
    std::vector<std::string> calls;       // "Name(arg,arg,...)" in call order
    std::string console;                  // Con_PrintMessage text, concatenated
    std::vector<std::string> lines;       // each Con_PrintMessage text
    std::vector<std::string> errors;      // Com_ReportError messages
    std::vector<HostMessage> messages;    // messages ended with Msg_End
    std::map<void*, Block> live;          // blocks not yet freed
    int allocationsLeft = -1;             // >= 0: that many succeed, then every one fails
    int failTag = -1;                     // >= 0: only allocations with this tag count and fail
    int refuseOne = -1;                   // >= 0: that many succeed, then one fails, then all succeed
    bool recordMemory = true;             // false: allocations and frees are not logged in calls
    int stamp = 0;                        // Com_CurrentStamp answer
    std::set<std::pair<int, int>> noCollide;  // entity-number pairs Ent_ShouldCollide refuses

    // Entity records by number; number 0, the world entity, exists after every reset.
    ActorRecord& addEntity(int number);
    ActorRecord* entity(int number);
    // The model image Ent_GetModel gives for an entity.
    HostModelHeader* setModel(PhysicsActor* entity, const ModelImage& image);
    // Console variables that Cvar_Lookup finds; a value set later is seen through the same record.
    HostCvar* setCvar(const std::string& name, float value);
    void removeCvar(const std::string& name);

    // The recorded calls whose names start with one of the prefixes.
    std::vector<std::string> callsOf(std::initializer_list<const char*> prefixes) const;
    // Live blocks, of one tag or (tag < 0) of every tag.
    int liveBlocks(int tag = -1) const;

    // Storage for texts handed to the module that must outlive the call.
    const char* keep(std::string text);

    // Internal to the recording functions.
    bool messageOpen = false;
    HostMessage pending;
    std::map<int, std::unique_ptr<ActorRecord>> entities;
    std::map<PhysicsActor*, std::vector<uint8_t>> models;
    std::map<std::string, HostCvar> cvars;
    std::deque<std::string> strings;

private:
    PhysicsHost();
};

// Initializes the module against a freshly reset recording host, and shuts it down at the end,
// when no tree block (tag 1) and no library block (tag 17) may be left.
class PhysicsFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    PhysicsHost& host = PhysicsHost::get();
    PhysicsExports exports{};
};

}  // namespace testhost

#endif
