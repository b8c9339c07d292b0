/*
 * Answers lookups on reflected types and keeps the registry that maps type names to them. The
 * registry stores pointers, not copies, so a registered TypeInfo must outlive it; those from
 * typeOf are static.
 */
#include "engine/core/TypeInfo.h"

#include <mutex>

namespace engine {

const char* fieldKindName(FieldKind k) {
    switch (k) {
        case FieldKind::Bool: return "bool";
        case FieldKind::Int: return "integer";
        case FieldKind::Int64: return "64-bit integer";
        case FieldKind::Float: return "float";
        case FieldKind::Double: return "double";
        case FieldKind::String: return "string";
        case FieldKind::Vec2: return "2-vector";
        case FieldKind::Vec3: return "3-vector";
        case FieldKind::Vec4: return "4-vector";
        case FieldKind::Quat: return "rotation";
        case FieldKind::Object: return "object reference";
        case FieldKind::Component: return "component reference";
        case FieldKind::Asset: return "asset reference";
        case FieldKind::Event: return "event";
        case FieldKind::List: return "list";
    }
    return "?";
}

// No walk up base is needed, as Schema::inherit copies the base type's fields into this list.
const FieldInfo* TypeInfo::findField(std::string_view n) const {
    for (const FieldInfo& f : fields) if (f.name == n) return &f;
    return nullptr;
}

const OpInfo* TypeInfo::findOp(std::string_view n) const {
    for (const OpInfo& o : ops) if (o.name == n) return &o;
    return nullptr;
}

// Compares addresses, not names, which works because typeOf holds a single TypeInfo per type.
bool TypeInfo::isA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t != nullptr; t = t->base) if (t == &other) return true;
    return false;
}

void TypeRegistry::addInfo(const TypeInfo& info) {
    {
        // Repeated registration ends under the shared lock, so it does not block concurrent
        // lookups.
        std::shared_lock<std::shared_mutex> reading(mutex_);
        auto it = byName_.find(info.name);
        if (it != byName_.end() && it->second == &info) return;   // registered again: nothing to write
    }
    std::unique_lock<std::shared_mutex> writing(mutex_);
    // Another thread may have written between the two locks; the last writer of a name wins.
    byName_[info.name] = &info;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    std::shared_lock<std::shared_mutex> reading(mutex_);
    // The map is keyed by std::string without a transparent hash, so the view is copied for the
    // search.
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

// The order is that of the hash map, so callers must not rely on it.
std::vector<const TypeInfo*> TypeRegistry::all() const {
    std::shared_lock<std::shared_mutex> reading(mutex_);
    std::vector<const TypeInfo*> out;
    for (const auto& [n, t] : byName_) out.push_back(t);
    return out;
}

TypeRegistry& TypeRegistry::global() {
    static TypeRegistry r;
    return r;
}

}  // namespace engine
