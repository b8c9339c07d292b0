#include "engine/core/Ref.h"

#include <vector>

namespace engine::detail {

namespace {

struct RefTable {
    std::vector<std::uint32_t> generations;
    std::vector<std::uint32_t> free;   ///< Released slots, reused last-released first.
    std::size_t live = 0;              ///< Slots handed out and not yet released.
};

// One per thread, like the engine, so engines on different threads hand out slots independently. A
// thread's table goes with the thread when no object of it is left (the verification workers, a test's
// threads); while any is (a test's global, a late engine outliving the thread's end), it stays, so that
// object still finds it.
struct RefTableOwner {
    RefTable* table = nullptr;
    ~RefTableOwner();
};

thread_local RefTableOwner g_owner;

}  // namespace

thread_local std::uint32_t* g_refGenerations = nullptr;

namespace {

RefTableOwner::~RefTableOwner() {
    if (table == nullptr || table->live != 0) return;
    delete table;
    table = nullptr;
    g_refGenerations = nullptr;
}

RefTable& table() {
    if (g_owner.table == nullptr) {
        g_owner.table = new RefTable;
        g_owner.table->generations.reserve(4096);
        g_owner.table->free.reserve(4096);
    }
    return *g_owner.table;
}

}  // namespace

std::uint32_t acquireRefSlot() {
    RefTable& t = table();
    ++t.live;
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
    --t.live;
    // A slot whose generation would wrap to a value an old Ref may still hold is retired for good.
    if (++t.generations[slot] == 0) return;
    t.free.push_back(slot);
}

}  // namespace engine::detail
