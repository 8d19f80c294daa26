#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "Memory.h"
#include "Newton.h"
#include "TestWorld.h"

namespace {

// A heap that records every live block with its owner tag, so frees can be checked against the pair.
struct Ledger {
    std::map<void*, int> live;  // block -> size asked for
    long allocations = 0;
    long wrongFrees = 0;
    long failAfter = -1;        // allocations left before the heap refuses (-1: never)
    long refuseOne = -1;        // allocations left before the heap refuses one (-1: none)
    long refused = 0;
};

Ledger g_a, g_b;

void* allocWith(Ledger& l, int size) {
    if (l.failAfter == 0 || (l.refuseOne >= 0 && l.refuseOne-- == 0)) {
        ++l.refused;
        return nullptr;
    }
    if (l.failAfter > 0) --l.failAfter;
    void* p = std::malloc(static_cast<size_t>(size));
    l.live[p] = size;
    ++l.allocations;
    return p;
}

void freeWith(Ledger& l, void* p, int size) {
    auto it = l.live.find(p);
    if (it == l.live.end() || it->second != size) {
        ++l.wrongFrees;
        return;  // not ours: leave it alone rather than corrupt the heap
    }
    l.live.erase(it);
    std::free(p);
}

void* allocA(int size) { return allocWith(g_a, size); }
void freeA(void* p, int size) { freeWith(g_a, p, size); }
void* allocB(int size) { return allocWith(g_b, size); }
void freeB(void* p, int size) { freeWith(g_b, p, size); }

class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override { g_a = Ledger{}; g_b = Ledger{}; }
    void TearDown() override { NewtonSetMemorySystem(nullptr, nullptr); }
};

