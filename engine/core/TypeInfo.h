#pragma once
// Reflection of behaviour and asset types: each type declares its fields and operations once, beside the
// class, in a static `describe(Schema<T>&)`. The scene loader, `instantiate`'s copy, bindings, the
// scheduler's calls by name and horde-sim all read that one declaration.
//
//   class Beacon : public engine::Behaviour {
//       HORDE_TYPE(Beacon)
//   public:
//       float radius = 4.0f;
//       static void describe(engine::Schema<Beacon>& s) { s.field("radius", &Beacon::radius); }
//   };
//
// and once per module: `registry.add<Beacon>()`, so level data can name the type.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Ref.h"
#include "engine/core/Value.h"

namespace engine {

class GameObject;
class Component;
class Asset;
class Event;
struct TypeInfo;

/// Anything whose fields and operations are reflected: components and assets.
class Reflected {
public:
    virtual ~Reflected() = default;
    virtual const TypeInfo& typeInfo() const = 0;
};

enum class FieldKind {
    Bool, Int, Int64, Float, Double, String, Vec2, Vec3, Vec4, Quat,
    Object,     ///< Ref<GameObject>: a scene object in the same file, or a prefab
    Component,  ///< Ref<T> with T a component: the component of that type on the referenced object
    Asset,      ///< T* with T an asset: a named asset (assets outlive every scene)
    Event,      ///< engine::Event: bindings of the event to operations
    List,       ///< std::vector of one of the kinds above (not of lists, not of events)
};

const char* fieldKindName(FieldKind k);

struct FieldInfo {
    std::string name;
    FieldKind kind = FieldKind::Int;
    FieldKind elemKind = FieldKind::Int;          ///< Element kind of a List.
    const TypeInfo& (*refType)() = nullptr;       ///< The pointee type of Component and Asset kinds (or elements).
    std::function<void*(Reflected&)> address;     ///< The field inside an object of the declaring type.
    /// A scene file must give it: a reference not null, a list, text or event not empty (see Schema::required).
    bool required = false;

    // Slots of Component kind hold a Ref<T>, of Asset kind a T*; these read and write either as a
    // Reflected*, refusing (returning false) a value of the wrong type.
    Reflected* (*getRef)(const void* slot) = nullptr;
    bool (*setRef)(void* slot, Reflected* value) = nullptr;

    // List access; `elem` gives the address of element i.
    std::size_t (*listSize)(const void* list) = nullptr;
    void (*listResize)(void* list, std::size_t n) = nullptr;
    void* (*listElem)(void* list, std::size_t i) = nullptr;

    FieldKind valueKind() const { return kind == FieldKind::List ? elemKind : kind; }
    void* in(Reflected& r) const { return address(r); }
    const void* in(const Reflected& r) const { return address(const_cast<Reflected&>(r)); }
};

struct OpInfo {
    std::string name;
    ValueKind arg = ValueKind::None;       ///< Parameter kind; None for an operation without one.
    ValueKind result = ValueKind::None;    ///< Return kind; None for void.
    std::function<Value(Reflected&, const Value&)> call;
};

struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    bool isComponent = false;
    bool isAsset = false;
    std::unique_ptr<Reflected> (*create)() = nullptr;   ///< Null for abstract types.
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    /// Components this one needs beside it on its object (Schema::needs); the loader refuses an object
    /// of a scene or prefab file that carries this component without one of them.
    std::vector<const TypeInfo& (*)()> needs;

    const FieldInfo* findField(std::string_view n) const;
    const OpInfo* findOp(std::string_view n) const;
    /// True when this type is `other` or derives from it.
    bool isA(const TypeInfo& other) const;
};

template <class T>
const TypeInfo& typeOf();

namespace detail {

template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type { using elem = T; };
template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using target = T; };

template <class M>
constexpr FieldKind scalarKind() {
    if constexpr (std::is_same_v<M, bool>) return FieldKind::Bool;
    else if constexpr (std::is_same_v<M, int>) return FieldKind::Int;
    else if constexpr (std::is_enum_v<M>) {
        static_assert(std::is_same_v<std::underlying_type_t<M>, int>, "reflected enums must have int as underlying type");
        return FieldKind::Int;
    } else if constexpr (std::is_same_v<M, std::int64_t>) return FieldKind::Int64;
    else if constexpr (std::is_same_v<M, float>) return FieldKind::Float;
    else if constexpr (std::is_same_v<M, double>) return FieldKind::Double;
    else if constexpr (std::is_same_v<M, std::string>) return FieldKind::String;
    else if constexpr (std::is_same_v<M, glm::vec2>) return FieldKind::Vec2;
    else if constexpr (std::is_same_v<M, glm::vec3>) return FieldKind::Vec3;
    else if constexpr (std::is_same_v<M, glm::vec4>) return FieldKind::Vec4;
    else if constexpr (std::is_same_v<M, glm::quat>) return FieldKind::Quat;
    else if constexpr (std::is_same_v<M, Ref<GameObject>>) return FieldKind::Object;
    else if constexpr (std::is_same_v<M, Event>) return FieldKind::Event;
    else if constexpr (IsRef<M>::value) {
        static_assert(std::is_base_of_v<Component, typename IsRef<M>::target>,
                      "a reflected Ref must point to a GameObject or a component");
        return FieldKind::Component;
    } else if constexpr (std::is_pointer_v<M>) {
        static_assert(std::is_base_of_v<Asset, std::remove_pointer_t<M>>,
                      "a reflected pointer must point to an asset; a reference to a scene object or a component "
                      "is an engine::Ref<T>, which reads null once its target is destroyed");
        return FieldKind::Asset;
    } else {
        static_assert(sizeof(M) == 0, "this field type cannot be reflected");
    }
}

