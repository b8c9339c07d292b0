#pragma once
#include <cstdint>
#include <string>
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

    ValueKind kind() const {
        return v_.index() == kComponent ? ValueKind::Ref : static_cast<ValueKind>(v_.index());
    }
    bool isNone() const { return kind() == ValueKind::None; }

    // Conversions used when an operation's parameter type differs from the value given: numbers and
    // booleans convert among themselves; anything else gives the type's zero.
    bool toBool() const;
    std::int64_t toInt() const;
    double toDouble() const;
    std::string toString() const;
    glm::vec3 toVec3() const;
    GameObject* toObject() const;
    Reflected* toRef() const;

    bool operator==(const Value& o) const { return v_ == o.v_; }

private:
    /// The alternative holding a component (kind Ref, like the plain pointer an asset is held by).
    static constexpr std::size_t kComponent = 8;
    std::variant<std::monostate, bool, std::int64_t, double, std::string, glm::vec3, Ref<GameObject>, Reflected*,
                 Ref<Component>>
        v_;
};

}  // namespace engine
