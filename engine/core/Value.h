#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <glm/vec3.hpp>

#include "engine/core/Ref.h"

namespace engine {

class GameObject;
class Component;
class Reflected;

// A value passed to or returned from a reflected operation: by bindings (a button's click with its
// argument), animation events, scheduled calls by name, and the console. An object or component it holds
// reads null once destroyed, like any Ref.
//
// Text is held as its own copy, or borrowed (`Value::borrow`): a call by name made in the middle of play
// passes a text it already holds without a copy, and the operation reads it as a `std::string_view`. A
// borrowed value is good only while the text it views lives: it is made for the call and dropped after.
enum class ValueKind { None, Bool, Int, Float, String, Vec3, Object, Ref };

class Value {
public:
    Value() = default;
    Value(bool b) : v_(b) {}
    Value(int i) : v_(static_cast<std::int64_t>(i)) {}
    Value(std::int64_t i) : v_(i) {}
    Value(float f) : v_(static_cast<double>(f)) {}
    Value(double d) : v_(d) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(glm::vec3 v) : v_(v) {}
    Value(GameObject* o);
    Value(Reflected* r);
    /// A text value that views `s` without copying it; `s` must outlive the value.
    static Value borrow(std::string_view s);

    ValueKind kind() const {
        if (v_.index() == kComponent) return ValueKind::Ref;
        if (v_.index() == kBorrowed) return ValueKind::String;
        return static_cast<ValueKind>(v_.index());
    }
    bool isNone() const { return kind() == ValueKind::None; }

    // Conversions used when an operation's parameter type differs from the value given: numbers and
    // booleans convert among themselves; anything else gives the type's zero.
    bool toBool() const;
    std::int64_t toInt() const;
    double toDouble() const;
    std::string toString() const;
    /// The text of a text value, owned or borrowed, without a copy; empty for any other kind.
    std::string_view toStringView() const;
    glm::vec3 toVec3() const;
    GameObject* toObject() const;
    Reflected* toRef() const;

    /// Texts compare by their characters, whether owned or borrowed.
    bool operator==(const Value& o) const;

private:
    /// The alternative holding a component (kind Ref, like the plain pointer an asset is held by).
    static constexpr std::size_t kComponent = 8;
    /// The alternative holding a borrowed text (kind String).
    static constexpr std::size_t kBorrowed = 9;
    std::variant<std::monostate, bool, std::int64_t, double, std::string, glm::vec3, Ref<GameObject>, Reflected*,
                 Ref<Component>, std::string_view>
        v_;
};

}  // namespace engine
