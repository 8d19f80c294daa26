#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "SerialFormat.h"
#include "TestWorld.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Sink {
    Bytes bytes;
    int writes = 0;
};

void sinkWrite(void* handle, const void* buffer, int size) {
    Sink* s = static_cast<Sink*>(handle);
    ++s->writes;
    const unsigned char* p = static_cast<const unsigned char*>(buffer);
    s->bytes.insert(s->bytes.end(), p, p + size);
}

// A read cursor over bytes: a read past the end is filled with zeros, as the module's cursor does.
struct Cursor {
    const Bytes* bytes;
    size_t at = 0;
    int reads = 0;
};

void cursorRead(void* handle, void* buffer, int size) {
    Cursor* c = static_cast<Cursor*>(handle);
    ++c->reads;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    const size_t n = std::min(static_cast<size_t>(size), c->bytes->size() - c->at);
    if (n) std::memcpy(out, c->bytes->data() + c->at, n);
    std::memset(out + n, 0, static_cast<size_t>(size) - n);
    c->at += n;
}

void put32(Bytes& b, size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t get32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void putFloat(Bytes& b, size_t at, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    put32(b, at, bits);
}

// Makes the header's length and CRC agree with the bytes again.
void reseal(Bytes& b) {
    using namespace newton::serial;
    if (b.size() < kHeaderSize) return;
    put32(b, kLengthOffset, static_cast<std::uint32_t>(b.size() - kHeaderSize));
    std::uint32_t crc = crc32(0, b.data(), kCrcOffset);
    crc = crc32(crc, b.data() + kHeaderSize, b.size() - kHeaderSize);
    put32(b, kCrcOffset, crc);
}

class SerializeTest : public WorldTest {
protected:
    Bytes serialize(const NewtonCollision* c, int* writes = nullptr) {
        Sink s;
        NewtonCollisionSerialize(world, c, sinkWrite, &s);
        if (writes) *writes = s.writes;
        return s.bytes;
    }

    NewtonCollision* read(const Bytes& b) {
        Cursor c{&b};
        return NewtonCreateCollisionFromSerialization(world, cursorRead, &c);
    }

    // Two triangles of attribute 7 making the square [-5, 5] x [-5, 5] at y = 0, and one quad of attribute 9
    // beside it, facing up.
    NewtonCollision* floorTree(int optimize = 1) {
        NewtonCollision* tree = NewtonCreateTreeCollision(world, 3);
        NewtonTreeCollisionBeginBuild(tree);
        const float t0[] = {-5, 0, -5, -5, 0, 5, 5, 0, 5};
        const float t1[] = {-5, 0, -5, 5, 0, 5, 5, 0, -5};
        // A stride of 16 bytes: the fourth float of each point is not part of it.
        const float quad[] = {5, 0, -5, 99, 5, 0, 5, 99, 15, 0, 5, 99, 15, 0, -5, 99};
        NewtonTreeCollisionAddFace(tree, 3, t0, 12, 7);
        NewtonTreeCollisionAddFace(tree, 3, t1, 12, 7);
        NewtonTreeCollisionAddFace(tree, 4, quad, 16, 9);
        NewtonTreeCollisionEndBuild(tree, optimize);
        return tree;
    }

    // One valid blob of every kind.
    std::vector<Bytes> samples() {
        std::vector<Bytes> out;
        const Mat offset = rotatedZ(30, 1, 2, 3);
        std::vector<NewtonCollision*> made = {
            NewtonCreateBox(world, 1, 2, 3, 4, offset.data()),
            NewtonCreateSphere(world, 0.5f, 0.5f, 0.5f, 0, nullptr),
            NewtonCreateSphere(world, 1, 2, 3, 0, offset.data()),
            NewtonCreateCylinder(world, 0.5f, 2, 0, nullptr),
            NewtonCreateCone(world, 0.5f, 2, 0, offset.data()),
            NewtonCreateCapsule(world, 0.5f, 2, 0, nullptr),
            NewtonCreateChamferCylinder(world, 0.5f, 0.2f, 0, nullptr),
        };
        const float cloud[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
        made.push_back(NewtonCreateConvexHull(world, 5, cloud, 12, 0.001f, 0, offset.data()));
        NewtonCollision* parts[2] = {made[0], made[7]};
        made.push_back(NewtonCreateCompoundCollision(world, 2, parts, 5));
        made.push_back(floorTree());
        for (NewtonCollision* c : made) {
            EXPECT_NE(c, nullptr);
            out.push_back(serialize(c));
            NewtonReleaseCollision(world, c);
        }
        return out;
    }
};

TEST_F(SerializeTest, EveryKindReadsBackToTheSameCollision) {
    for (const Bytes& blob : samples()) {
        ASSERT_GT(blob.size(), newton::serial::kHeaderSize);
        Cursor cursor{&blob};
        NewtonCollision* back = NewtonCreateCollisionFromSerialization(world, cursorRead, &cursor);
        ASSERT_NE(back, nullptr) << "kind " << (blob[6] | blob[7] << 8);
        EXPECT_EQ(cursor.reads, 2);  // the header, then the payload in one call
        EXPECT_EQ(cursor.at, blob.size());
        int writes = 0;
        EXPECT_EQ(serialize(back, &writes), blob);
        EXPECT_EQ(writes, 2);
        NewtonReleaseCollision(world, back);
    }
}

TEST_F(SerializeTest, ReadBackShapesKeepTheirMassProperties) {
    const Mat offset = rotatedZ(90, 1, 2, 3);
    NewtonCollision* box = NewtonCreateBox(world, 1, 2, 3, 0, offset.data());
    NewtonCollision* back = read(serialize(box));
    ASSERT_NE(back, nullptr);
    float i0[3], o0[3], i1[3], o1[3];
    NewtonConvexCollisionCalculateInertialMatrix(box, i0, o0);
    NewtonConvexCollisionCalculateInertialMatrix(back, i1, o1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(i0[k], i1[k], 1e-5f);
        EXPECT_NEAR(o0[k], o1[k], 1e-5f);
    }
    NewtonReleaseCollision(world, box);
    NewtonReleaseCollision(world, back);
}

void countFace(void* ud, int, const float*, int) { ++*static_cast<int*>(ud); }

TEST_F(SerializeTest, ATreeBuiltFromFacesReadBackHoldsABox) {
    NewtonCollision* built = floorTree();
    const Bytes blob = serialize(built);
    NewtonReleaseCollision(world, built);
    NewtonCollision* tree = read(blob);
    ASSERT_NE(tree, nullptr);
    int faces = 0;
    NewtonCollisionForEachPolygonDo(tree, nullptr, countFace, &faces);
    EXPECT_GE(faces, 2);

    const Mat at = identity();
    NewtonBody* ground = NewtonCreateBody(world, tree, at.data());
    NewtonBodySetMassMatrix(ground, 10, 1, 1, 1);  // a tree stays static
    float mass, ixx, iyy, izz;
    NewtonBodyGetMassMatrix(ground, &mass, &ixx, &iyy, &izz);
    EXPECT_EQ(mass, 0);
    NewtonReleaseCollision(world, tree);

    for (float x : {0.0f, 10.0f}) {  // on the triangles and on the quad
        NewtonBody* box = dynamicBox(1, x, 1, 0);
        NewtonBodySetForceAndTorqueCallback(box, [](const NewtonBody* b, float, int) {
            const float f[3] = {0, -9.81f, 0};
            NewtonBodySetForce(b, f);
        });
        for (int i = 0; i < 120; ++i) NewtonUpdate(world, 1.0f / 60);
        const Mat m = matrixOf(box);
        EXPECT_NEAR(m[13], 0.5f, 0.05f) << x;
        EXPECT_NEAR(m[12], x, 0.05f);
        NewtonDestroyBody(world, box);
    }
}

TEST_F(SerializeTest, AnEmptyTreeIsValidAndHoldsNothing) {
    NewtonCollision* tree = NewtonCreateTreeCollision(world, 0);
    NewtonTreeCollisionBeginBuild(tree);
    const float bad[] = {0, 0, 0, 1, 0, 0, NAN, 0, 1};
    NewtonTreeCollisionAddFace(tree, 3, bad, 12, 1);   // refused: not finite
    NewtonTreeCollisionAddFace(tree, 2, bad, 12, 1);   // refused: two points
    NewtonTreeCollisionAddFace(tree, 3, bad, 8, 1);    // refused: stride
    NewtonTreeCollisionEndBuild(tree, 1);
    NewtonCollision* back = read(serialize(tree));
    ASSERT_NE(back, nullptr);
    int faces = 0;
    NewtonCollisionForEachPolygonDo(back, nullptr, countFace, &faces);
    EXPECT_EQ(faces, 0);
    const Mat at = identity();
    NewtonBody* ground = NewtonCreateBody(world, back, at.data());
    NewtonBody* box = dynamicBox(1, 0, 1, 0);
    NewtonBodySetForceAndTorqueCallback(box, [](const NewtonBody* b, float, int) {
        const float f[3] = {0, -9.81f, 0};
        NewtonBodySetForce(b, f);
    });
    for (int i = 0; i < 60; ++i) NewtonUpdate(world, 1.0f / 60);
    EXPECT_LT(matrixOf(box)[13], -1.0f);  // fell through
    (void)ground;
    NewtonReleaseCollision(world, tree);
    NewtonReleaseCollision(world, back);
}

TEST_F(SerializeTest, CorruptBlobsGiveNull) {
    using namespace newton::serial;
    const std::vector<Bytes> good = samples();
    const Bytes& box = good[0];    // a box: shape id, matrix, three sizes
    const Bytes& hull = good[7];
    const Bytes& tree = good[9];
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    auto edit = [&](const char* what, const Bytes& from, auto change, bool resealIt) {
        Bytes b = from;
        change(b);
        if (resealIt) reseal(b);
        cases.push_back({what, b});
    };
    cases.push_back({"empty", {}});
    cases.push_back({"header only", Bytes(box.begin(), box.begin() + kHeaderSize)});
    cases.push_back({"truncated payload", Bytes(box.begin(), box.end() - 1)});
    edit("wrong magic", box, [](Bytes& b) { b[0] ^= 1; }, true);
    edit("wrong version", box, [](Bytes& b) { b[kVersionOffset] = 2; }, true);
    edit("unknown kind", box, [](Bytes& b) { b[kKindOffset] = 42; }, true);
    edit("kind zero", box, [](Bytes& b) { b[kKindOffset] = 0; }, true);
    edit("wrong CRC", box, [](Bytes& b) { b[kCrcOffset] ^= 0x80; }, false);
    edit("payload bit flipped", box, [](Bytes& b) { b[kHeaderSize + 10] ^= 4; }, false);
    edit("length beyond the cap", box, [](Bytes& b) { put32(b, kLengthOffset, kMaxPayload + 1); }, false);
    edit("length larger than the bytes", box, [](Bytes& b) { put32(b, kLengthOffset, get32(b, kLengthOffset) + 4); },
         false);
    edit("trailing bytes", box, [](Bytes& b) { b.push_back(0); }, true);
    edit("NaN size", box, [](Bytes& b) { putFloat(b, kHeaderSize + 4 + kMatrixSize, NAN); }, true);
    edit("infinite matrix", box, [](Bytes& b) { putFloat(b, kHeaderSize + 4 + 12 * 4, INFINITY); }, true);
    edit("huge size", box, [](Bytes& b) { putFloat(b, kHeaderSize + 4 + kMatrixSize, 1e30f); }, true);
    edit("matrix not orthonormal", box, [](Bytes& b) { putFloat(b, kHeaderSize + 4, 2); }, true);
    edit("matrix last column", box, [](Bytes& b) { putFloat(b, kHeaderSize + 4 + 15 * 4, 2); }, true);
    edit("sphere of unequal radii", good[1], [](Bytes& b) { putFloat(b, kHeaderSize + 4 + kMatrixSize, 2); }, true);
    edit("hull count too large", hull, [](Bytes& b) { put32(b, kHeaderSize + 4 + kMatrixSize, 1000000); }, true);
    edit("hull count below four", hull, [](Bytes& b) { put32(b, kHeaderSize + 4 + kMatrixSize, 3); }, true);
    edit("flat hull", hull, [](Bytes& b) {
        const size_t points = kHeaderSize + 4 + kMatrixSize + 4;
        const std::uint32_t n = get32(b, points - 4);
        for (std::uint32_t i = 0; i < n; ++i) putFloat(b, points + 12 * i + 8, 0);
    }, true);
    edit("tree vertex count too large", tree, [](Bytes& b) { put32(b, kHeaderSize + 4, 0x40000000); }, true);
    edit("tree face count too large", tree, [](Bytes& b) { put32(b, kHeaderSize + 8, 0xFFFFFFFF); }, true);
    edit("tree face of two points", tree, [](Bytes& b) { put32(b, b.size() - 8, 2); }, true);
    edit("tree face beyond the points", tree, [](Bytes& b) { put32(b, b.size() - 8, 1000); }, true);
    edit("tree points left over", tree, [](Bytes& b) { put32(b, b.size() - 8, 3); }, true);
    edit("compound child length beyond", good[8], [](Bytes& b) { put32(b, kHeaderSize + 8 + 4, 100000); }, true);
    edit("compound child kind", good[8], [](Bytes& b) { b[kHeaderSize + 8] = kCompound; }, true);
    edit("compound count zero", good[8], [](Bytes& b) { put32(b, kHeaderSize + 4, 0); }, true);
    edit("compound count too large", good[8], [](Bytes& b) { put32(b, kHeaderSize + 4, 0x7FFFFFFF); }, true);
    for (const Case& c : cases) {
        NewtonCollision* shape = read(c.bytes);
        EXPECT_EQ(shape, nullptr) << c.what;
        if (shape) NewtonReleaseCollision(world, shape);
    }
}

TEST_F(SerializeTest, MutatedBlobsNeverCrashAndNeverLeak) {
    const std::vector<Bytes> good = samples();
    std::mt19937 rng(12345);
    int accepted = 0;
    constexpr int kRounds = 100000;
    for (int round = 0; round < kRounds; ++round) {
        Bytes b = good[rng() % good.size()];
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits && !b.empty(); ++e) {
            switch (rng() % 4) {
                case 0: b[rng() % b.size()] ^= static_cast<unsigned char>(1u << (rng() % 8)); break;
                case 1: b.resize(rng() % b.size()); break;
                case 2: {  // splice a run of bytes from another blob
                    const Bytes& other = good[rng() % good.size()];
                    const size_t from = rng() % other.size(), to = rng() % b.size();
                    const size_t n = std::min<size_t>(1 + rng() % 16, std::min(other.size() - from, b.size() - to));
                    std::memcpy(b.data() + to, other.data() + from, n);
                    break;
                }
                default: b[rng() % b.size()] = static_cast<unsigned char>(rng()); break;
            }
        }
        // A cut header keeps no stray length either.
        if (b.size() < newton::serial::kHeaderSize && b.size() > newton::serial::kLengthOffset)
            b.resize(newton::serial::kLengthOffset);
        // Most rounds reseal the blob so the structure checks behind the CRC get the mutations too. The others
        // keep a length the blob can hold: a length up to the cap costs a payload buffer of that size (the
        // corrupt-blob table has those).
        if (rng() % 4 != 0) {
            reseal(b);
        } else if (b.size() >= newton::serial::kHeaderSize && get32(b, newton::serial::kLengthOffset) > 4096) {
            put32(b, newton::serial::kLengthOffset, static_cast<std::uint32_t>(b.size() - newton::serial::kHeaderSize));
        }
        NewtonCollision* shape = read(b);
        if (shape) {
            ++accepted;
            NewtonReleaseCollision(world, shape);
        }
    }
    EXPECT_LT(accepted, kRounds);
}

}  // namespace
