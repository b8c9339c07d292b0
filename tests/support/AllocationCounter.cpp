// Every global operator new of the program counts one allocation. Malloc-backed, so that a block taken
// before main or by a library is released the same way.
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <execinfo.h>
#include <unistd.h>

namespace {

std::atomic<std::uint64_t> g_allocations{0};
std::atomic<bool> g_tracing{false};

/// The calling stack on standard error. The unwinder may take memory itself (malloc, not counted) and
/// never calls operator new, so the trace does not trace itself.
void traceStack(std::size_t size) {
    if (!g_tracing.load(std::memory_order_relaxed)) return;
    constexpr int kDepth = 48;
    void* frames[kDepth];
    const int n = backtrace(frames, kDepth);
    char head[64];
    int len = 0;
    // The size in decimal, by hand: the formatting functions of the library may allocate.
    char digits[24];
    int d = 0;
    std::size_t v = size;
    do { digits[d++] = static_cast<char>('0' + v % 10); v /= 10; } while (v != 0 && d < 24);
    const char* prefix = "allocation of ";
    for (const char* c = prefix; *c != 0; ++c) head[len++] = *c;
    while (d > 0) head[len++] = digits[--d];
    const char* suffix = " bytes:\n";
    for (const char* c = suffix; *c != 0; ++c) head[len++] = *c;
    if (write(STDERR_FILENO, head, static_cast<std::size_t>(len)) < 0) return;
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
}

void* countedAlloc(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    traceStack(size);
    return std::malloc(size == 0 ? 1 : size);
}

void* countedAlignedAlloc(std::size_t size, std::align_val_t align) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    traceStack(size);
    const std::size_t a = static_cast<std::size_t>(align);
    // aligned_alloc wants the size to be a multiple of the alignment.
    const std::size_t rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;
    return std::aligned_alloc(a, rounded);
}

}  // namespace

// The replaced operators are malloc-backed on purpose; GCC, inlining one into a caller, takes the pairing of
// operator new with free for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (void* p = countedAlloc(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = countedAlloc(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    if (void* p = countedAlignedAlloc(size, align)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    if (void* p = countedAlignedAlloc(size, align)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return countedAlignedAlloc(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return countedAlignedAlloc(size, align);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

std::uint64_t testsupport::allocations() { return g_allocations.load(std::memory_order_relaxed); }

void* testsupport::countedMalloc(std::size_t size) { return countedAlloc(size); }

void testsupport::traceAllocations(bool on) { g_tracing.store(on, std::memory_order_relaxed); }

bool testsupport::tracingAsked() { return std::getenv("HORDE_TRACE_ALLOCATIONS") != nullptr; }
