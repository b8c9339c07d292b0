/*
 * Fills the variant behind a value and reads it back as the type a caller asks for. Conversions
 * branch on `kind()`, which reports two alternatives as String and two as Ref, so reading those
 * kinds also takes a look at which alternative is held. A kind with no conversion gives zero, null
 * or empty instead of throwing.
 */
#include "engine/core/Value.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {

Value::Value(GameObject* o) : v_(Ref<GameObject>(o)) {}

Value::Value(Reflected* r) {
    // A component goes in as a Ref, so it reads null once destroyed; anything else, a null `r`
    // included, is kept as the plain pointer.
    if (auto* c = dynamic_cast<Component*>(r)) v_ = Ref<Component>(c);
    else v_ = r;
}

Value Value::borrow(std::string_view s) {
    Value v;
    v.v_ = s;
    return v;
}

bool Value::operator==(const Value& o) const {
    // Owned and borrowed text are different alternatives, which the variant would call unequal
    // even with the same characters.
    if (kind() == ValueKind::String && o.kind() == ValueKind::String) return toStringView() == o.toStringView();
    return v_ == o.v_;
}

bool Value::toBool() const {
    switch (kind()) {
        case ValueKind::Bool: return std::get<bool>(v_);
        case ValueKind::Int: return std::get<std::int64_t>(v_) != 0;
        case ValueKind::Float: return std::get<double>(v_) != 0.0;
        case ValueKind::Object: return toObject() != nullptr;
        case ValueKind::Ref: return toRef() != nullptr;
        default: return false;
    }
}

std::int64_t Value::toInt() const {
    switch (kind()) {
        case ValueKind::Bool: return std::get<bool>(v_) ? 1 : 0;
        case ValueKind::Int: return std::get<std::int64_t>(v_);
        // Drops the fraction: 2.9 gives 2 and -2.9 gives -2.
        case ValueKind::Float: return static_cast<std::int64_t>(std::get<double>(v_));
        default: return 0;
    }
}

double Value::toDouble() const {
    switch (kind()) {
        case ValueKind::Bool: return std::get<bool>(v_) ? 1.0 : 0.0;
        case ValueKind::Int: return static_cast<double>(std::get<std::int64_t>(v_));
        case ValueKind::Float: return std::get<double>(v_);
        default: return 0.0;
    }
}

std::string Value::toString() const {
    switch (kind()) {
        case ValueKind::String: return std::string(toStringView());
        case ValueKind::Bool: return std::get<bool>(v_) ? "true" : "false";
        case ValueKind::Int: return std::to_string(std::get<std::int64_t>(v_));
        // Writes six decimals: 0.5 gives "0.500000".
        case ValueKind::Float: return std::to_string(std::get<double>(v_));
        default: return {};
    }
}

std::string_view Value::toStringView() const {
    if (v_.index() == kBorrowed) return std::get<std::string_view>(v_);
    if (const auto* s = std::get_if<std::string>(&v_)) return *s;
    return {};
}

glm::vec3 Value::toVec3() const { return kind() == ValueKind::Vec3 ? std::get<glm::vec3>(v_) : glm::vec3(0.0f); }
GameObject* Value::toObject() const {
    return kind() == ValueKind::Object ? std::get<Ref<GameObject>>(v_).get() : nullptr;
}

Reflected* Value::toRef() const {
    // Tested first because `kind()` says Ref for a component too, and `std::get<Reflected*>` would
    // then throw.
    if (v_.index() == kComponent) return std::get<Ref<Component>>(v_).get();
    return kind() == ValueKind::Ref ? std::get<Reflected*>(v_) : nullptr;
}

}  // namespace engine
