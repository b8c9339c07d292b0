#include "engine/core/Ref.h"

#include <vector>

namespace engine::detail {

namespace {

struct RefTable {
    std::vector<std::uint32_t> generations;
    std::vector<std::uint32_t> free;   ///< Released slots, reused last-released first.
};

// One per thread, like the engine, so engines on different threads hand out slots independently.
// Never destroyed: objects that outlive static destruction (a test's global, a late engine) still find it.
RefTable& table() {
    thread_local RefTable* t = [] {
        auto* made = new RefTable;
        made->generations.reserve(4096);
        made->free.reserve(4096);
        return made;
    }();
    return *t;
}

}  // namespace

thread_local std::uint32_t* g_refGenerations = nullptr;

std::uint32_t acquireRefSlot() {
    RefTable& t = table();
    if (!t.free.empty()) {
        const std::uint32_t slot = t.free.back();
        t.free.pop_back();
        return slot;
    }
    t.generations.push_back(1);
    g_refGenerations = t.generations.data();
    return static_cast<std::uint32_t>(t.generations.size() - 1);
}

void releaseRefSlot(std::uint32_t slot) {
    RefTable& t = table();
    // A slot whose generation would wrap to a value an old Ref may still hold is retired for good.
    if (++t.generations[slot] == 0) return;
    t.free.push_back(slot);
}

}  // namespace engine::detail
