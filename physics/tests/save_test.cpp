// Save records through the exported operations: a plain body's and a ragdoll's record written
// from the library's state and read back into it, the layout of the entries, the joints rebuilt
// after a restore, and records that come back damaged from a saved game.
#include <cmath>
#include <cstring>
#include <limits>

#include "baselib.h"
#include "convert.h"
#include "crate_bounds.h"
#include "ragdoll_fixture.h"

namespace {

using namespace ragdolltest;
using Bytes = std::vector<unsigned char>;
constexpr unsigned char FILL = 0xAB;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();
// Poses that went to metres and back: 39.37 is not quite the inverse of 0.0254.
constexpr float INCH_TOLERANCE = 1e-3f;

std::vector<float> floatsAt(const Bytes& record, int offset, int count)
{
    std::vector<float> out(static_cast<size_t>(count));
    std::memcpy(out.data(), record.data() + offset, out.size() * sizeof(float));
    return out;
}

void setFloat(Bytes& record, int offset, float value)
{
    std::memcpy(record.data() + offset, &value, sizeof value);
}

std::vector<float> matrixOf(const NewtonBody* b)
{
    std::vector<float> m(16);
    NewtonBodyGetMatrix(b, m.data());
    return m;
}

std::vector<float> velocityOf(const NewtonBody* b)
{
    std::vector<float> v(3);
    NewtonBodyGetVelocity(b, v.data());
    return v;
}

std::vector<float> omegaOf(const NewtonBody* b)
{
    std::vector<float> w(3);
    NewtonBodyGetOmega(b, w.data());
    return w;
}

std::vector<float> flat(const float m[3][4])
{
    return std::vector<float>(&m[0][0], &m[0][0] + 12);
}

// Where each slot's entry starts: 48 bytes for a static bone, 136 for any other.
std::vector<int> entryOffsets(const PhysicsRagdoll* r)
{
    std::vector<int> at;
    int next = 0;
    for (int i = 0; i < r->boneCapacity; ++i) {
        at.push_back(next);
        next += (r->bones[i].flags & BONE_STATIC) ? 48 : 136;
    }
    return at;
}

class SaveTest : public RagdollTest {
protected:
    // A 16-inch crate with a body of mass 10.
    PhysicsActor* crate(Vec3 origin = {0, 0, 30})
    {
        PhysicsActor* e = host.addEntity(50 + static_cast<int>(made.size())).actor();
        physicstest::setFallingCrate(e, origin);
        exports.Physics_CreateRigidBody(e);
        EXPECT_NE(e->physicsObject, nullptr);
        made.push_back(e);
        clearLogs();
        return e;
    }

    // Ten slots, of which three are dynamic: the root (the default box), bone 3 jointed to the
    // root and bone 6 jointed to bone 3; every bone 10 inches above its parent.
    PhysicsActor* tenSlots()
    {
        const Vec3 lo = {-3, -3, 0}, hi = {3, 3, 6};
        const std::vector<RagdollBoneInfo> infos = {descriptor(3, 0, lo, hi),
                                                    descriptor(6, 0, lo, hi, 0.25f, {1, 0, 0})};
        PhysicsActor* e = entity({-1, 0, 1, 2, 3, 4, 5, 6, 7, 8}, infos, pose(2, 3, 60, 30));
        exports.Physics_CreateRigidBody(e);
        EXPECT_NE(ragdollOf(e), nullptr);
        clearLogs();
        return e;
    }

