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
/// While on, every counted allocation writes the stack that made it to standard error, one frame a line
/// (names where the program exports them, else the module and offset, for addr2line). A debugging aid:
/// the benchmarks turn it on around their counted frames when HORDE_TRACE_ALLOCATIONS is set.
void traceAllocations(bool on);
/// Whether HORDE_TRACE_ALLOCATIONS is set in the environment.
bool tracingAsked();

}  // namespace testsupport
