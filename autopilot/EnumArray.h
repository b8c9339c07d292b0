#pragma once
// A fixed array with one element for each value of an enumeration, indexed by the enumeration itself, so
// that the order of the elements is written once, in the enumeration. The enumeration's last value is
// `Count` and its values run from 0 without gaps.
#include <array>
#include <cstddef>

namespace autopilot {

template <class Enum, class T>
class EnumArray {
public:
    static constexpr std::size_t kSize = static_cast<std::size_t>(Enum::Count);

    constexpr EnumArray() = default;
    /// Every element set to `value`.
    constexpr explicit EnumArray(const T& value) { items_.fill(value); }

    constexpr T& operator[](Enum e) { return items_[static_cast<std::size_t>(e)]; }
    constexpr const T& operator[](Enum e) const { return items_[static_cast<std::size_t>(e)]; }

    constexpr auto begin() { return items_.begin(); }
    constexpr auto end() { return items_.end(); }
    constexpr auto begin() const { return items_.begin(); }
    constexpr auto end() const { return items_.end(); }

private:
    std::array<T, kSize> items_{};
};

}  // namespace autopilot
