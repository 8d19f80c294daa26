// Refused host allocations: a scripted level driven through the module's table only (init, the
// world from a tree, crates, a ragdoll, frames, traces, save and restore, destroy, clear and
// shut-down), played once with no refusal and then again with one allocation refused, and with
// every allocation from one on refused. Each play runs in a child process under a time limit, so
// a crash, a sanitizer report or a hang shows as that play's failure (on Windows, without fork,
// the plays run one after another in this process); afterwards no host block may be live.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "byte_source.h"
#include "collide.h"
#include "crate_bounds.h"
#include "floor_tree.h"
#include "matrix_alignment.h"
#include "physics_testhost.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr float FRAME = 1.0f / 60.0f;
// Allocation numbers a sweep tries: every one up to this many, as many again sampled beyond.
constexpr int SWEEP_SAMPLES = 100;
constexpr unsigned SWEEP_SEED = 20261228;
const char* const SHORTAGE_LINE = "Physics_NewtonAlloc: Mem_AllocTagged failed\n";

using testhost::PhysicsHost;

const std::vector<unsigned char>& floorBytes()
{
    static const std::vector<unsigned char> bytes = physicstest::floorTree();
    return bytes;
}

enum class Refusal { None, One, FromThenOn };

struct Play {
    std::vector<float> state;  // poses, velocities and trace results at the end
    int allocations = 0;       // host allocations asked for
    int liveAfterShutdown = 0;
    int shortageLines = 0;
    std::vector<std::string> otherLines;  // the console lines but the shortage line
};

PhysicsActor* crate(PhysicsHost& host, int number, int type, float x, float z)
{
    PhysicsActor* e = host.addEntity(number).actor();
    e->collisionType = type;
    physicstest::setFallingCrate(e, {x, 0, z});
    e->angles[1] = 20.0f * static_cast<float>(number);
    return e;
}

RagdollBoneInfo descriptor(int bone, int flags, float half)
{
    RagdollBoneInfo info{};
    info.boneIndex = bone;
    info.shapeFlags = flags;
    for (int i = 0; i < 3; ++i) {
        info.mins[i] = -half;
        info.maxs[i] = half;
    }
    info.maxs[2] = 3 * half;
    info.jointPin[2] = 1.0f;
    info.massFraction = 0.3f;
    info.coneLimit = 0.5f;
    info.twistLimit = 0.25f;
    return info;
}

struct Bone {
    float m[3][4];
};

Bone at(float x, float y, float z)
{
    return Bone{{{1, 0, 0, x}, {0, 1, 0, y}, {0, 0, 1, z}}};
}

void keep(std::vector<float>& state, const PhysicsActor* e)
{
    for (int i = 0; i < 3; ++i) {
        state.push_back(e->origin[i]);
        state.push_back(e->angles[i]);
        state.push_back(e->velocity[i]);
    }
}

void keep(std::vector<float>& state, const PhysicsTraceResult& r)
{
    state.push_back(r.fraction);
    for (float f : r.endPos)
        state.push_back(f);
    state.push_back(static_cast<float>(r.entityNum));
}

