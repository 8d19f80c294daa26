/*
 * Implements a fake host for the physics module: its callbacks log their calls as text, then
 * answer from or store into the one PhysicsHost object. A test prepares entities, models and
 * variables there, runs the module through its exports and reads back the log, messages and live
 * blocks. ActorRecord and ModelImage build the raw byte layouts that the module reads by offset.
 * The fixture resets the host before Initialize and shuts the module down before it counts
 * leftover blocks, since the module still needs the table to free them.
 */
#include "physics_testhost.h"
#include "block_ledger.h"
#include "call_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The module's kept console-variable pointers (its world state), which point into
// PhysicsHost::cvars.
extern HostCvar* g_gravityCvar;
extern HostCvar* g_ragdollSelfCollideCvar;

namespace testhost {

namespace {

// The table's functions take no context argument, so they reach their state through the single
// host object.
PhysicsHost& H()
{
    return PhysicsHost::get();
}

void record(std::string call)
{
    H().calls.push_back(std::move(call));
}

// An entity in the log: its number, or null.
std::string entityText(const PhysicsActor* entity)
{
    return entity ? std::to_string(Record_Get<int32_t>(entity, ACTOR_NUMBER)) : std::string("null");
}

// The message is formatted once, then kept bare in errors and quoted in the log. vformat cuts both
// at 4095 characters.
void comReportError(int level, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string message = vformat(fmt, args);
    va_end(args);
    H().errors.push_back(message);
    record(format("Com_ReportError(%d,%s)", level, text(message.c_str()).c_str()));
}

void* memAllocTagged(int size, int tag, const char* name, int zero)
{
    PhysicsHost& h = H();
    if (h.recordMemory)
        record(format("Mem_AllocTagged(%d,%d,%s,%d)", size, tag, text(name).c_str(), zero));
    // The tag test comes first so that other tags do not use up the countdown. With failTag 17 and
    // allocationsLeft 2, two blocks of tag 17 succeed and later ones fail, while tag 1 is
    // unaffected.
    if ((h.failTag < 0 || tag == h.failTag) && !takeAllocation(h.allocationsLeft))
        return nullptr;
    // With refuseOne 2, the first two calls see 2 and 1 and pass; the third sees 0 and is refused,
    // and the decrement to -1 switches the refusal off. Allocations already failed by the
    // countdown above do not count here.
    if (h.refuseOne >= 0 && h.refuseOne-- == 0)
        return nullptr;
    return allocateBlock(h.live, size, PhysicsHost::Block{size, tag, name ? name : ""});
}

void memFreeBlock(void* block)
{
    PhysicsHost& h = H();
    if (h.recordMemory)
        record("Mem_FreeBlock()");
    freeBlock(h.live, block);
}

void conPrintMessage(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string message = vformat(fmt, args);
    va_end(args);
    H().console += message;
    H().lines.push_back(message);
    record(format("Con_PrintMessage(%s)", text(message.c_str()).c_str()));
}

HostCvar* cvarLookup(const char* name)
{
    record(format("Cvar_Lookup(%s)", text(name).c_str()));
    if (!name)
        return nullptr;
    // The map keeps its records in place, so the pointer given out stays good, and sees later
    // values, until that variable is erased or the map is cleared.
    auto it = H().cvars.find(name);
    return it == H().cvars.end() ? nullptr : &it->second;
}

void msgBegin(int destination, int type, int zero, const float origin[3])
{
    PhysicsHost& h = H();
    record(format("Msg_Begin(%d,%d,%d,%g,%g,%g)", destination, type, zero, origin[0], origin[1],
                  origin[2]));
    // A second begin fails the test but still starts afresh: the unfinished message is overwritten
    // below and does not reach messages.
    if (h.messageOpen)
        ADD_FAILURE() << "Msg_Begin while a message is open";
    h.messageOpen = true;
    h.pending = HostMessage{};
    h.pending.destination = destination;
    h.pending.type = type;
    h.pending.zero = zero;
    h.pending.origin = {origin[0], origin[1], origin[2]};
}

// Tells the writers whether there is a message to add to. Outside one the test fails and the value
// is dropped, though the call is already in the log.
bool inMessage(const char* call)
{
    if (!H().messageOpen)
        ADD_FAILURE() << call << " outside a message";
    return H().messageOpen;
}

void msgWriteCount(int value)
{
    record(format("Msg_WriteCount(%d)", value));
    if (inMessage("Msg_WriteCount"))
        H().pending.counts.push_back(value);
}

void msgWriteEntityNumber(int number)
{
    record(format("Msg_WriteEntityNumber(%d)", number));
    if (inMessage("Msg_WriteEntityNumber"))
        H().pending.entityNumbers.push_back(number);
}

void msgWriteFloat(float value)
{
    record(format("Msg_WriteFloat(%g)", value));
    if (inMessage("Msg_WriteFloat"))
        H().pending.floats.push_back(value);
}

void msgEnd()
{
    record("Msg_End()");
    if (!inMessage("Msg_End"))
        return;
    H().messages.push_back(H().pending);
    H().messageOpen = false;
}

PhysicsActor* entForNumber(int number)
{
    record(format("Ent_ForNumber(%d)", number));
    ActorRecord* entity = H().entity(number);
    return entity ? entity->actor() : nullptr;
}

HostModelHeader* entGetModel(PhysicsActor* entity)
{
    record(format("Ent_GetModel(%s)", entityText(entity).c_str()));
    // Models are keyed by the record's address, not its number, so an entity added again under the
    // same number needs its model set again.
    auto it = H().models.find(entity);
    return it == H().models.end() ? nullptr : reinterpret_cast<HostModelHeader*>(it->second.data());
}

void entTouch(PhysicsActor* a, PhysicsActor* b)
{
    record(format("Ent_Touch(%s,%s)", entityText(a).c_str(), entityText(b).c_str()));
}

int entShouldCollide(PhysicsActor* a, PhysicsActor* b)
{
    record(format("Ent_ShouldCollide(%s,%s)", entityText(a).c_str(), entityText(b).c_str()));
    // A missing entity cannot be in the refusal list, so such a pair collides.
    if (!a || !b)
        return 1;
    int na = Record_Get<int32_t>(a, ACTOR_NUMBER), nb = Record_Get<int32_t>(b, ACTOR_NUMBER);
    const auto& refused = H().noCollide;
    // Both orders are looked up, so a stored pair {3,5} also refuses a call with 5 and 3.
    return refused.count({na, nb}) || refused.count({nb, na}) ? 0 : 1;
}

int comCurrentStamp()
{
    record("Com_CurrentStamp()");
    return H().stamp;
}

// Instantiated once per slot number, so that the log and the failure can say which reserved slot
// was called.
template <int Slot>
void reservedSlot()
{
    record(format("Reserved(%d)", Slot));
    ADD_FAILURE() << "the module called reserved host slot " << Slot;
}

template <int Slot>
void* reserved()
{
    return reinterpret_cast<void*>(&reservedSlot<Slot>);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ActorRecord::ActorRecord(int number, int size) : bytes_(new uint8_t[size]()), size_(size)
{
    // The number is the only field set; the rest stays zero until a test writes it. The log and
    // the collision check read the number back from here.
    set<int32_t>(ACTOR_NUMBER, number);
}

std::array<float, 3> ActorRecord::vec3(int offset) const
{
    std::array<float, 3> v;
    Record_GetVec3(bytes_.get(), offset, v.data());
    return v;
}

void ActorRecord::setVec3(int offset, float x, float y, float z)
{
    const float v[3] = {x, y, z};
    Record_SetVec3(bytes_.get(), offset, v);
}

ModelImage& ModelImage::name(const std::string& text)
{
    name_ = text;
    return *this;
}

ModelImage& ModelImage::bone(int parent)
{
    parents_.push_back(parent);
    return *this;
}

ModelImage& ModelImage::ragdollInfo(const RagdollBoneInfo& info)
{
    infos_.push_back(info);
    return *this;
}

ModelImage& ModelImage::hull(const std::vector<uint8_t>& bytes)
{
    hull_ = bytes;
    return *this;
}

std::vector<uint8_t> ModelImage::build() const
{
    // A part without entries still gets an offset, equal to the start of the next part: with no
    // ragdoll descriptors infoOffset and hullOffset are the same. Readers therefore have to go by
    // the counts and the hull length, not by the offsets.
    const int boneOffset = MODEL_MIN_SIZE;
    const int infoOffset = boneOffset + SKELETON_BONE_STRIDE * static_cast<int>(parents_.size());
    const int hullOffset = infoOffset + RAGDOLL_INFO_STRIDE * static_cast<int>(infos_.size());
    std::vector<uint8_t> image(static_cast<size_t>(hullOffset) + hull_.size());
    uint8_t* p = image.data();

    // Copies at most one byte less than the field holds; the image starts zeroed, so even a name
    // that is cut stays terminated.
    std::strncpy(reinterpret_cast<char*>(p + MODEL_NAME), name_.c_str(), MODEL_NAME_SIZE - 1);
    Record_Set<int32_t>(p, MODEL_BONE_COUNT, static_cast<int32_t>(parents_.size()));
    Record_Set<int32_t>(p, MODEL_BONE_OFFSET, boneOffset);
    Record_Set<int32_t>(p, MODEL_RAGDOLL_INFO_COUNT, static_cast<int32_t>(infos_.size()));
    Record_Set<int32_t>(p, MODEL_RAGDOLL_INFO_OFFSET, infoOffset);
    Record_Set<int32_t>(p, MODEL_HULL_OFFSET, hullOffset);
    Record_Set<int32_t>(p, MODEL_HULL_LENGTH, static_cast<int32_t>(hull_.size()));
    for (size_t i = 0; i < parents_.size(); ++i)
        Record_Set<int32_t>(p, boneOffset + SKELETON_BONE_STRIDE * static_cast<int>(i) + SKELETON_BONE_PARENT,
                            parents_[i]);
    for (size_t j = 0; j < infos_.size(); ++j)
        Record_Set(p, infoOffset + RAGDOLL_INFO_STRIDE * static_cast<int>(j), infos_[j]);
    // An empty vector may give a null data pointer, which memcpy does not allow even for zero
    // bytes.
    if (!hull_.empty())
        std::memcpy(p + hullOffset, hull_.data(), hull_.size());
    return image;
}

// ---------------------------------------------------------------------------------------------

PhysicsHost& PhysicsHost::get()
{
    static PhysicsHost host;
    return host;
}

PhysicsHost::PhysicsHost()
{
    // Runs while get() is still constructing the static object, so reset must use the members
    // directly and not call get().
    reset();
}

const char* PhysicsHost::keep(std::string s)
{
    return keepText(strings, std::move(s));
}

void PhysicsHost::reset()
{
    // Clearing first leaves a slot that is not filled below null rather than stale from an earlier
    // test.
    std::memset(&table, 0, sizeof table);
    table.size = PHYSICS_HOST_TABLE_SIZE;
    table.Com_ReportError = comReportError;
    table.Mem_AllocTagged = memAllocTagged;
    table.Mem_FreeBlock = memFreeBlock;
    table.reserved4 = reserved<4>();
    table.Con_PrintMessage = conPrintMessage;
    table.reserved6 = reserved<6>();
    table.reserved7 = reserved<7>();
    table.Cvar_Lookup = cvarLookup;
    table.reserved9 = reserved<9>();
    table.reserved10 = reserved<10>();
    table.Msg_Begin = msgBegin;
    table.Msg_WriteCount = msgWriteCount;
    table.reserved13 = reserved<13>();
    table.Msg_WriteEntityNumber = msgWriteEntityNumber;
    table.reserved15 = reserved<15>();
    table.reserved16 = reserved<16>();
    table.Msg_WriteFloat = msgWriteFloat;
    table.reserved18 = reserved<18>();
    table.reserved19 = reserved<19>();
    table.reserved20 = reserved<20>();
    table.Msg_End = msgEnd;
    table.reserved22 = reserved<22>();
    table.Ent_ForNumber = entForNumber;
    table.Ent_GetModel = entGetModel;
    table.Ent_Touch = entTouch;
    table.Ent_ShouldCollide = entShouldCollide;
    table.Com_CurrentStamp = comCurrentStamp;

    calls.clear();
    console.clear();
    lines.clear();
    errors.clear();
    messages.clear();
    // -1 switches off the three ways to make allocations fail, so a test starts with memory that
    // succeeds.
    allocationsLeft = -1;
    failTag = -1;
    refuseOne = -1;
    recordMemory = true;
    stamp = 0;
    noCollide.clear();
    messageOpen = false;
    pending = HostMessage{};
    entities.clear();
    models.clear();
    cvars.clear();
    g_gravityCvar = nullptr;
    g_ragdollSelfCollideCvar = nullptr;
    strings.clear();
    for (const auto& [block, info] : live)
        ADD_FAILURE() << "a block of " << info.size << " bytes with tag " << info.tag
                      << " was still live when the host was reset";
    live.clear();
    // Has to follow entities.clear(), which would otherwise drop the world entity again.
    addEntity(0);
}

ActorRecord& PhysicsHost::addEntity(int number)
{
    // An existing record under this number is destroyed, so pointers and references to it must not
    // be used afterwards.
    auto& slot = entities[number];
    slot = std::make_unique<ActorRecord>(number);
    return *slot;
}

ActorRecord* PhysicsHost::entity(int number)
{
    auto it = entities.find(number);
    return it == entities.end() ? nullptr : it->second.get();
}

HostModelHeader* PhysicsHost::setModel(PhysicsActor* entity, const ModelImage& image)
{
    // A later call for the same entity replaces the bytes, so a header pointer from the earlier
    // call goes stale with them.
    auto& bytes = models[entity];
    bytes = image.build();
    return reinterpret_cast<HostModelHeader*>(bytes.data());
}

HostCvar* PhysicsHost::setCvar(const std::string& name, float value)
{
    // An existing variable is updated in place, so a pointer the module kept sees the new value.
    // Setting 0.75 gives the text "0.75", the float 0.75 and the integer 0, as the cast drops the
    // fraction. Earlier texts stay in strings until reset.
    HostCvar& cvar = cvars[name];
    cvar.text = keep(format("%g", value));
    cvar.floatValue = value;
    cvar.intValue = static_cast<int32_t>(value);
    return &cvar;
}

void PhysicsHost::removeCvar(const std::string& name)
{
    // Destroys the record, so a pointer from an earlier lookup must not be used after this.
    cvars.erase(name);
}

std::vector<std::string> PhysicsHost::callsOf(std::initializer_list<const char*> prefixes) const
{
    return callsStartingWith(calls, prefixes);
}

int PhysicsHost::liveBlocks(int tag) const
{
    int n = 0;
    for (const auto& [block, info] : live)
        if (tag < 0 || info.tag == tag)
            ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------

void PhysicsFixture::SetUp()
{
    host.reset();
    ASSERT_EQ(Initialize(&host.table, &exports), 1);
    // Drops the calls made during Initialize, so the log a test reads begins with its own steps.
    host.calls.clear();
}

void PhysicsFixture::TearDown()
{
    // GoogleTest runs TearDown even after a fatal failure in SetUp, when the exports may still be
    // zeroed, hence the null test. The shut-down must come before the counts below, which expect
    // its blocks to be freed.
    if (exports.Physics_Shutdown)
        exports.Physics_Shutdown();
    EXPECT_FALSE(host.messageOpen) << "the module left a host message open";
    // Shut down, the module holds no tree copies and the library none of its memory.
    EXPECT_EQ(host.liveBlocks(PHYSICS_TAG_TREES), 0) << "tree blocks left after shut-down";
    EXPECT_EQ(host.liveBlocks(PHYSICS_TAG_LIBRARY), 0) << "library blocks left after shut-down";
}

}  // namespace testhost