/// S is the slot type: P* for an asset, Ref<P> for a component.
template <class P, class S>
Reflected* getRef(const void* slot) {
    P* p = *static_cast<const S*>(slot);
    return p;
}

template <class P, class S>
bool setRef(void* slot, Reflected* value) {
    if (value == nullptr) { *static_cast<S*>(slot) = nullptr; return true; }
    P* typed = dynamic_cast<P*>(value);
    if (typed == nullptr) return false;
    *static_cast<S*>(slot) = typed;
    return true;
}

template <class M>
void fillSlot(FieldInfo& f) {
    if constexpr (IsRef<M>::value && !std::is_same_v<M, Ref<GameObject>>) {
        using P = typename IsRef<M>::target;
        f.refType = &typeOf<P>;
        f.getRef = &getRef<P, M>;
        f.setRef = &setRef<P, M>;
    } else if constexpr (std::is_pointer_v<M> && std::is_base_of_v<Asset, std::remove_pointer_t<M>>) {
        using P = std::remove_pointer_t<M>;
        f.refType = &typeOf<P>;
        f.getRef = &getRef<P, M>;
        f.setRef = &setRef<P, M>;
    }
}

template <class M>
void describeField(FieldInfo& f) {
    if constexpr (IsVector<M>::value) {
        using E = typename IsVector<M>::elem;
        static_assert(!std::is_same_v<E, bool>, "std::vector<bool> cannot be reflected; use std::vector<int>");
        f.kind = FieldKind::List;
        f.elemKind = scalarKind<E>();
        fillSlot<E>(f);
        f.listSize = [](const void* l) { return static_cast<const M*>(l)->size(); };
        f.listResize = [](void* l, std::size_t n) { static_cast<M*>(l)->resize(n); };
        f.listElem = [](void* l, std::size_t i) -> void* { return &(*static_cast<M*>(l))[i]; };
    } else {
        f.kind = scalarKind<M>();
        fillSlot<M>(f);
    }
}

template <class A>
constexpr ValueKind valueKindOf() {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_void_v<D>) return ValueKind::None;
    else if constexpr (std::is_same_v<D, bool>) return ValueKind::Bool;
    else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) return ValueKind::Int;
    else if constexpr (std::is_floating_point_v<D>) return ValueKind::Float;
    else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) return ValueKind::String;
    else if constexpr (std::is_same_v<D, glm::vec3>) return ValueKind::Vec3;
    else if constexpr (std::is_same_v<D, GameObject*>) return ValueKind::Object;
    else if constexpr (std::is_pointer_v<D> && std::is_base_of_v<Reflected, std::remove_pointer_t<D>>) return ValueKind::Ref;
    else static_assert(sizeof(D) == 0, "this parameter or result type cannot be reflected");
}

template <class A>
std::remove_cvref_t<A> fromValue(const Value& v) {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, bool>) return v.toBool();
    else if constexpr (std::is_enum_v<D>) return static_cast<D>(v.toInt());
    else if constexpr (std::is_integral_v<D>) return static_cast<D>(v.toInt());
    else if constexpr (std::is_floating_point_v<D>) return static_cast<D>(v.toDouble());
    else if constexpr (std::is_same_v<D, std::string>) return v.toString();
    else if constexpr (std::is_same_v<D, std::string_view>) return v.toStringView();
    else if constexpr (std::is_same_v<D, glm::vec3>) return v.toVec3();
    else if constexpr (std::is_same_v<D, GameObject*>) return v.toObject();
    else return dynamic_cast<D>(v.toRef());
}

template <class R>
Value toValue(R&& r) {
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_enum_v<D>) return Value(static_cast<int>(r));
    else if constexpr (std::is_integral_v<D> && !std::is_same_v<D, bool>) return Value(static_cast<std::int64_t>(r));
    else if constexpr (std::is_pointer_v<D> && !std::is_same_v<D, GameObject*>) return Value(static_cast<Reflected*>(r));
    else return Value(std::forward<R>(r));
}

}  // namespace detail