    // The bodies' states, and each bone's local and world matrices, to see that nothing changed.
    std::vector<float> snapshot(const PhysicsActor* e)
    {
        std::vector<float> out;
        auto add = [&out](const std::vector<float>& v) {
            out.insert(out.end(), v.begin(), v.end());
        };
        if (const PhysicsRagdoll* r = ragdollOf(e)) {
            for (int i = 0; i < r->boneCapacity; ++i) {
                const PhysicsRagdollBone& b = r->bones[i];
                add(flat(b.localMatrix));
                add(flat(b.worldMatrix));
                if (b.body) {
                    add(matrixOf(b.body));
                    add(velocityOf(b.body));
                    add(omegaOf(b.body));
                }
            }
        } else {
            const auto* b = static_cast<const NewtonBody*>(e->physicsObject);
            add(matrixOf(b));
            add(velocityOf(b));
            add(omegaOf(b));
        }
        return out;
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            exports.Physics_Simulate(FRAME);
    }
};

TEST_F(SaveTest, ABodyRecordIsTheLibrarysStateWithoutConversionAndIsAppliedTheSameWay)
{
    PhysicsActor* e = crate();
    const auto* body = static_cast<const NewtonBody*>(e->physicsObject);
    frames(5);
    ASSERT_EQ(exports.Physics_GetSaveSize(e), 88);

    // Written as the library gives it, and nothing past the 88 bytes.
    Bytes record(88 + 8, FILL);
    ASSERT_EQ(exports.Physics_SaveBody(e, record.data()), 1);
    EXPECT_EQ(floatsAt(record, 0, 16), matrixOf(body));
    EXPECT_EQ(floatsAt(record, 64, 3), velocityOf(body));
    EXPECT_EQ(floatsAt(record, 76, 3), omegaOf(body));
    EXPECT_LT(velocityOf(body)[1], 0.0f);  // falling: the record holds a moving body
    for (size_t i = 88; i < record.size(); ++i)
        EXPECT_EQ(record[i], FILL) << "byte " << i;

    // A record made by hand: a quarter turn about the library's y axis at (1, 2, 3) metres.
    const std::vector<float> m = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 2, 3, 1};
    const std::vector<float> v = {0.5f, -1, 2}, w = {0.1f, 0.2f, -0.3f};
    Bytes made(88);
    std::memcpy(made.data(), m.data(), 64);
    std::memcpy(made.data() + 64, v.data(), 12);
    std::memcpy(made.data() + 76, w.data(), 12);
    ASSERT_EQ(exports.Physics_RestoreBody(e, made.data()), 1);
    expectNear(matrixOf(body), 0, m, 1e-6f);
    expectNear(velocityOf(body), 0, v, 1e-6f);
    expectNear(omegaOf(body), 0, w, 1e-6f);
    // The entity is left for the next copy from the body.
    EXPECT_FLOAT_EQ(e->origin[2], 30.0f);
    EXPECT_TRUE(host.lines.empty());
}

TEST_F(SaveTest, WithoutAnObjectOrABufferNothingIsWrittenOrRead)
{
    PhysicsActor* none = host.addEntity(70).actor();
    PhysicsActor* noRagdoll = host.addEntity(71).actor();
    noRagdoll->physicsState = PHYSICS_STATE_RAGDOLL;  // asked for, never made
    Bytes buffer(200, FILL);
    for (PhysicsActor* e : {none, noRagdoll, static_cast<PhysicsActor*>(nullptr)}) {
        EXPECT_EQ(exports.Physics_GetSaveSize(e), 0);
        EXPECT_EQ(exports.Physics_SaveBody(e, buffer.data()), 0);
        EXPECT_EQ(exports.Physics_RestoreBody(e, buffer.data()), 0);
    }
    EXPECT_EQ(buffer, Bytes(200, FILL));

    PhysicsActor* body = crate();
    PhysicsActor* ragdoll = tenSlots();
    for (PhysicsActor* e : {body, ragdoll}) {
        const std::vector<float> before = snapshot(e);
        log.reset();
        EXPECT_EQ(exports.Physics_SaveBody(e, nullptr), 0);
        EXPECT_EQ(exports.Physics_RestoreBody(e, nullptr), 0);
        EXPECT_EQ(snapshot(e), before);
        EXPECT_TRUE(log.calls.empty());
    }
    EXPECT_TRUE(host.lines.empty());
}

TEST_F(SaveTest, ARagdollRecordHoldsOneEntryPerSlotInSlotOrder)
{
    PhysicsActor* e = tenSlots();
    const PhysicsRagdoll* r = ragdollOf(e);
    ASSERT_EQ(r->boneCapacity, 10);
    ASSERT_EQ(r->dynamicBoneCount, 3);
    EXPECT_EQ(entryOffsets(r), (std::vector<int>{0, 136, 184, 232, 368, 416, 464, 600, 648, 696}));
    ASSERT_EQ(exports.Physics_GetSaveSize(e), 10 * 48 + 3 * 88);
    frames(5);

    Bytes record(744 + 8, FILL);
    ASSERT_EQ(exports.Physics_SaveBody(e, record.data()), 1);
    int at = 0;
    for (int i = 0; i < 10; ++i) {
        const PhysicsRagdollBone& b = r->bones[i];
        EXPECT_EQ(floatsAt(record, at, 12), flat(b.localMatrix)) << "slot " << i;
        if (b.flags & BONE_STATIC) {
            at += 48;
            continue;
        }
        ASSERT_NE(b.body, nullptr);
        EXPECT_EQ(floatsAt(record, at + 48, 16), matrixOf(b.body)) << "slot " << i;
        EXPECT_EQ(floatsAt(record, at + 112, 3), velocityOf(b.body)) << "slot " << i;
        EXPECT_EQ(floatsAt(record, at + 124, 3), omegaOf(b.body)) << "slot " << i;
        at += 136;
    }
    EXPECT_EQ(at, 744);
    for (size_t i = 744; i < record.size(); ++i)
        EXPECT_EQ(record[i], FILL) << "byte " << i;
}

