#pragma once
// The heap behind the physics and navigation libraries' allocator hooks. Those libraries give blocks back
// and take blocks of the same sizes again all the time (a bounds-tree node each time a body starts or stops
// moving, a navmesh tile each time an obstacle carves), so a freed block waits in a list of its size class
// for the next request: once a level has been played a while, no step reaches the heap.
//
// Blocks come from the program's operator new, so whatever counts the program's heap (benchmarks,
// allocation tests) counts the blocks taken from it; recycled ones are not taken again. Size classes step
// by 16 bytes up to 1 KiB and by powers of two up to 1 MiB; larger blocks go straight back to the heap.
// Blocks stay in their lists until the process ends. Every instance is a view of the same process-wide
// lists (a block may be taken through one and given back through another). Thread-safe.
#include <cstddef>
#include <cstdint>

namespace engine {

class BlockRecycler {
public:
    /// A block of at least `size` bytes, 16-byte aligned; null when the heap refuses.
    void* take(std::size_t size);
    /// Gives back a block of `take`; a block from elsewhere (plain malloc) is freed as such.
    void give(void* block);
    /// Makes sure at least `count` blocks that fit `size` bytes wait in their list, taking the missing ones
    /// from the heap now: a library that will soon need that many (a navmesh whose tiles may grow when
    /// obstacles cut them) then finds them there. Nothing happens for sizes that are not recycled.
    void reserve(std::size_t size, std::size_t count);
    /// Blocks taken from the heap so far, through any instance.
    std::uint64_t heapBlocks() const;
};

}  // namespace engine
