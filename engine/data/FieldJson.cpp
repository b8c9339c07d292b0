/*
 * Converts reflected fields and Values to JSON and back. Reading goes from fieldFromJson through
 * readScalar, which checks the JSON and parses it into a Scalar, to store, which writes the slot;
 * writing goes from fieldToJson through scalarJson. Event fields use the Value conversions for
 * their arguments. References are looked up through a RefResolver, and the overloads that take
 * none use LoadedScenes. A failed read returns false with a message and leaves the field as it
 * was.
 */
#include "engine/data/FieldJson.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <variant>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/data/Asset.h"
#include "engine/data/AssetRegistry.h"
#include "engine/data/ObjectPath.h"
#include "engine/core/Event.h"
#include "engine/core/Text.h"
#include "engine/data/JsonFile.h"

namespace engine {

using nlohmann::json;

// -0 is written as 0: it compares equal to 0 wherever the game reads a float back, and rotation maths
// leaves it in values no one set, where a "-0" in an answer reads as information it is not.
json floatJson(float f) {
    // JSON has no way to write NaN or infinity, so both become null.
    if (!std::isfinite(f)) return nullptr;
    if (f == 0.0f) return 0.0;
    char buf[64];
    // to_chars gives the shortest text that reads back as the same float, and parsing that text as
    // a double keeps the output short: 0.1f is written as 0.1, where a plain widening would give
    // 0.10000000149011612.
    const auto written = std::to_chars(buf, buf + sizeof buf, f);
    double d = f;
    std::from_chars(buf, written.ptr, d);   // locale-free, unlike strtod
    return d;
}

namespace {

// One parsed element, held until the whole value has been read so that a mismatch leaves the field as
// it was.
using Scalar = std::variant<std::monostate, bool, int, std::int64_t, float, double, std::string, glm::vec2,
                            glm::vec3, glm::vec4, glm::quat, GameObject*, Reflected*, Event>;

// Gives the mismatch messages one wording; callers append details such as "(out of range)" to it.
std::string expected(std::string_view what, const json& j) {
    return "expected " + std::string(what) + ", got " + JsonFile::describe(j);
}

// Reads N floats in a row starting at v. Callers pass the address of a vector's x, relying on glm
// keeping the components next to each other in memory.
template <int N>
json floatsJson(const float* v) {
    json a = json::array();
    for (int i = 0; i < N; ++i) a.push_back(floatJson(v[i]));
    return a;
}

constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// Takes an integer in any form the JSON library stores numbers: unsigned, signed or floating
// point. A float is accepted when it has no fraction, so 3.0 reads as 3 and 3.5 is refused. The
// bounds lo and hi are inclusive, and out is meaningful only when the result is true.
bool readInteger(const json& j, std::int64_t lo, std::int64_t hi, const char* what, std::int64_t& out,
                 std::string& error) {
    // This has to come before the is_number_integer test, which is true for unsigned numbers as
    // well: a value above the int64 maximum would turn negative there and could pass the range
    // check.
    if (j.is_number_unsigned()) {
        const std::uint64_t u = j.get<std::uint64_t>();
        // Only hi is compared: an unsigned value cannot be below lo, which is negative for both
        // int and int64. The cast of hi needs hi to be zero or more.
        if (u > static_cast<std::uint64_t>(hi)) { error = expected(what, j) + " (out of range)"; return false; }
        out = static_cast<std::int64_t>(u);
        return true;
    }
    if (j.is_number_integer()) {
        out = j.get<std::int64_t>();
        if (out < lo || out > hi) { error = expected(what, j) + " (out of range)"; return false; }
        return true;
    }
    if (j.is_number_float()) {
        const double d = j.get<double>();
        // NaN fails this test because it differs from itself. Infinity passes it and is caught by
        // the range check below.
        if (d != std::trunc(d)) { error = expected(what, j); return false; }
        // Bounds as doubles: hi of int64 is not exactly representable, so compare against 2^63.
        if (d < static_cast<double>(lo) || d >= static_cast<double>(hi) + 1.0) {
            error = expected(what, j) + " (out of range)";
            return false;
        }
        out = static_cast<std::int64_t>(d);
        return true;
    }
    error = expected(what, j);
    return false;
}

// Needs an array of exactly n numbers. Entries are written as they are checked, so when a later
// one fails, out already holds the earlier ones; callers therefore pass a local and copy it on
// success.
bool readFloats(const json& j, int n, const char* what, float* out, std::string& error) {
    if (!j.is_array() || static_cast<int>(j.size()) != n) { error = expected(what, j); return false; }
    for (int i = 0; i < n; ++i) {
        const json& e = j[static_cast<std::size_t>(i)];
        if (!e.is_number()) {
            error = expected(what, j) + " (entry " + std::to_string(i) + " is " + JsonFile::describe(e) + ")";
            return false;
        }
        // As for a single float: a value beyond the float range would be stored as infinity.
        const double d = e.get<double>();
        if (!std::isfinite(d) || std::abs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
            error = expected(what, j) + " (entry " + std::to_string(i) + " is out of range)";
            return false;
        }
        out[i] = static_cast<float>(d);
    }
    return true;
}

const char* kVec2 = "2-vector [x, y]";
const char* kVec3 = "3-vector [x, y, z]";
const char* kVec4 = "4-vector [x, y, z, w]";
const char* kQuat = "rotation (Euler degrees [x, y, z])";

/// {"ref": path} | {"prefab": "Name"} | null (and a bare path where the resolver takes one).
bool readObjectRef(const json& j, RefResolver& refs, const char* what, GameObject*& out, std::string& error) {
    const std::string form = std::string(what) + " ({\"ref\": path}, {\"prefab\": \"Name\"} or null)";
    // Null is a valid reference and succeeds with out set to null. A caller that needs an object,
    // like readEvent for a target, tests for that itself.
    if (j.is_null()) { out = nullptr; return true; }
    std::string path;
    bool isPrefab = false;
    // Level data can refuse this short form through its resolver; LoadedScenes accepts it, so a
    // console user may type just the path.
    if (j.is_string() && refs.bareStringPaths()) {
        path = j.get<std::string>();
    } else if (j.is_object() && j.size() == 1 && (j.contains("ref") || j.contains("prefab"))) {
        isPrefab = j.contains("prefab");
        const json& p = isPrefab ? j["prefab"] : j["ref"];
        if (!p.is_string()) { error = expected(form, j) + " (the path is " + JsonFile::describe(p) + ")"; return false; }
        path = p.get<std::string>();
    } else if (j.is_object()) {
        // A misspelt key is named before the general message is given. Once this loop finds none,
        // the object has both keys or is empty.
        for (const auto& [k, v] : j.items()) {
            if (k != "ref" && k != "prefab") { error = "unknown key " + inQuotes(k) + " in " + what; return false; }
        }
        error = expected(form, j) + " (give \"ref\" or \"prefab\", not both)";
        return false;
    } else {
        error = expected(form, j);
        return false;
    }
    std::string why;
    out = isPrefab ? refs.prefab(path, why) : refs.object(path, why);
    if (!out) {
        // A failed path is quoted together with the reason, while the message from a prefab lookup
        // is passed on as it came.
        error = isPrefab ? why : "dangling reference " + inQuotes(path) + ": " + why;
        return false;
    }
    return true;
}

// Accepts "Name" or {"asset": "Name"}. The flag ok tells a mismatch from an asset name that is
// itself empty, since both return empty text. Null counts as a mismatch here, so readScalar
// handles it beforehand.
std::string assetName(const json& j, bool& ok) {
    ok = true;
    if (j.is_string()) return j.get<std::string>();
    if (j.is_object() && j.size() == 1 && j.contains("asset") && j["asset"].is_string()) {
        return j["asset"].get<std::string>();
    }
    ok = false;
    return {};
}

bool readEvent(const json& j, RefResolver& refs, Event& out, std::string& error);

// Checks one value against the kind and leaves it in the variant alternative that store takes out
// for the same kind. Nothing is written to the field here, and out is set only on success. The
// field f matters just for references, where refType() tells which component or asset type is
// wanted.
bool readScalar(FieldKind kind, const FieldInfo& f, const json& j, RefResolver& refs, Scalar& out, std::string& error) {
    const char* name = fieldKindName(kind);
    switch (kind) {
        case FieldKind::Bool:
            if (!j.is_boolean()) { error = expected(name, j); return false; }
            out = j.get<bool>();
            return true;
        case FieldKind::Int: {
            std::int64_t v = 0;
            constexpr int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
            if (!readInteger(j, lo, hi, name, v, error)) return false;
            // Cannot lose anything: readInteger has kept v within the limits of int.
            out = static_cast<int>(v);
            return true;
        }
        case FieldKind::Int64: {
            std::int64_t v = 0;
            if (!readInteger(j, kInt64Min, kInt64Max, name, v, error)) return false;
            out = v;
            return true;
        }
        case FieldKind::Float: {
            if (!j.is_number()) { error = expected(name, j); return false; }
            const double d = j.get<double>();
            if (!std::isfinite(d) || std::abs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
                error = expected(name, j) + " (out of range)";
                return false;
            }
            out = static_cast<float>(d);
            return true;
        }
        case FieldKind::Double:
            if (!j.is_number()) { error = expected(name, j); return false; }
            out = j.get<double>();
            return true;
        case FieldKind::String:
            if (!j.is_string()) { error = expected(name, j); return false; }
            out = j.get<std::string>();
            return true;
        case FieldKind::Vec2: {
            glm::vec2 v;
            if (!readFloats(j, 2, kVec2, &v.x, error)) return false;
            out = v;
            return true;
        }
        case FieldKind::Vec3: {
            glm::vec3 v;
            if (!readFloats(j, 3, kVec3, &v.x, error)) return false;
            out = v;
            return true;
        }
        case FieldKind::Vec4: {
            glm::vec4 v;
            if (!readFloats(j, 4, kVec4, &v.x, error)) return false;
            out = v;
            return true;
        }
        case FieldKind::Quat: {
            glm::vec3 e;
            if (!readFloats(j, 3, kQuat, &e.x, error)) return false;
            // Level data gives three angles and the field holds a quaternion. The angles written
            // out later are computed from that quaternion, so they may differ from the ones given
            // here while meaning the same rotation.
            out = Transform::fromEuler(e);
            return true;
        }
        case FieldKind::Object: {
            GameObject* o = nullptr;
            if (!readObjectRef(j, refs, name, o, error)) return false;
            out = o;
            return true;
        }
        case FieldKind::Component: {
            GameObject* o = nullptr;
            if (!readObjectRef(j, refs, name, o, error)) return false;
            // The cast picks the variant alternative: a bare nullptr would fit both GameObject*
            // and Reflected* and would not compile.
            if (!o) { out = static_cast<Reflected*>(nullptr); return true; }
            // The JSON names only the object; the field's declared type decides which of its
            // components is meant.
            Component* c = o->getComponent(f.refType());
            if (!c) {
                error = "object " + inQuotes(o->path()) + " has no component " + inQuotes(f.refType().name);
                return false;
            }
            out = static_cast<Reflected*>(c);
            return true;
        }
        case FieldKind::Asset: {
            // Handled before assetName, which would report null as a mismatch.
            if (j.is_null()) { out = static_cast<Reflected*>(nullptr); return true; }
            bool ok = false;
            const std::string n = assetName(j, ok);
            if (!ok) {
                error = expected(std::string(name) + " (\"Name\", {\"asset\": \"Name\"} or null)", j);
                return false;
            }
            Asset* a = refs.asset(f.refType(), n, error);
            if (!a) return false;
            out = static_cast<Reflected*>(a);
            return true;
        }
        case FieldKind::Event: {
            // Read into a fresh event, because readEvent appends bindings as it goes and may stop
            // halfway.
            Event e;
            if (!readEvent(j, refs, e, error)) return false;
            out = std::move(e);
            return true;
        }
        case FieldKind::List:
            break;
    }
    // Reached for a list whose elements are lists, since fieldFromJson takes the outer list apart
    // itself and passes the element kind.
    error = std::string("a list cannot hold ") + name;
    return false;
}

// Writes a value parsed by readScalar into the field's memory. The kind must be the one given to
// readScalar, as std::get throws when s holds another alternative. Strings and events are moved
// out, so s can be stored only once.
void store(FieldKind kind, const FieldInfo& f, void* slot, Scalar& s) {
    switch (kind) {
        case FieldKind::Bool: *static_cast<bool*>(slot) = std::get<bool>(s); break;
        case FieldKind::Int: *static_cast<int*>(slot) = std::get<int>(s); break;
        case FieldKind::Int64: *static_cast<std::int64_t*>(slot) = std::get<std::int64_t>(s); break;
        case FieldKind::Float: *static_cast<float*>(slot) = std::get<float>(s); break;
        case FieldKind::Double: *static_cast<double*>(slot) = std::get<double>(s); break;
        case FieldKind::String: *static_cast<std::string*>(slot) = std::move(std::get<std::string>(s)); break;
        case FieldKind::Vec2: *static_cast<glm::vec2*>(slot) = std::get<glm::vec2>(s); break;
        case FieldKind::Vec3: *static_cast<glm::vec3*>(slot) = std::get<glm::vec3>(s); break;
        case FieldKind::Vec4: *static_cast<glm::vec4*>(slot) = std::get<glm::vec4>(s); break;
        case FieldKind::Quat: *static_cast<glm::quat*>(slot) = std::get<glm::quat>(s); break;
        case FieldKind::Object: *static_cast<Ref<GameObject>*>(slot) = std::get<GameObject*>(s); break;
        case FieldKind::Component:
        // Both kinds were parsed to a plain Reflected*; setRef turns it into whatever the slot
        // really holds.
        case FieldKind::Asset: f.setRef(slot, std::get<Reflected*>(s)); break;
        case FieldKind::Event: *static_cast<Event*>(slot) = std::move(std::get<Event>(s)); break;
        case FieldKind::List: break;
    }
}

// Each binding is checked in full while reading: the target exists, the component type is known
// and present on it, the operation belongs to that type, and the argument suits the operation.
// Mistakes in level data are thus reported at load, with the binding's number, and not when the
// event fires.
bool readEvent(const json& j, RefResolver& refs, Event& out, std::string& error) {
    if (!j.is_array()) {
        error = expected("event (a list of bindings [{\"target\": {\"ref\": path}, \"component\": \"Type\", "
                         "\"op\": \"Name\", \"arg\": value}])",
                         j);
        return false;
    }
    for (std::size_t i = 0; i < j.size(); ++i) {
        const json& b = j[i];
        const std::string at = "binding " + std::to_string(i) + ": ";
        if (!b.is_object()) { error = at + expected("binding object", b); return false; }
        // Unknown keys are looked for before missing ones, so a misspelt "componet" is reported by
        // its own name and not as a missing "component".
        for (const auto& [k, v] : b.items()) {
            if (k != "target" && k != "component" && k != "op" && k != "arg") {
                error = at + "unknown key " + inQuotes(k) + " (expected target, component, op, arg)";
                return false;
            }
        }
        for (const char* required : {"target", "component", "op"}) {
            if (!b.contains(required)) { error = at + "missing " + inQuotes(required); return false; }
        }
        Binding made;
        std::string why;
        GameObject* target = nullptr;
        if (!readObjectRef(b["target"], refs, "target", target, why)) { error = at + why; return false; }
        // readObjectRef allows null, but a binding without a target has nothing to call.
        if (!target) { error = at + "the target is null"; return false; }
        made.target = target;
        if (!b["component"].is_string()) {
            error = at + "component: " + expected("type name", b["component"]);
            return false;
        }
        if (!b["op"].is_string()) { error = at + "op: " + expected("operation name", b["op"]); return false; }
        made.component = b["component"].get<std::string>();
        made.op = b["op"].get<std::string>();
        const TypeInfo* type = refs.type(made.component);
        // The registry also knows types that are not components; those cannot be found on an
        // object, so they are refused the same way as an unknown name.
        if (!type || !type->isComponent) {
            error = at + "unknown component type " + inQuotes(made.component);
            return false;
        }
        const OpInfo* op = type->findOp(made.op);
        if (!op) { error = at + type->name + " has no operation " + inQuotes(made.op); return false; }
        if (!target->getComponent(*type)) {
            error = at + "target " + inQuotes(target->path()) + " has no component " + inQuotes(type->name);
            return false;
        }
        if (op->arg == ValueKind::None) {
            // Tests for the key, not its value, so "arg": null is refused here too.
            if (b.contains("arg")) { error = at + made.op + " takes no argument"; return false; }
        } else {
            if (!b.contains("arg")) {
                error = at + made.op + " takes " + valueKindName(op->arg) + " argument: \"arg\" is missing";
                return false;
            }
            // The operation's declared kind decides how the JSON is read: 3 becomes an integer for
            // one operation and a float for another.
            if (!valueFromJson(b["arg"], op->arg, refs, made.arg, why)) { error = at + "arg: " + why; return false; }
        }
        out.bindings.push_back(std::move(made));
    }
    return true;
}

// Tells whether f is the enabled flag of Component itself, by comparing memory addresses. A bool
// that a derived type declares under the same name lies elsewhere and does not match.
bool isEnabledFlag(const FieldInfo& f, Reflected& owner) {
    // Has to be settled first: the base field's address in owner is meaningful only when owner is
    // a component.
    if (f.kind != FieldKind::Bool || dynamic_cast<Component*>(&owner) == nullptr) return false;
    const FieldInfo* base = typeOf<Component>().findField("enabled");
    return base != nullptr && base->in(owner) == f.in(owner);
}

// Writes an object in the form readObjectRef takes. An object with a scene path gives {"ref":
// path}; one inside a prefab template gives {"prefab": ...}, for instance "Lamp" for the
// template's root and "Lamp/Bulb" for a child of it. Null is written when there is no object, or
// when neither form can name it.
json objectRefJson(const GameObject* o) {
    if (!o) return nullptr;
    const std::string p = pathOf(*o);
    if (!p.empty()) return json{{"ref", p}};
    // prefabName knows templates by their root alone, so the search starts from the top of the
    // hierarchy.
    const GameObject& top = const_cast<GameObject*>(o)->transform().root().gameObject();
    if (Engine* e = Engine::currentOrNull()) {
        const std::string name = AssetRegistry::of(*e).prefabName(top);
        if (!name.empty()) {
            const std::string below = pathBelow(top, *o);
            return json{{"prefab", below.empty() ? name : name + "/" + below}};
        }
    }
    return nullptr;
}

// The counterpart of readScalar and store: reads the slot as the type that belongs to the kind and
// gives the JSON form readScalar accepts for it.
json scalarJson(FieldKind kind, const FieldInfo& f, const void* slot) {
    switch (kind) {
        case FieldKind::Bool: return *static_cast<const bool*>(slot);
        case FieldKind::Int: return *static_cast<const int*>(slot);
        case FieldKind::Int64: return *static_cast<const std::int64_t*>(slot);
        case FieldKind::Float: return floatJson(*static_cast<const float*>(slot));
        case FieldKind::Double: {
            const double d = *static_cast<const double*>(slot);
            // Unlike floats, a double goes to the JSON library unchanged, as it needs no
            // shortening.
            return std::isfinite(d) ? json(d) : json(nullptr);
        }
        case FieldKind::String: return *static_cast<const std::string*>(slot);
        case FieldKind::Vec2: return floatsJson<2>(&static_cast<const glm::vec2*>(slot)->x);
        case FieldKind::Vec3: return floatsJson<3>(&static_cast<const glm::vec3*>(slot)->x);
        case FieldKind::Vec4: return floatsJson<4>(&static_cast<const glm::vec4*>(slot)->x);
        case FieldKind::Quat: {
            const glm::vec3 e = Transform::toEuler(*static_cast<const glm::quat*>(slot));
            return floatsJson<3>(&e.x);
        }
        case FieldKind::Object: return objectRefJson(static_cast<const Ref<GameObject>*>(slot)->get());
        case FieldKind::Component: {
            auto* c = dynamic_cast<Component*>(f.getRef(slot));
            // Only the object is written. The component's type is left out because the field
            // declares it, and readScalar finds the component again from that.
            return c ? objectRefJson(&c->gameObject()) : json(nullptr);
        }
        case FieldKind::Asset: {
            auto* a = dynamic_cast<Asset*>(f.getRef(slot));
            return a ? json(a->name()) : json(nullptr);
        }
        case FieldKind::Event: {
            json list = json::array();
            for (const Binding& b : static_cast<const Event*>(slot)->bindings) {
                json entry{{"target", objectRefJson(b.target)}, {"component", b.component}, {"op", b.op}};
                // Left out when there is none, because readEvent refuses an "arg" on an operation
                // that takes no argument.
                if (!b.arg.isNone()) entry["arg"] = valueToJson(b.arg);
                list.push_back(std::move(entry));
            }
            return list;
        }
        case FieldKind::List: break;
    }
    return nullptr;
}

/// The console's lookup: paths over the loaded scenes, the current engine's assets.
class LoadedScenes : public RefResolver {
public:
    // Without a current engine there is no registry to ask, and the base class is given null in
    // its place.
    LoadedScenes()
        : RefResolver(Engine::currentOrNull() ? &AssetRegistry::of(*Engine::currentOrNull()) : nullptr, TypeRegistry::global()) {}
    GameObject* object(std::string_view path, std::string& error) override {
        GameObject* o = follow(loadedRoots(), path, error);
        // follow has already written why the path failed; this adds where it was looked for.
        if (!o) error += " in the loaded scenes";
        return o;
    }
    bool bareStringPaths() const override { return true; }
};

}  // namespace

// The article is part of the text, because readEvent builds sentences such as "SetVolume takes a
// float argument" from it.
const char* valueKindName(ValueKind k) {
    switch (k) {
        case ValueKind::None: return "nothing";
        case ValueKind::Bool: return "a bool";
        case ValueKind::Int: return "an integer";
        case ValueKind::Float: return "a float";
        case ValueKind::String: return "a string";
        case ValueKind::Vec3: return "a 3-vector";
        case ValueKind::Object: return "an object reference";
        case ValueKind::Ref: return "a component or asset reference";
    }
    return "?";
}

// Lists become arrays with one entry per element, each written by scalarJson under the element
// kind; an empty list gives [].
json fieldToJson(const FieldInfo& f, const Reflected& owner) {
    const void* slot = f.in(owner);
    if (f.kind != FieldKind::List) return scalarJson(f.kind, f, slot);
    json list = json::array();
    const std::size_t n = f.listSize(slot);
    for (std::size_t i = 0; i < n; ++i) {
        // listElem takes a non-const pointer, but the element is only read here.
        list.push_back(scalarJson(f.elemKind, f, f.listElem(const_cast<void*>(slot), i)));
    }
    return list;
}

bool fieldFromJson(const FieldInfo& f, Reflected& owner, const json& value, RefResolver& refs, std::string& error) {
    // The enabled flag goes through setEnabled and not straight into memory, so that whatever the
    // component does when it is switched on or off is not skipped.
    if (isEnabledFlag(f, owner)) {
        if (!value.is_boolean()) { error = expected(fieldKindName(FieldKind::Bool), value); return false; }
        static_cast<Component&>(owner).setEnabled(value.get<bool>());
        return true;
    }
    void* slot = f.in(owner);
    if (f.kind != FieldKind::List) {
        Scalar s;
        if (!readScalar(f.kind, f, value, refs, s, error)) return false;
        store(f.kind, f, slot, s);
        return true;
    }
    if (!value.is_array()) {
        error = expected(std::string("list of ") + fieldKindName(f.elemKind), value);
        return false;
    }
    // All elements are parsed before the field is touched. Given [1, 2, "x"] for a list of
    // integers, the error names element 2 and the old list stays whole.
    std::vector<Scalar> items(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        std::string why;
        if (!readScalar(f.elemKind, f, value[i], refs, items[i], why)) {
            error = "element " + std::to_string(i) + ": " + why;
            return false;
        }
    }
    // The list takes the length of the array, so a shorter one drops the surplus and [] empties
    // it. Element addresses are fetched after this, as resizing may move them.
    f.listResize(slot, items.size());
    for (std::size_t i = 0; i < items.size(); ++i) store(f.elemKind, f, f.listElem(slot, i), items[i]);
    return true;
}

// For callers without a resolver of their own: references are looked up in the loaded scenes, a
// bare path string is accepted, and the field's name is put in front of the message.
bool fieldFromJson(const FieldInfo& f, Reflected& owner, const json& value, std::string& error) {
    LoadedScenes refs;
    std::string why;
    if (fieldFromJson(f, owner, value, refs, why)) return true;
    error = "field " + inQuotes(f.name) + ": " + why;
    return false;
}

// The Value accessors return the held value unconverted here, because each is called for its own
// kind.
json valueToJson(const Value& v) {
    switch (v.kind()) {
        case ValueKind::None: return nullptr;
        case ValueKind::Bool: return v.toBool();
        case ValueKind::Int: return v.toInt();
        case ValueKind::Float: return v.toDouble();
        case ValueKind::String: return v.toString();
        case ValueKind::Vec3: {
            const glm::vec3 p = v.toVec3();
            return floatsJson<3>(&p.x);
        }
        case ValueKind::Object: return objectRefJson(v.toObject());
        case ValueKind::Ref: {
            Reflected* r = v.toRef();
            if (auto* c = dynamic_cast<Component*>(r)) {
                json j = objectRefJson(&c->gameObject());
                // objectRefJson gives null for an object it cannot name. Indexing a null JSON
                // value would turn it into an object holding a component type but no path.
                if (j.is_object()) j["component"] = c->typeInfo().name;
                return j;
            }
            if (auto* a = dynamic_cast<Asset*>(r)) return json{{"asset", a->name()}};
            // A null reference, or a component that has since been destroyed, ends here.
            return nullptr;
        }
    }
    return nullptr;
}

// Reads a Value of exactly the given kind. There are no conversions between booleans, numbers and
// strings as in Value's own accessors, though a whole float such as 3.0 passes as an integer. out
// is assigned only on success.
bool valueFromJson(const json& j, ValueKind kind, RefResolver& refs, Value& out, std::string& error) {
    switch (kind) {
        case ValueKind::None:
            if (!j.is_null()) { error = expected("no value", j); return false; }
            out = Value();
            return true;
        case ValueKind::Bool:
            if (!j.is_boolean()) { error = expected("bool", j); return false; }
            out = Value(j.get<bool>());
            return true;
        case ValueKind::Int: {
            std::int64_t v = 0;
            if (!readInteger(j, kInt64Min, kInt64Max, "integer", v, error)) return false;
            out = Value(v);
            return true;
        }
        case ValueKind::Float:
            if (!j.is_number()) { error = expected("float", j); return false; }
            out = Value(j.get<double>());
            return true;
        case ValueKind::String:
            if (!j.is_string()) { error = expected("string", j); return false; }
            out = Value(j.get<std::string>());
            return true;
        case ValueKind::Vec3: {
            glm::vec3 p;
            if (!readFloats(j, 3, kVec3, &p.x, error)) return false;
            out = Value(p);
            return true;
        }
        case ValueKind::Object: {
            GameObject* o = nullptr;
            if (!readObjectRef(j, refs, "object reference", o, error)) return false;
            out = Value(o);
            return true;
        }
        case ValueKind::Ref: {
            // The cast selects the Reflected* constructor, so the result is a null reference of
            // kind Ref and not an empty value of kind None.
            if (j.is_null()) { out = Value(static_cast<Reflected*>(nullptr)); return true; }
            const char* form = "component or asset reference ({\"ref\": path, \"component\": \"Type\"}, "
                               "{\"asset\": \"Name\"} or null)";
            if (j.is_object() && j.size() == 1 && j.contains("asset") && j["asset"].is_string()) {
                // A Ref does not say which type of asset is wanted, so the lookup asks for the
                // base type Asset.
                Asset* a = refs.asset(typeOf<Asset>(), j["asset"].get<std::string>(), error);
                if (!a) return false;
                out = Value(static_cast<Reflected*>(a));
                return true;
            }
            if (j.is_object() && j.size() == 2 && j.contains("component") && j["component"].is_string()) {
                json target = j;
                // With "component" removed from the copy, one key is left, which is what
                // readObjectRef expects. If that key is neither "ref" nor "prefab", readObjectRef
                // names it in the error.
                target.erase("component");
                GameObject* o = nullptr;
                if (!readObjectRef(target, refs, "object reference", o, error)) return false;
                const std::string typeName = j["component"].get<std::string>();
                const TypeInfo* type = refs.type(typeName);
                if (!type || !type->isComponent) {
                    error = "unknown component type " + inQuotes(typeName);
                    return false;
                }
                Component* c = o ? o->getComponent(*type) : nullptr;
                if (!c) { error = "no component " + inQuotes(typeName) + " on the referenced object"; return false; }
                out = Value(static_cast<Reflected*>(c));
                return true;
            }
            error = expected(form, j);
            return false;
        }
    }
    // Each enumerator returns from its own case, so this is reached only by a kind outside the
    // enum.
    error = "unknown value kind";
    return false;
}

// Looks references up in the loaded scenes, like the fieldFromJson overload without a resolver,
// but leaves the message as it is, having no field name to add.
bool valueFromJson(const json& j, ValueKind kind, Value& out, std::string& error) {
    LoadedScenes refs;
    return valueFromJson(j, kind, refs, out, error);
}

}  // namespace engine