TEST_F(SaveTest, ARagdollComesBackToItsSavedPoseAndEveryJointIsRebuiltThere)
{
    PhysicsActor* e = tenSlots();
    PhysicsRagdoll* r = ragdollOf(e);
    frames(10);
    exports.Physics_BodyToEntity(e);  // the bones read their bodies, as in every frame
    Bytes record(static_cast<size_t>(exports.Physics_GetSaveSize(e)));
    ASSERT_EQ(exports.Physics_SaveBody(e, record.data()), 1);
    const std::vector<float> saved = snapshot(e);

    // The ragdoll moves on, and the local poses change as the host's animation would.
    frames(20);
    exports.Physics_BodyToEntity(e);
    for (int i = 0; i < r->boneCapacity; ++i)
        r->bones[i].localMatrix[2][3] += 5.0f;
    const std::vector<float> bodyMatrix3(r->bones[3].bodyMatrix, r->bones[3].bodyMatrix + 16);
    NewtonJoint* oldJoints[2] = {r->bones[3].joint, r->bones[6].joint};
    clearLogs();

    ASSERT_EQ(exports.Physics_RestoreBody(e, record.data()), 1);
    expectNear(snapshot(e), 0, saved, INCH_TOLERANCE);
    // A dynamic bone's world pose is its body's; a static one follows its parent.
    for (int i = 0; i < r->boneCapacity; ++i) {
        const PhysicsRagdollBone& b = r->bones[i];
        float want[3][4];
        if (b.body)
            Physics_MatrixToBone(floatsAt(record, entryOffsets(r)[i] + 48, 16).data(), want);
        else
            Lb_ConcatTransforms(b.parent->worldMatrix, b.localMatrix, want);
        expectNear(flat(b.worldMatrix), 0, flat(want), 1e-5f);
    }
    // The pose read last stays until the next update reads the body.
    EXPECT_EQ(std::vector<float>(r->bones[3].bodyMatrix, r->bones[3].bodyMatrix + 16), bodyMatrix3);

    // Both joints rebuilt after every pose was back: the old ones destroyed, the new ones at the
    // bones' restored origins.
    const std::vector<Call> destroyed = log.of("NewtonDestroyJoint");
    ASSERT_EQ(destroyed.size(), 2u);
    EXPECT_EQ(destroyed[0].target, oldJoints[0]);
    EXPECT_EQ(destroyed[1].target, oldJoints[1]);
    const std::vector<Call> balls = log.of("NewtonConstraintCreateBall");
    ASSERT_EQ(balls.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        const PhysicsRagdollBone& b = r->bones[k == 0 ? 3 : 6];
        expectNear(balls[k].floats, 0,
                   {b.worldMatrix[0][3] * K, b.worldMatrix[2][3] * K, b.worldMatrix[1][3] * K});
        EXPECT_EQ(b.joint, balls[k].pointers.back());
    }
    // Bone 6's pin (1, 0, 0) turned by bone 3's restored pose, in the library's axes.
    const float pin[3] = {1, 0, 0};
    float turned[3];
    Lb_VectorRotate(pin, r->bones[3].worldMatrix, turned);
    const std::vector<Call> limits = log.of("NewtonBallSetConeLimits");
    ASSERT_EQ(limits.size(), 2u);
    expectNear(limits[1].floats, 0, {turned[0], turned[2], turned[1]}, 1e-5f);
    EXPECT_TRUE(host.lines.empty());
}