// Builds a small scene of every kind of part-1 object and steps it.
void buildAndStep(NewtonWorld* w) {
    NewtonCollision* box = NewtonCreateBox(w, 1, 1, 1, 0, nullptr);
    NewtonCollision* ball = NewtonCreateSphere(w, 0.5f, 0.5f, 0.5f, 0, nullptr);
    NewtonCollision* egg = NewtonCreateSphere(w, 0.5f, 0.3f, 0.4f, 0, nullptr);
    NewtonCollision* parts[2] = {box, ball};
    NewtonCollision* compound = NewtonCreateCompoundCollision(w, 2, parts, 0);
    const float pts[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
    NewtonCollision* hull = NewtonCreateConvexHull(w, 5, pts, 12, 0.01f, 0, nullptr);
    ASSERT_TRUE(box && ball && egg && compound && hull);
    NewtonCollision* shapes[] = {box, ball, egg, compound, hull};
    for (int i = 0; i < 5; ++i) {
        const Mat m = translated(static_cast<float>(i) * 3, 2, 0);
        NewtonBody* b = NewtonCreateBody(w, shapes[i], m.data());
        ASSERT_NE(b, nullptr);
        NewtonBodySetMassMatrix(b, 1, 1, 1, 1);
    }
    NewtonCollision* floor = NewtonCreateBox(w, 50, 1, 50, 0, nullptr);
    const Mat m = translated(0, -0.5f, 0);
    NewtonCreateBody(w, floor, m.data());
    for (NewtonCollision* s : shapes) NewtonReleaseCollision(w, s);
    NewtonReleaseCollision(w, floor);
    for (int i = 0; i < 30; ++i) NewtonUpdate(w, 1.0f / 60);
}

TEST_F(MemoryTest, EveryBlockGoesThroughThePairAndComesBackAfterDestroy) {
    NewtonSetMemorySystem(allocA, freeA);
    NewtonWorld* w = NewtonCreate();
    ASSERT_NE(w, nullptr);
    buildAndStep(w);
    EXPECT_GT(g_a.allocations, 10);
    NewtonDestroy(w);
    EXPECT_EQ(g_a.live.size(), 0u);
    EXPECT_EQ(g_a.wrongFrees, 0);
}

TEST_F(MemoryTest, BlocksGoBackToThePairThatMadeThemAfterTheSwitch) {
    // A world made under A, then used and destroyed under B, and one made before any pair.
    NewtonWorld* early = NewtonCreate();
    NewtonSetMemorySystem(allocA, freeA);
    NewtonWorld* w = NewtonCreate();
    ASSERT_NE(w, nullptr);
    NewtonSetMemorySystem(allocB, freeB);
    buildAndStep(w);
    buildAndStep(early);
    NewtonDestroy(w);
    NewtonDestroy(early);
    EXPECT_GT(g_a.allocations, 0);
    EXPECT_GT(g_b.allocations, 0);
    EXPECT_EQ(g_a.live.size(), 0u);
    EXPECT_EQ(g_b.live.size(), 0u);
    EXPECT_EQ(g_a.wrongFrees + g_b.wrongFrees, 0);
}

TEST_F(MemoryTest, FailedAllocationsMakeCreatorsReturnNull) {
    NewtonSetMemorySystem(allocA, freeA);
    g_a.failAfter = 0;
    EXPECT_EQ(NewtonCreate(), nullptr);

    g_a.failAfter = -1;
    NewtonWorld* w = NewtonCreate();
    ASSERT_NE(w, nullptr);
    NewtonCollision* box = NewtonCreateBox(w, 1, 1, 1, 0, nullptr);
    ASSERT_NE(box, nullptr);
    // Each creator fails without crashing wherever its allocations run out. (A block that Bullet itself
    // loses when it runs out half way through an insertion is not counted against the layer.)
    for (long budget = 0; budget < 4; ++budget) {
        g_a.failAfter = budget;
        NewtonCollision* other = NewtonCreateBox(w, 1, 1, 1, 0, nullptr);
        if (other) NewtonReleaseCollision(w, other);
        g_a.failAfter = budget;
        const Mat m = identity();
        NewtonBody* b = NewtonCreateBody(w, box, m.data());
        g_a.failAfter = -1;
        if (b) NewtonDestroyBody(w, b);
    }
    g_a.failAfter = 0;
    EXPECT_EQ(NewtonCreateBox(w, 1, 1, 1, 0, nullptr), nullptr);
    const Mat m = identity();
    EXPECT_EQ(NewtonCreateBody(w, box, m.data()), nullptr);
    g_a.failAfter = -1;
    NewtonReleaseCollision(w, box);
    NewtonDestroy(w);
    EXPECT_EQ(g_a.wrongFrees, 0);

    // A failure before Bullet is reached leaves nothing behind.
    NewtonWorld* w2 = NewtonCreate();
    const long before = static_cast<long>(g_a.live.size());
    g_a.failAfter = 0;
    EXPECT_EQ(NewtonCreateSphere(w2, 1, 2, 3, 0, nullptr), nullptr);
    g_a.failAfter = -1;
    EXPECT_EQ(static_cast<long>(g_a.live.size()), before);
    NewtonDestroy(w2);
}

TEST_F(MemoryTest, AChainBuiltWhileTheHeapRunsOutStillSteps) {
    // Bodies made dynamic and ball joints added while allocations fail must leave nothing half
    // inserted for the next step to meet.
    NewtonSetMemorySystem(allocA, freeA);
    for (long budget = 0; budget < 60; ++budget) {
        NewtonWorld* w = NewtonCreate();
        ASSERT_NE(w, nullptr);
        NewtonCollision* box = NewtonCreateBox(w, 0.5f, 0.5f, 0.5f, 0, nullptr);
        ASSERT_NE(box, nullptr);
        g_a.failAfter = budget;
        NewtonBody* previous = nullptr;
        for (int i = 0; i < 4; ++i) {
            const Mat m = translated(0, 2.0f + 0.6f * static_cast<float>(i), 0);
            NewtonBody* b = NewtonCreateBody(w, box, m.data());
            if (!b) continue;
            NewtonBodySetMassMatrix(b, 1, 0.1f, 0.1f, 0.1f);
            if (previous) {
                const float pivot[3] = {0, 1.7f + 0.6f * static_cast<float>(i), 0};
                NewtonConstraintCreateBall(w, pivot, b, previous);
            }
            previous = b;
        }
        g_a.failAfter = -1;
        for (int i = 0; i < 5; ++i) NewtonUpdate(w, 1.0f / 60);
        NewtonReleaseCollision(w, box);
        NewtonDestroy(w);
    }
    EXPECT_EQ(g_a.wrongFrees, 0);
}

// A grid of dynamic boxes over a floor, each of them touching its neighbours, none of them stepped yet: the
// first update finds every pair at once and grows Bullet's tables from inside the step.
std::vector<NewtonBody*> crowd(NewtonWorld* w) {
    std::vector<NewtonBody*> bodies;
    NewtonCollision* box = NewtonCreateBox(w, 1, 1, 1, 0, nullptr);
    for (int i = 0; i < 16; ++i) {
        const Mat m = translated(static_cast<float>(i % 4) * 0.99f, 0.5f + static_cast<float>(i / 4) * 0.99f, 0);
        NewtonBody* b = NewtonCreateBody(w, box, m.data());
        NewtonBodySetMassMatrix(b, 1, 0.2f, 0.2f, 0.2f);
        NewtonBodySetVelocity(b, std::array<float, 3>{0, -1, 0}.data());
        bodies.push_back(b);
    }
    NewtonReleaseCollision(w, box);
    NewtonCollision* floor = NewtonCreateBox(w, 50, 1, 50, 0, nullptr);
    const Mat m = translated(0, -0.5f, 0);
    NewtonCreateBody(w, floor, m.data());
    NewtonReleaseCollision(w, floor);
    return bodies;
}

float heightOf(const NewtonBody* b) {
    Mat m{};
    NewtonBodyGetMatrix(b, m.data());
    return m[13];
}

TEST_F(MemoryTest, AWorldOrBodyMeetingARefusalIsMadeWholeOrNotAtAllAndLeavesNoBlock) {
    NewtonSetMemorySystem(allocA, freeA);
    for (long k = 0;; ++k) {
        g_a.refused = 0;
        g_a.refuseOne = k;
        NewtonWorld* w = NewtonCreate();
        g_a.refuseOne = -1;
        if (w) {
            NewtonCollision* box = NewtonCreateBox(w, 1, 1, 1, 0, nullptr);
            NewtonCreateBody(w, box, identity().data());
            NewtonReleaseCollision(w, box);
            NewtonUpdate(w, 1.0f / 60);
            NewtonDestroy(w);
        }
        EXPECT_EQ(g_a.live.size(), 0u) << "refusal " << k;
        if (g_a.refused == 0) break;
    }
    NewtonWorld* w = NewtonCreate();
    NewtonCollision* box = NewtonCreateBox(w, 1, 1, 1, 0, nullptr);
    // A body stepped once first, so that Bullet's own lists for stepping exist before counting.
    NewtonBody* first = NewtonCreateBody(w, box, identity().data());
    NewtonBodySetMassMatrix(first, 1, 1, 1, 1);
    NewtonUpdate(w, 1.0f / 60);
    NewtonDestroyBody(w, first);
    NewtonUpdate(w, 1.0f / 60);
    for (long k = 0;; ++k) {
        const size_t before = g_a.live.size();
        g_a.refused = 0;
        g_a.refuseOne = k;
        NewtonBody* b = NewtonCreateBody(w, box, identity().data());
        g_a.refuseOne = -1;
        if (b) {
            NewtonBodySetMassMatrix(b, 1, 1, 1, 1);
            NewtonUpdate(w, 1.0f / 60);
            NewtonDestroyBody(w, b);
        }
        NewtonUpdate(w, 1.0f / 60);
        EXPECT_EQ(g_a.live.size(), before) << "refusal " << k;
        if (g_a.refused == 0) break;
    }
    NewtonReleaseCollision(w, box);
    NewtonDestroy(w);
    EXPECT_EQ(g_a.live.size(), 0u);
    EXPECT_EQ(g_a.wrongFrees, 0);
}

TEST_F(MemoryTest, AnUpdateMeetingOneRefusalCompletesAndTheWorldStepsOn) {
    NewtonSetMemorySystem(allocA, freeA);
    const unsigned long fallbacks = newton::heapFallbacks();
    long inside = 0;
    for (long k = 0;; ++k) {
        NewtonWorld* w = NewtonCreate();
        ASSERT_NE(w, nullptr);
        const std::vector<NewtonBody*> bodies = crowd(w);
        const long before = g_a.allocations;
        g_a.refused = 0;
        g_a.refuseOne = k;
        NewtonUpdate(w, 1.0f / 60);
        g_a.refuseOne = -1;
        const bool metIt = g_a.refused > 0;
        inside = std::max(inside, g_a.allocations - before);
        for (int i = 0; i < 3; ++i) NewtonUpdate(w, 1.0f / 60);
        for (NewtonBody* b : bodies) EXPECT_TRUE(std::isfinite(heightOf(b))) << "refusal " << k;
        NewtonDestroy(w);
        EXPECT_EQ(g_a.live.size(), 0u) << "refusal " << k;
        if (!metIt) break;  // past the last allocation of the update
    }
    EXPECT_GT(inside, 5);  // the update did allocate inside the step
    EXPECT_EQ(newton::heapFallbacks(), fallbacks);  // the reserve was enough
    EXPECT_EQ(g_a.wrongFrees, 0);
}

TEST_F(MemoryTest, AfterARefusalTheLayerTakesNoNewWorkUntilItHasItsReserveBack) {
    NewtonSetMemorySystem(allocA, freeA);
    int held = 0;
    for (long k = 0; k < 40; ++k) {
        NewtonWorld* w = NewtonCreate();
        ASSERT_NE(w, nullptr);
        const std::vector<NewtonBody*> bodies = crowd(w);
        NewtonUpdate(w, 1.0f / 60);
        g_a.refused = 0;
        g_a.failAfter = k;
        NewtonUpdate(w, 1.0f / 60);
        if (g_a.refused == 0) {  // the update never reached the refusal
            g_a.failAfter = -1;
            NewtonDestroy(w);
            break;
        }
        // While the pair refuses nothing new is made, and while the update's blocks from the reserve
        // are kept, nothing moves either.
        const float y = heightOf(bodies.back());
        NewtonUpdate(w, 1.0f / 60);
        if (heightOf(bodies.back()) == y) ++held;
        EXPECT_EQ(NewtonCreateSphere(w, 1, 1, 1, 0, nullptr), nullptr);
        EXPECT_EQ(NewtonCreateBody(w, NewtonBodyGetCollision(bodies[0]), identity().data()), nullptr);
        EXPECT_EQ(NewtonConstraintCreateBall(w, identity().data() + 12, bodies[0], bodies[1]), nullptr);
        // Given memory again, the layer takes a whole reserve and goes on.
        g_a.failAfter = -1;
        NewtonUpdate(w, 1.0f / 60);
        EXPECT_NE(heightOf(bodies.back()), y) << "refusal " << k;
        NewtonCollision* ball = NewtonCreateSphere(w, 1, 1, 1, 0, nullptr);
        EXPECT_NE(ball, nullptr);
        NewtonReleaseCollision(w, ball);
        NewtonDestroy(w);
        EXPECT_EQ(g_a.live.size(), 0u) << "refusal " << k;
    }
    EXPECT_GT(held, 0);
    EXPECT_EQ(g_a.wrongFrees, 0);
}

TEST_F(MemoryTest, DestroyFreesCollisionsTheCallerNeverReleased) {
    NewtonSetMemorySystem(allocA, freeA);
    NewtonWorld* w = NewtonCreate();
    NewtonCollision* box = NewtonCreateBox(w, 1, 1, 1, 0, nullptr);
    NewtonCollision* parts[1] = {box};
    NewtonCreateCompoundCollision(w, 1, parts, 0);
    NewtonDestroy(w);
    EXPECT_EQ(g_a.live.size(), 0u);
}

}  // namespace
