#pragma once
// Heap allocations counted by the benchmarks' replaced global operator new (AllocationCounter.cpp).
#include <cstdint>

namespace bench {

/// Allocations made by the whole program since it started.
std::uint64_t allocations();

}  // namespace bench