TEST_F(SaveTest, ARagdollRestoredFromTheRecordItJustWroteRebuildsEveryJoint)
{
    PhysicsActor* e = tenSlots();
    PhysicsRagdoll* r = ragdollOf(e);
    Bytes record(static_cast<size_t>(exports.Physics_GetSaveSize(e)));
    ASSERT_EQ(exports.Physics_SaveBody(e, record.data()), 1);
    const std::vector<float> before = snapshot(e);
    clearLogs();
    ASSERT_EQ(exports.Physics_RestoreBody(e, record.data()), 1);
    expectNear(snapshot(e), 0, before, INCH_TOLERANCE);
    EXPECT_EQ(log.of("NewtonDestroyJoint").size(), 2u);
    EXPECT_EQ(log.of("NewtonConstraintCreateBall").size(), 2u);
    EXPECT_EQ(log.of("NewtonBallSetConeLimits").size(), 2u);
    EXPECT_NE(r->bones[3].joint, nullptr);
    EXPECT_NE(r->bones[6].joint, nullptr);
}

TEST_F(SaveTest, ADynamicBoneWithoutABodyKeepsItsEntrysBodyBytesAndTheRestoreIgnoresThem)
{
    log.failCreateBodyAt = 1;  // bone 3's body
    PhysicsActor* e = tenSlots();
    PhysicsRagdoll* r = ragdollOf(e);
    ASSERT_EQ(r->bones[3].body, nullptr);
    ASSERT_EQ(r->bones[3].flags & BONE_STATIC, 0);
    ASSERT_EQ(r->bones[6].jointParent, &r->bones[0]);
    ASSERT_EQ(exports.Physics_GetSaveSize(e), 744);

    Bytes record(744, FILL);
    ASSERT_EQ(exports.Physics_SaveBody(e, record.data()), 1);
    const int bone3 = 48 + 88 + 2 * 48;  // after the root's entry and two static ones
    EXPECT_EQ(floatsAt(record, bone3, 12), flat(r->bones[3].localMatrix));
    for (int i = bone3 + 48; i < bone3 + 136; ++i)
        EXPECT_EQ(record[static_cast<size_t>(i)], FILL) << "byte " << i;

    // Whatever those bytes hold, the bone follows its parent with the entry's local pose.
    for (int i = bone3 + 48; i < bone3 + 136; i += 4)
        setFloat(record, i, NaN);
    setFloat(record, bone3 + 11 * 4, 17.0f);  // the local pose's z
    ASSERT_EQ(exports.Physics_RestoreBody(e, record.data()), 1);
    float want[3][4];
    Lb_ConcatTransforms(r->bones[2].worldMatrix, r->bones[3].localMatrix, want);
    EXPECT_FLOAT_EQ(r->bones[3].localMatrix[2][3], 17.0f);
    expectNear(flat(r->bones[3].worldMatrix), 0, flat(want), 1e-5f);
    EXPECT_TRUE(host.lines.empty());
}

TEST_F(SaveTest, ADamagedRecordIsRefusedWholeWithALine)
{
    struct Case {
        const char* what;
        bool ragdoll;
        int offset;  // of the float to spoil
        float value;
        int slot;  // the slot the line names
    };
    const char* bodyLine = "Physics_RestoreBody: bad save record for entity %i, nothing restored\n";
    const char* boneLine =
        "PhysicsRagdoll_Restore: bad save record for entity %i at bone slot %i, nothing restored\n";
    // The ten slots' entries start at 0, 136, 184, 232, 368, 416, 464, 600, 648 and 696; slots
    // 0, 3 and 6 are dynamic.
    const Case cases[] = {
        {"body matrix not a number", false, 5 * 4, NaN, 0},
        {"body position infinite", false, 13 * 4, INF, 0},
        {"body velocity not a number", false, 64 + 4, NaN, 0},
        {"body omega infinite", false, 76 + 8, -INF, 0},
        {"body matrix corner not 1", false, 15 * 4, 0.0f, 0},
        {"body matrix last column not 0", false, 3 * 4, 0.5f, 0},
        {"root's local pose", true, 0, INF, 0},
        {"static bone's local pose", true, 136 + 3 * 4, NaN, 1},
        {"dynamic bone's matrix last column", true, 232 + 48 + 7 * 4, 1.0f, 3},
        {"deepest dynamic bone's omega", true, 464 + 124, NaN, 6},
        {"last static bone's local pose", true, 744 - 4, NaN, 9},
    };
    PhysicsActor* body = crate();
    PhysicsActor* ragdoll = tenSlots();
    frames(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhysicsActor* e = c.ragdoll ? ragdoll : body;
        Bytes record(static_cast<size_t>(exports.Physics_GetSaveSize(e)));
        ASSERT_EQ(exports.Physics_SaveBody(e, record.data()), 1);
        setFloat(record, c.offset, c.value);
        frames(1);
        const std::vector<float> before = snapshot(e);
        clearLogs();
        EXPECT_EQ(exports.Physics_RestoreBody(e, record.data()), 0);
        EXPECT_EQ(snapshot(e), before);
        EXPECT_TRUE(log.of("NewtonDestroyJoint").empty());
        char line[200];
        if (c.ragdoll)
            std::snprintf(line, sizeof line, boneLine, e->number, c.slot);
        else
            std::snprintf(line, sizeof line, bodyLine, e->number);
        EXPECT_EQ(host.lines, std::vector<std::string>{line});
    }
}

