/*
 * Builds values from object and reflected pointers, and converts a held value to the type a caller
 * asks for. Each conversion switches on kind(), which folds the two ways of holding a reference
 * into one, and falls back to false, zero, empty text or null when the kind does not fit.
 */
#include "engine/core/Value.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace engine {

Value::Value(GameObject* o) : v_(Ref<GameObject>(o)) {}

// A component is kept in a Ref, so it reads null once destroyed; other reflected objects, and a
// null r, are kept as the plain pointer. Both report kind Ref.
Value::Value(Reflected* r) {
    if (auto* c = dynamic_cast<Component*>(r)) v_ = Ref<Component>(c);
    else v_ = r;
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
        // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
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
        case ValueKind::String: return std::get<std::string>(v_);
        case ValueKind::Bool: return std::get<bool>(v_) ? "true" : "false";
        case ValueKind::Int: return std::to_string(std::get<std::int64_t>(v_));
        // std::to_string writes six decimals, so 0.5 becomes "0.500000".
        case ValueKind::Float: return std::to_string(std::get<double>(v_));
        default: return {};
    }
}

glm::vec3 Value::toVec3() const { return kind() == ValueKind::Vec3 ? std::get<glm::vec3>(v_) : glm::vec3(0.0f); }
GameObject* Value::toObject() const {
    return kind() == ValueKind::Object ? std::get<Ref<GameObject>>(v_).get() : nullptr;
}

Reflected* Value::toRef() const {
    // Tested first because kind() says Ref here too, and std::get<Reflected*> would throw on a
    // held Ref<Component>.
    if (v_.index() == kComponent) return std::get<Ref<Component>>(v_).get();
    return kind() == ValueKind::Ref ? std::get<Reflected*>(v_) : nullptr;
}

}  // namespace engine