// The level, with the refusal armed before the init operation.
Play play(Refusal refusal, int number)
{
    PhysicsHost& host = PhysicsHost::get();
    host.reset();
    host.setCvar("sv_gravity", 800.0f);
    PhysicsExports exports{};
    Initialize(&host.table, &exports);
    if (refusal == Refusal::One)
        host.refuseOne = number;
    else if (refusal == Refusal::FromThenOn)
        host.allocationsLeft = number;

    Play out;
    exports.Physics_Init();
    const std::vector<unsigned char>& floor = floorBytes();
    const float h = physicstest::FLOOR_HALF;
    exports.NewtonCollide_RegisterTree(0, -h, -1, -h, h, 10, h, static_cast<int>(floor.size()), floor.data());
    exports.Physics_CreateWorld();

    PhysicsActor* crates[3] = {crate(host, 1, COLLISION_BOX, 0, 100), crate(host, 2, COLLISION_CYLINDER, 40, 60),
                               crate(host, 3, COLLISION_CAPSULE, -40, 80)};
    for (PhysicsActor* c : crates)
        exports.Physics_CreateRigidBody(c);

    // A ragdoll of three bones, each of one shape kind, 10 inches apart.
    PhysicsActor* doll = host.addEntity(4).actor();
    doll->modelIndex = 3;
    doll->mass = 60.0f;
    doll->gravityDirection[2] = -1.0f;
    doll->solid = 1;
    doll->physicsState = PHYSICS_STATE_RAGDOLL;
    testhost::ModelImage image;
    image.name("models/doll").bone(-1).bone(0).bone(1);
    image.ragdollInfo(descriptor(0, RAGDOLL_SHAPE_CAPSULE, 3))
        .ragdollInfo(descriptor(1, 0, 3))
        .ragdollInfo(descriptor(2, RAGDOLL_SHAPE_ELLIPSOID, 3));
    host.setModel(doll, image);
    std::vector<Bone> locals(3, at(0, 0, 10)), worlds = {at(0, 40, 60), at(0, 40, 70), at(0, 40, 80)};
    doll->localBoneMatrices = reinterpret_cast<float(*)[3][4]>(locals.data());
    doll->worldBoneMatrices = reinterpret_cast<float(*)[3][4]>(worlds.data());
    exports.Physics_CreateRigidBody(doll);

    auto frames = [&](int n) {
        for (int f = 0; f < n; ++f) {
            exports.Physics_Simulate(FRAME);
            for (PhysicsActor* c : crates)
                exports.Physics_BodyToEntity(c);
            exports.Physics_BodyToEntity(doll);
        }
    };
    frames(20);

    PhysicsTraceResult ray{}, box{};
    exports.Physics_Trace(&ray, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0, 0, -50, -1, -1, 0);
    exports.Physics_Trace(&box, 40, 0, 200, -4, -4, -4, 4, 4, 4, 40, 0, -50, -1, -1, 0);

    std::vector<std::vector<unsigned char>> saved;
    for (PhysicsActor* e : {crates[0], doll}) {
        saved.emplace_back(static_cast<size_t>(std::max(0, exports.Physics_GetSaveSize(e))) + 1);
        exports.Physics_SaveBody(e, saved.back().data());
    }
    frames(3);
    exports.Physics_RestoreBody(crates[0], saved[0].data());
    exports.Physics_RestoreBody(doll, saved[1].data());
    frames(5);

    for (PhysicsActor* c : crates)
        keep(out.state, c);
    keep(out.state, doll);
    keep(out.state, ray);
    keep(out.state, box);

    exports.Physics_DestroyRigidBody(crates[1]);
    exports.Physics_DestroyRigidBody(doll);
    exports.Physics_ClearWorld();
    exports.Physics_Shutdown();

    out.allocations = static_cast<int>(host.callsOf({"Mem_AllocTagged"}).size());
    out.liveAfterShutdown = host.liveBlocks();
    for (const std::string& line : host.lines) {
        if (line == SHORTAGE_LINE)
            ++out.shortageLines;
        else
            out.otherLines.push_back(line);
    }
    host.live.clear();  // reported above; a later reset must not fail this play again
    return out;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A line of the level played without refusals, an operation's failure ("...: ... failed"), a tree
// that could not be registered, or the count of a ragdoll's bones that got bodies.
bool documentedLine(const std::string& line, const std::vector<std::string>& unrefused)
{
    return std::find(unrefused.begin(), unrefused.end(), line) != unrefused.end() || endsWith(line, " failed\n") ||
           endsWith(line, " not registered\n") || line.rfind("Ragdoll for \"models/doll\": ", 0) == 0;
}

// What is wrong with a play: one line for each fault, empty when it passed.
std::string judge(const Play& p, Refusal refusal, const Play& unrefused)
{
    std::string wrong;
    if (p.liveAfterShutdown != 0)
        wrong += std::to_string(p.liveAfterShutdown) + " host blocks live after shut-down\n";
    if (p.shortageLines > 1)
        wrong += std::to_string(p.shortageLines) + " shortage lines for one shortage\n";
    // What the refusals change on the console is the operations' own failure lines.
    for (const std::string& line : p.otherLines)
        if (!documentedLine(line, unrefused.otherLines))
            wrong += "an undocumented line: " + line;
    // One refusal that no operation reported a failure for (the library rode it out on its
    // reserve) changed nothing the host sees.
    if (refusal == Refusal::One && p.otherLines == unrefused.otherLines && p.state != unrefused.state)
        wrong += "the level came out differently\n";
    return wrong;
}

#ifdef _WIN32
std::string playApart(Refusal refusal, int number, const Play& unrefused)
{
    return judge(play(refusal, number), refusal, unrefused);
}
#else
// Longest a play may take before it counts as hung (the sanitizer build is slow).
constexpr unsigned PLAY_SECONDS = 20;

// Plays the level in a child process: an empty text when the play passed, else what went wrong.
std::string playApart(Refusal refusal, int number, const Play& unrefused)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return "fork failed";
    if (child == 0) {
        alarm(PLAY_SECONDS);
        const std::string wrong = judge(play(refusal, number), refusal, unrefused);
        int code = wrong.empty() ? 0 : 1;
        std::fputs(wrong.c_str(), stderr);
#if defined(__SANITIZE_ADDRESS__)
        if (__lsan_do_recoverable_leak_check() != 0)
            code = 1;
#endif
        std::fflush(nullptr);
        _exit(code);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return "waitpid failed";
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGALRM ? "hung" : "died of signal " + std::to_string(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0)
        return "failed its checks (see above)";
    return "";
}
#endif

// The allocation numbers to refuse: every one of the first SWEEP_SAMPLES, then as many more drawn
// with a fixed seed from the rest.
std::vector<int> sweepNumbers(int total)
{
    std::vector<int> numbers;
    for (int n = 0; n < std::min(total, SWEEP_SAMPLES); ++n)
        numbers.push_back(n);
    if (total > SWEEP_SAMPLES) {
        std::mt19937 random(SWEEP_SEED);
        std::uniform_int_distribution<int> pick(SWEEP_SAMPLES, total - 1);
        for (int i = 0; i < SWEEP_SAMPLES; ++i)
            numbers.push_back(pick(random));
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    }
    return numbers;
}

class MemorySweep : public ::testing::Test {
protected:
    void SetUp() override
    {
        floorBytes();
        unrefused = play(Refusal::None, 0);
        ASSERT_EQ(unrefused.liveAfterShutdown, 0);
        ASSERT_EQ(unrefused.shortageLines, 0);
        ASSERT_GT(unrefused.allocations, 10);
    }

    void sweep(Refusal refusal)
    {
        for (int n : sweepNumbers(unrefused.allocations)) {
            const std::string failure = playApart(refusal, n, unrefused);
            EXPECT_EQ(failure, "") << "allocation " << n << " of " << unrefused.allocations << " refused";
        }
    }

    Play unrefused;
};

TEST_F(MemorySweep, OneRefusedAllocationAnywhereLeavesNothingBroken)
{
    sweep(Refusal::One);
}

TEST_F(MemorySweep, EveryAllocationRefusedFromAnyPointOnLeavesNothingBroken)
{
    sweep(Refusal::FromThenOn);
}

TEST_F(MemorySweep, EveryMatrixHandedToTheLibraryIsAligned)
{
    matrixcheck::reset();
    play(Refusal::None, 0);
    int total = 0;
    for (const auto& [function, seen] : matrixcheck::seen()) {
        EXPECT_EQ(seen.misaligned, 0) << function;
        total += seen.aligned;
    }
    EXPECT_GT(matrixcheck::seen()["NewtonCreateBody"].aligned, 4);
    EXPECT_GT(matrixcheck::seen()["NewtonBodyGetMatrix"].aligned, 0);
    EXPECT_GT(matrixcheck::seen()["NewtonBodySetMatrix"].aligned, 0);
    EXPECT_GT(matrixcheck::seen()["NewtonWorldConvexCast"].aligned, 0);
    EXPECT_GT(total, 0);
}

TEST_F(MemorySweep, EveryMatrixOfCollisionBuildingIsAligned)
{
    matrixcheck::reset();
    PhysicsExExports ex{};
    ASSERT_EQ(InitializeEx(&ex), 1);
    ex.PhysicsEx_ResetShapes();
    ex.PhysicsEx_AddBox(-1, 0, -1, 1, 2, 1);
    ex.PhysicsEx_AddSphere(0, 3, 0, 0.5f);
    ex.PhysicsEx_AddCylinder(2, 0, 0, 0, 0, 3, 0.5f, 1);
    ex.PhysicsEx_AddCapsule(-2, 0, 0, 1, 1, 0, 0.5f, 2);
    const float points[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    ex.PhysicsEx_AddConvexHull(4, points);
    physicstest::Source source;
    ASSERT_EQ(ex.PhysicsEx_SerializeShapes(physicstest::appendBytes, &source.bytes), 1);
    const std::map<std::string, matrixcheck::Seen> made = matrixcheck::seen();
    // Reading a shape back, the library makes its parts through its own creators, with matrices of
    // its own: only the walk below is the module's.
    NewtonCollision* shape = ex.PhysicsEx_Deserialize(physicstest::Source::read, &source);
    ASSERT_NE(shape, nullptr);
    matrixcheck::reset();
    // The caller's matrix need not be aligned: the module hands the library its own copy.
    alignas(16) float buffer[17] = {};
    float* shifted = buffer + 1;
    shifted[0] = shifted[5] = shifted[10] = shifted[15] = 1.0f;
    int faces = 0;
    ex.PhysicsEx_ForEachPolygon(shape, shifted, [](void* n, int, const float*, int) { ++*static_cast<int*>(n); },
                                &faces);
    EXPECT_GT(faces, 0);
    ex.PhysicsEx_ReleaseCollision(shape);
    ex.PhysicsEx_Shutdown();
    for (const char* function :
         {"NewtonCreateBox", "NewtonCreateSphere", "NewtonCreateCylinder", "NewtonCreateCapsule", "NewtonCreateConvexHull"}) {
        ASSERT_EQ(made.count(function), 1u) << function;
        EXPECT_GT(made.at(function).aligned, 0) << function;
        EXPECT_EQ(made.at(function).misaligned, 0) << function;
    }
    EXPECT_EQ(matrixcheck::seen()["NewtonCollisionForEachPolygonDo"].aligned, 1);
    EXPECT_EQ(matrixcheck::seen()["NewtonCollisionForEachPolygonDo"].misaligned, 0);
}

}  // namespace