/// The declaration of a type's fields and operations, filled by `T::describe`.
template <class T>
class Schema {
public:
    explicit Schema(TypeInfo& info) : info_(info) {}

    /// Takes over the fields and operations of a base type (declare it first).
    template <class B>
    Schema& inherit() {
        static_assert(std::is_base_of_v<B, T>);
        const TypeInfo& b = typeOf<B>();
        info_.base = &b;
        for (const FieldInfo& f : b.fields) info_.fields.push_back(f);
        for (const OpInfo& o : b.ops) info_.ops.push_back(o);
        for (auto need : b.needs) info_.needs.push_back(need);
        return *this;
    }

    /// Declares a component `C` (or one derived from it) that this component cannot work without on
    /// its own object, as a gun needs the ParticleSystem of its muzzle flash. Checked once, at load: a
    /// file with an object that lacks it is refused, naming the file, the object and both components,
    /// so the behaviour may count on the sibling in play.
    template <class C>
    Schema& needs() {
        static_assert(std::is_base_of_v<Component, T> && std::is_base_of_v<Component, C>,
                      "components need components");
        for (auto need : info_.needs) if (need == &typeOf<C>) return *this;
        info_.needs.push_back(&typeOf<C>);
        return *this;
    }

    template <class C, class M>
    Schema& field(const char* name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = name;
        detail::describeField<M>(f);
        f.address = [member](Reflected& r) -> void* { return &(static_cast<C&>(static_cast<T&>(r)).*member); };
        last_ = name;
        replace(info_.fields, std::move(f));
        return *this;
    }

    /// Marks the field declared last as level data the scene must give: after a scene file loads, a
    /// null reference, an empty list, text or event in it refuses the file. Numbers, flags and vectors
    /// always have a value and cannot be required. Prefab templates are not checked, their copies are.
    Schema& required() {
        for (FieldInfo& f : info_.fields) if (f.name == last_) f.required = true;
        return *this;
    }

    template <class C, class R, class... A>
    Schema& op(const char* name, R (C::*fn)(A...)) {
        static_assert(std::is_base_of_v<C, T>);
        static_assert(sizeof...(A) <= 1, "a reflected operation takes at most one argument");
        OpInfo o;
        o.name = name;
        o.result = detail::valueKindOf<R>();
        if constexpr (sizeof...(A) == 1) {
            using A0 = std::tuple_element_t<0, std::tuple<A...>>;
            o.arg = detail::valueKindOf<A0>();
            o.call = [fn](Reflected& r, const Value& v) -> Value {
                C& self = static_cast<T&>(r);
                if constexpr (std::is_void_v<R>) { (self.*fn)(detail::fromValue<A0>(v)); return {}; }
                else return detail::toValue((self.*fn)(detail::fromValue<A0>(v)));
            };
        } else {
            o.call = [fn](Reflected& r, const Value&) -> Value {
                C& self = static_cast<T&>(r);
                if constexpr (std::is_void_v<R>) { (self.*fn)(); return {}; }
                else return detail::toValue((self.*fn)());
            };
        }
        replace(info_.ops, std::move(o));
        return *this;
    }

private:
    template <class V>
    static void replace(std::vector<V>& list, V&& item) {
        for (V& existing : list) {
            if (existing.name == item.name) { existing = std::move(item); return; }
        }
        list.push_back(std::move(item));
    }
    TypeInfo& info_;
    std::string last_;
};

template <class T>
const TypeInfo& typeOf() {
    static const TypeInfo info = [] {
        TypeInfo ti;
        ti.name = T::staticTypeName();
        ti.isComponent = std::is_base_of_v<Component, T>;
        ti.isAsset = std::is_base_of_v<Asset, T>;
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
            ti.create = []() -> std::unique_ptr<Reflected> { return std::make_unique<T>(); };
        }
        Schema<T> s(ti);
        T::describe(s);
        return ti;
    }();
    return info;
}

/// The types level data may name, by name.
class TypeRegistry {
public:
    template <class T>
    TypeRegistry& add() { addInfo(typeOf<T>()); return *this; }
    void addInfo(const TypeInfo& info);
    const TypeInfo* find(std::string_view name) const;
    std::vector<const TypeInfo*> all() const;

    /// The process-wide registry that every module registers its types in.
    static TypeRegistry& global();

private:
    // Engines on several threads register and look up at once (replays verified side by side).
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::string, const TypeInfo*> byName_;
};

}  // namespace engine

/// Inside a reflected class: names the type and ties it to its schema. Leaves the access at public.
#define HORDE_TYPE(T)                                                                       \
public:                                                                                     \
    static constexpr const char* staticTypeName() { return #T; }                            \
    const ::engine::TypeInfo& typeInfo() const override { return ::engine::typeOf<T>(); }
