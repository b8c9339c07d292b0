/*
 * Hands out heap blocks behind a 16-byte header that records their size class, and keeps freed
 * ones in one linked list per class. A request is rounded up to its class and served from that
 * list, or from operator new when the list is empty. Giving a block back reads the header to find
 * the list it joins. One mutex guards the lists, which all instances share.
 */
#include "engine/core/BlockRecycler.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

namespace engine {

namespace {

constexpr std::size_t kGrain = 16;                        // header size and small step; keeps 16-byte alignment
constexpr std::size_t kSmallLimit = 1024;                 // steps of kGrain up to here
constexpr int kLargeClasses = 10;                         // then 2 KiB, 4 KiB ... 1 MiB
constexpr std::size_t kClasses = kSmallLimit / kGrain + 1 + kLargeClasses;
constexpr std::uint64_t kMagic = 0x72656379636c6572ull;   // marks a block of ours

struct Header {
    std::uint64_t magic;
    std::uint64_t sizeClass;   // 0: not recycled
};
static_assert(sizeof(Header) == kGrain);

// The link is written over the first bytes of the freed block itself, so waiting costs no extra
// memory; the header before it stays intact, which is why a recycled block needs no new one.
struct FreeBlock {
    FreeBlock* next;
};

std::mutex g_mutex;
FreeBlock* g_free[kClasses] = {};
std::atomic<std::uint64_t> g_heapBlocks{0};

/// The class of a request and the bytes a block of it holds; class 0 for what is not recycled.
std::size_t classOf(std::size_t size, std::size_t& bytes) {
    if (size == 0) size = 1;
    if (size <= kSmallLimit) {
        // Rounds up: 100 bytes give (100 + 15) / 16 = 7, a block of 112.
        const std::size_t c = (size + kGrain - 1) / kGrain;
        bytes = c * kGrain;
        return c;
    }
    // The doubling classes follow the small ones: 3000 bytes exceed 2048, fit 4096 at i = 1 and
    // get class 64 + 1 + 1 = 66.
    std::size_t cap = kSmallLimit * 2;
    for (int i = 0; i < kLargeClasses; ++i, cap *= 2) {
        if (size <= cap) {
            bytes = cap;
            return kSmallLimit / kGrain + 1 + static_cast<std::size_t>(i);
        }
    }
    bytes = size;
    return 0;
}

}  // namespace

void* BlockRecycler::take(std::size_t size) {
    std::size_t bytes = 0;
    const std::size_t c = classOf(size, bytes);
    if (c != 0) {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (FreeBlock* b = g_free[c]) {
            g_free[c] = b->next;
            return b;
        }
    }
    g_heapBlocks.fetch_add(1, std::memory_order_relaxed);
    auto* raw = static_cast<unsigned char*>(::operator new(bytes + kGrain, std::nothrow));
    if (!raw) return nullptr;
    *reinterpret_cast<Header*>(raw) = {kMagic, c};
    return raw + kGrain;
}

void BlockRecycler::give(void* block) {
    if (!block) return;
    auto* raw = static_cast<unsigned char*>(block) - kGrain;
    const Header h = *reinterpret_cast<const Header*>(raw);
    if (h.magic != kMagic || h.sizeClass >= kClasses) {
        std::free(block);   // taken before the hook was set, through the library's default (malloc)
        return;
    }
    if (h.sizeClass == 0) {
        ::operator delete(raw);
        return;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    auto* b = static_cast<FreeBlock*>(block);
    b->next = g_free[h.sizeClass];
    g_free[h.sizeClass] = b;
}

void BlockRecycler::reserve(std::size_t size, std::size_t count) {
    std::size_t bytes = 0;
    const std::size_t c = classOf(size, bytes);
    if (c == 0) return;
    std::size_t waiting = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (FreeBlock* b = g_free[c]; b && waiting < count; b = b->next) ++waiting;
    }
    // The lock is released before this loop because `give` takes the same mutex, and a std::mutex
    // must not be locked twice by one thread.
    for (; waiting < count; ++waiting) {
        g_heapBlocks.fetch_add(1, std::memory_order_relaxed);
        auto* raw = static_cast<unsigned char*>(::operator new(bytes + kGrain, std::nothrow));
        if (!raw) return;
        *reinterpret_cast<Header*>(raw) = {kMagic, c};
        give(raw + kGrain);
    }
}

std::uint64_t BlockRecycler::heapBlocks() const { return g_heapBlocks.load(std::memory_order_relaxed); }

}  // namespace engine
