// The libraries' heap: a block given back serves the next request of its size class, and only what no
// freed block can serve reaches the heap.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/BlockRecycler.h"

using engine::BlockRecycler;

TEST(BlockRecycler, AGivenBackBlockServesTheNextRequestOfItsClass) {
    BlockRecycler heap;
    struct Case { std::size_t first, second; bool same; };
    const Case cases[] = {
        {24, 32, true},            // one 16-byte step
        {24, 40, false},           // the next step
        {3000, 4000, true},        // both within 4 KiB
        {3000, 5000, false},       // 4 KiB and 8 KiB
        {600000, 900000, true},    // both within 1 MiB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        void* a = heap.take(c.first);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16, 0u);
        static_cast<unsigned char*>(a)[c.first - 1] = 1;   // the whole request is usable
        heap.give(a);
        const std::uint64_t before = heap.heapBlocks();
        void* b = heap.take(c.second);
        EXPECT_EQ(b == a, c.same);
        EXPECT_EQ(heap.heapBlocks() - before, c.same ? 0u : 1u);
        static_cast<unsigned char*>(b)[c.second - 1] = 1;
        heap.give(b);
    }
}

TEST(BlockRecycler, HugeBlocksGoBackToTheHeap) {
    BlockRecycler heap;
    void* huge = heap.take(4u << 20);
    ASSERT_NE(huge, nullptr);
    heap.give(huge);
    const std::uint64_t before = heap.heapBlocks();
    void* again = heap.take(4u << 20);
    EXPECT_EQ(heap.heapBlocks() - before, 1u) << "past 1 MiB nothing is kept";
    heap.give(again);
    heap.give(nullptr);
}

TEST(BlockRecycler, ReservedBlocksServeThatManyRequestsAndReservingAgainAddsOnlyWhatIsMissing) {
    BlockRecycler heap;
    constexpr std::size_t kSize = 40000;   // the 64 KiB class, where no other test here leaves blocks
    heap.reserve(kSize, 5);
    std::uint64_t before = heap.heapBlocks();
    heap.reserve(kSize, 3);
    EXPECT_EQ(heap.heapBlocks() - before, 0u) << "five already wait";
    std::vector<void*> taken;
    for (int i = 0; i < 5; ++i) taken.push_back(heap.take(kSize));
    EXPECT_EQ(heap.heapBlocks() - before, 0u) << "the five reserved blocks served the five requests";
    taken.push_back(heap.take(kSize));
    EXPECT_EQ(heap.heapBlocks() - before, 1u) << "the sixth reaches the heap";
    for (void* b : taken) heap.give(b);
    before = heap.heapBlocks();
    heap.reserve(kSize, 8);
    EXPECT_EQ(heap.heapBlocks() - before, 2u) << "six wait again; two more are made";
    before = heap.heapBlocks();
    heap.reserve(4u << 20, 2);
    EXPECT_EQ(heap.heapBlocks() - before, 0u) << "sizes past 1 MiB are not kept, so none are made";
}
