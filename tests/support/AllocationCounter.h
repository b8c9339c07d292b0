#pragma once
// Heap allocations counted by a replaced global operator new (AllocationCounter.cpp, the library
// horde_allocation_counter). Linked into a program, it counts every allocation of the whole program; tests
// and benchmarks compare the count across the frames they measure.
#include <cstddef>
#include <cstdint>

namespace testsupport {

/// Allocations made by the whole program since it started.
std::uint64_t allocations();
/// A counted malloc, for a library's own allocator hooks (its blocks go back through `std::free`).
void* countedMalloc(std::size_t size);

}  // namespace testsupport
