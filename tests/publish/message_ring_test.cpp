// The publishing queue's ring: first in, first out across its storage blocks and its wrap, the
// oldest replaced when it is full, and a message put back in front taken first.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "publish/message_ring.h"

using vantorel::publish::kRingBlock;
using vantorel::publish::MessageRing;

namespace {

// Drives the ring and a deque with the same pushes and pops; the ring must give what a bounded
// deque that drops its oldest gives.
void CompareWithDeque(std::size_t capacity, int pushes, int popEvery) {
    MessageRing<std::string> ring(capacity);
    std::deque<std::string> model;
    uint64_t dropped = 0;
    uint64_t modelDropped = 0;
    for (int i = 0; i < pushes; ++i) {
        dropped += ring.push_back(std::to_string(i)) ? 1 : 0;
        model.push_back(std::to_string(i));
        if (model.size() > capacity) {
            model.pop_front();
            ++modelDropped;
        }
        if (popEvery > 0 && i % popEvery == 0 && !model.empty()) {
            ASSERT_EQ(ring.front(), model.front()) << "push " << i;
            ring.pop_front();
            model.pop_front();
        }
        ASSERT_EQ(ring.size(), model.size());
    }
    EXPECT_EQ(dropped, modelDropped);
    while (!model.empty()) {
        ASSERT_EQ(ring.front(), model.front());
        ring.pop_front();
        model.pop_front();
    }
    EXPECT_TRUE(ring.empty());
}

}  // namespace

TEST(MessageRing, BehavesAsABoundedQueueThatDropsItsOldest) {
    const struct {
        std::size_t capacity;
        int pushes;
        int popEvery;  // 0: never popped until the end
    } cases[] = {
        {3, 5, 0},                        // full: the two oldest go
        {1, 4, 0},                        // a ring of one keeps the newest
        {2 * kRingBlock + 500, 6000, 3},  // across three blocks, wrapping while it fills
        {kRingBlock, 5000, 1},            // drained as fast as filled: stays at the first places
        {100, 1000, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "capacity " << c.capacity << ", pops every " << c.popEvery);
        CompareWithDeque(c.capacity, c.pushes, c.popEvery);
    }
}

TEST(MessageRing, PutBackInFrontIsTakenFirstAndClearEmpties) {
    MessageRing<std::string> ring(4);
    ring.push_back("a");
    ring.push_back("b");
    std::string taken = ring.front();
    ring.pop_front();
    ring.push_front(std::move(taken));  // sending it failed: it goes again first
    ring.push_back("c");
    std::string order;
    while (!ring.empty()) {
        order += ring.front();
        ring.pop_front();
    }
    EXPECT_EQ(order, "abc");
    // At the first place too: the ring wraps backwards.
    ring.push_front("z");
    ring.push_back("y");
    EXPECT_EQ(ring.front(), "z");
    ring.clear();
    EXPECT_TRUE(ring.empty());
    EXPECT_FALSE(ring.push_back("x"));
    EXPECT_EQ(ring.front(), "x");
}
