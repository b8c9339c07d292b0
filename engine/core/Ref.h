#pragma once
// References to scene objects and components that cannot dangle. Every GameObject and Component holds a
// slot in one table of generations; destroying it moves its slot's generation on, so every Ref taken
// before reads null from that moment, wherever it is kept (a reflected field, an event binding, a
// routine's frame, a scheduled call). A later object may reuse the slot, but under a new generation, so an
// old Ref never comes back to life pointing at it.
//
// Reading a Ref is a compare of its generation with the slot's: no lookup, no allocation. Objects and
// their Refs belong to the thread that runs the engine.
//
//   engine::Ref<engine::GameObject> target;              // a reflected field, level data
//   if (engine::GameObject* t = target) t->...;          // null once the target is destroyed
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace engine {

template <class T> class Ref;

namespace detail {

inline constexpr std::uint32_t kNoRefSlot = 0xffffffffu;
/// The generation of every slot, indexed by slot; moves when the table grows (only on acquire).
extern thread_local std::uint32_t* g_refGenerations;
std::uint32_t acquireRefSlot();
void releaseRefSlot(std::uint32_t slot);

}  // namespace detail

/// What a Ref can point at: GameObject and Component derive from it.
class RefTarget {
public:
    RefTarget(const RefTarget&) = delete;
    RefTarget& operator=(const RefTarget&) = delete;

    /// The table slot (kNoRefSlot once retired); for tests of slot reuse.
    std::uint32_t refSlot() const { return refSlot_; }
    /// Refs to this object still read it: it has not been destroyed.
    bool refsLive() const { return refSlot_ != detail::kNoRefSlot; }

protected:
    RefTarget() : refSlot_(detail::acquireRefSlot()) {}
    ~RefTarget() { retireRefs(); }

    /// Every Ref to this object reads null from now on; a Ref made later is null too. Destruction calls
    /// it first thing, before any part of the object is torn down; a second call does nothing.
    void retireRefs() {
        if (refSlot_ == detail::kNoRefSlot) return;
        detail::releaseRefSlot(refSlot_);
        refSlot_ = detail::kNoRefSlot;
    }

private:
    template <class> friend class Ref;
    std::uint32_t refSlot_;
};

/// A reference to a T (a GameObject or a component type) that reads null once the T is destroyed.
/// Converts to T* on every read, so `if (!ref)`, `ref->f()`, `T* p = ref` and comparisons with pointers
/// read as they would with a pointer that is cleared on destruction.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { reset(p); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
    Ref(const Ref<U>& o) { reset(o.get()); }

    Ref& operator=(T* p) { reset(p); return *this; }
    Ref& operator=(std::nullptr_t) { ptr_ = nullptr; return *this; }

    /// The object, or null when unset or destroyed.
    T* get() const { return ptr_ != nullptr && detail::g_refGenerations[slot_] == generation_ ? ptr_ : nullptr; }
    operator T*() const { return get(); }
    /// A destroyed target reads as null here too, so following it stops at address 0, never in freed memory.
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

    /// It was set to an object that has been destroyed since (as opposed to never set, or set to null).
    bool dangling() const { return ptr_ != nullptr && detail::g_refGenerations[slot_] != generation_; }

private:
    void reset(T* p) {
        const RefTarget* t = p;
        if (t == nullptr || t->refSlot_ == detail::kNoRefSlot) { ptr_ = nullptr; return; }
        ptr_ = p;
        slot_ = t->refSlot_;
        generation_ = detail::g_refGenerations[slot_];
    }

    T* ptr_ = nullptr;
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

}  // namespace engine