TEST_F(SaveTest, ABodyMatrixThatIsNoRotationIsRefusedWholeAndOneThatIsIsTaken)
{
    // Rows 0 to 2 of a 30-degree turn about the physics y axis, then changed.
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    using Rows = std::array<float, 9>;
    const Rows turn = {c, 0, -s, 0, 1, 0, s, 0, c};
    struct Case {
        const char* what;
        Rows rows;
        bool taken;
    };
    const Case cases[] = {
        {"a turn", turn, true},
        {"a turn off by float rounding", {c + 2e-7f, 0, -s, 0, 1 - 1e-7f, 0, s, 1e-7f, c}, true},
        {"the first row stretched", {1.01f * c, 0, -1.01f * s, 0, 1, 0, s, 0, c}, false},
        {"every row stretched alike", {2 * c, 0, -2 * s, 0, 2, 0, 2 * s, 0, 2 * c}, false},
        {"the second row skewed towards the first", {c, 0, -s, 0.05f * c, 1, -0.05f * s, s, 0, c}, false},
        {"a row of zeros", {c, 0, -s, 0, 0, 0, s, 0, c}, false},
        {"the third row mirrored", {c, 0, -s, 0, 1, 0, -s, 0, -c}, false},
    };
    const char* bodyLine = "Physics_RestoreBody: bad save record for entity %i, nothing restored\n";
    const char* boneLine =
        "PhysicsRagdoll_Restore: bad save record for entity %i at bone slot %i, nothing restored\n";
    PhysicsActor* body = crate();
    PhysicsActor* ragdoll = tenSlots();
    frames(3);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The body's own record, and the ragdoll's with the matrix of its dynamic slot 3 changed.
        for (PhysicsActor* e : {body, ragdoll}) {
            const bool isRagdoll = e == ragdoll;
            const int matrixAt = isRagdoll ? entryOffsets(ragdollOf(e))[3] + 48 : 0;
            Bytes record(static_cast<size_t>(exports.Physics_GetSaveSize(e)));
            ASSERT_EQ(exports.Physics_SaveBody(e, record.data()), 1);
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col)
                    setFloat(record, matrixAt + (4 * row + col) * 4, k.rows[3 * row + col]);
            frames(1);
            const std::vector<float> before = snapshot(e);
            clearLogs();
            EXPECT_EQ(exports.Physics_RestoreBody(e, record.data()), k.taken ? 1 : 0);
            if (k.taken) {
                EXPECT_TRUE(host.lines.empty());
                const NewtonBody* b = isRagdoll ? ragdollOf(e)->bones[3].body
                                                : static_cast<const NewtonBody*>(e->physicsObject);
                const std::vector<float> m = matrixOf(b);
                for (int i = 0; i < 9; ++i)
                    EXPECT_NEAR(m[static_cast<size_t>(4 * (i / 3) + i % 3)], k.rows[static_cast<size_t>(i)], 1e-4f);
                continue;
            }
            EXPECT_EQ(snapshot(e), before);
            char line[200];
            if (isRagdoll)
                std::snprintf(line, sizeof line, boneLine, e->number, 3);
            else
                std::snprintf(line, sizeof line, bodyLine, e->number);
            EXPECT_EQ(host.lines, std::vector<std::string>{line});
        }
    }
}

}  // namespace
