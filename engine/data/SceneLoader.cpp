/*
 * Builds scenes, prefab templates and assets from JSON files, gathering many faults per load
 * instead of stopping at the first. Work goes in two passes: the first makes objects, components
 * or assets and queues their field values, the second sets the values once everything they may
 * refer to exists. FileLoad does this for one scene or prefab file, while loadAssetFiles runs both
 * passes over a whole folder and repeats them without the files at fault. The queues hold pointers
 * into the parsed JSON, so the documents must outlive both passes. A scene receives its objects
 * after the last check has passed.
 */
#include "engine/data/SceneLoader.h"

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <system_error>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/FieldCopy.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/data/Asset.h"
#include "engine/data/AssetRegistry.h"
#include "engine/data/DataTypes.h"
#include "engine/data/FieldJson.h"
#include "engine/data/JsonFile.h"
#include "engine/data/RefResolver.h"
#include "engine/core/Text.h"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr std::size_t kMaxFaults = 20;   // past this many, the rest of a file is only counted
// Level geometry lives within this distance of the origin [m] on every axis, and no scale is larger: beyond
// it floats keep under a centimetre of precision, and the navigation build would cover millions of tiles.
constexpr float kMaxCoordinate = 100000.0f;
constexpr int kMaxDepth = 200;           // children nested deeper than this are refused, not recursed into

std::string objectAt(const std::string& path) { return "object " + inQuotes(path); }
std::string componentAt(const std::string& path, std::string_view type) {
    return objectAt(path) + " component " + inQuotes(type);
}

/// The faults of one load, each line "<file>: <where>: <what>".
class Faults {
public:
    // Repeats of a kept line are dropped. Past 20 kept lines a new fault raises the counter
    // instead, so 23 different faults give 20 lines and "(and 3 more)".
    void add(const std::string& file, const std::string& where, const std::string& what) {
        // A reason of several lines (a refused prefab or asset file, met by every reference to it) keeps its
        // first line here and its other lines once, at the end of the message.
        const std::size_t newline = what.find('\n');
        if (newline != std::string::npos) {
            const std::string detail = what.substr(newline + 1);
            if (std::find(details_.begin(), details_.end(), detail) == details_.end()) details_.push_back(detail);
        }
        // When there is no newline, `newline` is npos and substr(0, npos) takes the whole text, so
        // one expression serves both cases.
        const std::string line = file + ": " + (where.empty() ? "" : where + ": ") + what.substr(0, newline);
        if (std::find(lines_.begin(), lines_.end(), line) != lines_.end()) return;
        if (lines_.size() >= kMaxFaults) { ++more_; return; }
        lines_.push_back(line);
    }
    // Looking at lines_ is enough: more_ can rise only when lines_ is already full, and a detail
    // is stored only along with a line that is kept, repeated or counted.
    bool any() const { return !lines_.empty(); }
    std::string text() const {
        std::string out;
        for (const std::string& l : lines_) out += (out.empty() ? "" : "\n") + l;
        if (more_ > 0) out += "\n(and " + std::to_string(more_) + " more)";
        for (const std::string& d : details_) out += "\n" + d;
        return out;
    }

private:
    std::vector<std::string> details_;
    std::vector<std::string> lines_;
    std::size_t more_ = 0;
};

/// The keys of `entry` not in `allowed`, as a message; empty when every key is known.
std::string unknownKey(const json& entry, std::initializer_list<const char*> allowed) {
    std::string unknown;
    std::size_t count = 0;
    for (const auto& [key, value] : entry.items()) {
        bool known = false;
        for (const char* a : allowed) known = known || key == a;
        if (known) continue;
        unknown += (unknown.empty() ? "" : ", ") + inQuotes(key);
        ++count;
    }
    if (count == 0) return {};
    std::string list;
    for (const char* a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
    return (count == 1 ? "unknown key " : "unknown keys ") + unknown + " (expected one of: " + list + ")";
}

std::string fieldList(const TypeInfo& t) {
    std::string list;
    for (const FieldInfo& f : t.fields) list += (list.empty() ? "" : ", ") + f.name;
    return list.empty() ? "it has no fields" : "its fields: " + list;
}

// Splits "Tower/Gun" into "Tower" and "Gun"; without a slash the rest is empty. The results are
// views into `path`, which must outlive them.
std::pair<std::string_view, std::string_view> firstStep(std::string_view path) {
    const std::size_t slash = path.find('/');
    if (slash == std::string_view::npos) return {path, {}};
    return {path.substr(0, slash), path.substr(slash + 1)};
}

// One scene or prefab file being loaded: pass 1 (`build`) makes the objects and components and notes
// where field values wait; pass 2 (`applyFields`) sets them, when every object of the file exists.
// References resolve among the file's root objects, and a prefab file may name its own template.
class FileLoad : public RefResolver {
public:
    // The registry is passed on as the address of a reference, so assets_ is never null here and
    // build uses it without a test.
    FileLoad(AssetRegistry& assets, const TypeRegistry& types, std::string display)
        : RefResolver(&assets, types), display_(std::move(display)) {}

    Faults faults;
    std::vector<GameObject*> roots;   ///< The file's root objects, in order.
    std::string ownPrefab;            ///< The prefab this file defines, when it is a prefab file.
    GameObject* ownRoot = nullptr;

    // Paths start at `roots`, which the loaders fill after building. A reference can therefore be
    // followed in pass 2, not while build is still running.
    GameObject* object(std::string_view path, std::string& error) override { return follow(roots, path, error); }

    GameObject* prefab(std::string_view path, std::string& error) override {
        auto [name, rest] = firstStep(path);
        // The file's own name leads to the template being loaded rather than to the registry. This
        // serves {"prefab"} values met while fields are set; a nested "prefab" entry goes straight
        // from build to the registry, so a file cannot place a copy of its unfinished self this
        // way.
        if (ownRoot && name == ownPrefab) return descend(*ownRoot, rest, error);
        return RefResolver::prefab(path, error);
    }

    void fault(const std::string& where, const std::string& what) { faults.add(display_, where, what); }

    std::unique_ptr<GameObject> build(const json& entry, const std::string& parentPath, std::size_t index, int depth);
    void applyFields();
    /// Faults every required field left null or empty in `o` and its children.
    void checkRequired(const GameObject& o);
    /// Faults every component of `o` and its children that lacks a sibling it needs.
    void checkNeeds(const GameObject& o);

private:
    // Borrows the component and its JSON entry. Both must still exist when applyFields runs, so
    // callers keep the document and the built trees alive until then.
    struct PendingFields {
        Component* component;
        const json* fields;
        std::string path;
    };
    // `index` is the position in the entry's "overrides" array and serves the messages; `path` is
    // the path of the instance, to which the override's own path is added.
    struct PendingOverride {
        GameObject* instance;
        const json* entry;
        std::string path;
        std::size_t index;
    };

    void readTransform(GameObject& o, const json& t, const std::string& path);
    void readComponents(GameObject& o, const json& list, const std::string& path);
    void setFields(Reflected& owner, const json& fields, const std::string& where);
    void applyOverride(const PendingOverride& o);

    std::string display_;
    std::vector<PendingFields> fields_;
    std::vector<PendingOverride> overrides_;
};

// Makes one object with its subtree, as a copy of a prefab when the entry has "prefab", otherwise
// as a new object. It returns null when the entry itself can't be used, and then a fault has been
// recorded. Smaller faults, such as a bad tag, are recorded and building goes on, so one load
// reports as many as it can.
std::unique_ptr<GameObject> FileLoad::build(const json& entry, const std::string& parentPath, std::size_t index,
                                            int depth) {
    // Stands for the entry until its name is known, such as "root object 2", or child 0 of the
    // parent's path.
    const std::string slot = parentPath.empty() ? "root object " + std::to_string(index)
                                                : objectAt(parentPath) + " child " + std::to_string(index);
    // Roots have depth 0, so depth 200 is still built and 201 is refused. The check comes before
    // any recursion, which bounds the stack used here and in the later walks over the tree.
    if (depth > kMaxDepth) {
        fault(slot, "children nested deeper than " + std::to_string(kMaxDepth) + " levels");
        return nullptr;
    }
    if (!entry.is_object()) {
        fault(slot, "expected an object entry, got " + JsonFile::describe(entry));
        return nullptr;
    }
    const bool instance = entry.contains("prefab");
    // Checked before either branch, so the later get<std::string>() calls on "name" find a
    // non-empty string and don't throw.
    if (entry.contains("name") && (!entry["name"].is_string() || entry["name"].get<std::string>().empty())) {
        fault(slot, "\"name\": expected a non-empty string, got " + JsonFile::describe(entry["name"]));
        return nullptr;
    }

    std::unique_ptr<GameObject> made;
    if (instance) {
        if (!entry["prefab"].is_string()) {
            fault(slot, "\"prefab\": expected a prefab name, got " + JsonFile::describe(entry["prefab"]));
            return nullptr;
        }
        const std::string name = entry["prefab"].get<std::string>();
        std::string why;
        GameObject* tpl = assets_->prefab(name, &why);
        if (!tpl) {
            // The copy would have borne the prefab's name unless the entry gives one.
            const std::string own = entry.contains("name") ? entry["name"].get<std::string>() : name;
            fault(objectAt(parentPath.empty() ? own : parentPath + "/" + own), why);
            return nullptr;
        }
        CopyMap map;
        // The name, tag, transform, components and overrides below are applied to this copy and
        // not to `tpl`, which other entries may copy as well.
        made = copyTree(*tpl, map);
        if (entry.contains("name")) made->setName(entry["name"].get<std::string>());
    } else {
        if (!entry.contains("name")) {
            fault(slot, "missing \"name\"");
            return nullptr;
        }
        made = std::make_unique<GameObject>(entry["name"].get<std::string>());
    }
    // From here on build doesn't return null. Nothing was queued before this point, so a refused
    // entry leaves no pending item that points to a destroyed object. The path uses the final
    // name: a prefab Tower renamed Left under Base gives "Base/Left".
    const std::string path = parentPath.empty() ? made->name() : parentPath + "/" + made->name();

    // "overrides" is accepted beside "prefab" only; on a plain object it is reported as an unknown
    // key.
    const std::string unknown =
        instance ? unknownKey(entry, {"prefab", "name", "tag", "active", "transform", "components", "overrides",
                                      "children"})
                 : unknownKey(entry, {"name", "tag", "active", "transform", "components", "children"});
    if (!unknown.empty()) fault(objectAt(path), unknown);

    if (entry.contains("tag")) {
        const json& tag = entry["tag"];
        if (tag.is_string() && !tag.get<std::string>().empty()) made->setTag(tag.get<std::string>());
        else fault(objectAt(path), "\"tag\": expected a non-empty string, got " + JsonFile::describe(tag));
    }
    if (entry.contains("active")) {
        if (entry["active"].is_boolean()) made->setActive(entry["active"].get<bool>());
        else fault(objectAt(path), "\"active\": expected bool, got " + JsonFile::describe(entry["active"]));
    }
    // An instance's transform is read over the copied one, so an entry that gives just "position"
    // keeps the rotation and scale it already had.
    if (entry.contains("transform")) readTransform(*made, entry["transform"], path);
    if (entry.contains("components")) readComponents(*made, entry["components"], path);
    if (instance && entry.contains("overrides")) {
        const json& list = entry["overrides"];
        if (!list.is_array()) {
            fault(objectAt(path), "\"overrides\": expected an array, got " + JsonFile::describe(list));
        } else {
            // Overrides wait for pass 2 because their values may refer to objects later in the
            // file, and their paths may lead to children added just below.
            for (std::size_t i = 0; i < list.size(); ++i) overrides_.push_back({made.get(), &list[i], path, i});
        }
    }
    if (entry.contains("children")) {
        const json& list = entry["children"];
        if (!list.is_array()) {
            fault(objectAt(path), "\"children\": expected an array, got " + JsonFile::describe(list));
        } else {
            for (std::size_t i = 0; i < list.size(); ++i) {
                std::unique_ptr<GameObject> child = build(list[i], path, i, depth + 1);
                // A refused child is left out and its siblings are still built, so their faults
                // are reported too. The shortened tree is never used, because the recorded fault
                // makes the loader refuse the file.
                if (child) made->transform().appendChild(std::move(child));
            }
        }
    }
    return made;
}

// Sets the parts that are present. A bad part is reported and skipped, and the others are still
// read.
void FileLoad::readTransform(GameObject& o, const json& t, const std::string& path) {
    if (!t.is_object()) {
        fault(objectAt(path), "\"transform\": expected an object, got " + JsonFile::describe(t));
        return;
    }
    const std::string unknown = unknownKey(t, {"position", "rotation", "scale"});
    if (!unknown.empty()) fault(objectAt(path) + " transform", unknown);
    for (const char* key : {"position", "rotation", "scale"}) {
        if (!t.contains(key)) continue;
        Value v;
        std::string why;
        if (!valueFromJson(t[key], ValueKind::Vec3, *this, v, why)) {
            fault(objectAt(path) + " transform " + inQuotes(key),
                  std::string(key) == "rotation" ? why + " (Euler degrees)" : why);
            continue;
        }
        const std::string k = key;
        const glm::vec3 p = v.toVec3();
        // Position and scale share the limit, rotation has none. The limit itself is allowed:
        // 100000 and -100000 pass, 100001 on one axis refuses the whole vector.
        if (k != "rotation" && (std::abs(p.x) > kMaxCoordinate || std::abs(p.y) > kMaxCoordinate ||
                                std::abs(p.z) > kMaxCoordinate)) {
            fault(objectAt(path) + " transform " + inQuotes(key),
                  "out of range (each entry at most " + std::to_string(static_cast<int>(kMaxCoordinate)) +
                      " in size, got " + valueToJson(v).dump() + ")");
            continue;
        }
        if (k == "position") o.transform().setLocalPosition(p);
        else if (k == "rotation") o.transform().setLocalEulerAngles(v.toVec3());
        else o.transform().setLocalScale(v.toVec3());
    }
}

// Adds the components at once and queues their "fields". Values are not read here, since a
// reference may name an object or component that has not been made yet.
void FileLoad::readComponents(GameObject& o, const json& list, const std::string& path) {
    if (!list.is_array()) {
        fault(objectAt(path), "\"components\": expected an array, got " + JsonFile::describe(list));
        return;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& c = list[i];
        const std::string slot = objectAt(path) + " component " + std::to_string(i);
        if (!c.is_object()) {
            fault(slot, "expected an object {\"type\": ..., \"fields\": {...}}, got " + JsonFile::describe(c));
            continue;
        }
        if (!c.contains("type") || !c["type"].is_string()) {
            fault(slot, c.contains("type") ? "\"type\": expected a type name, got " + JsonFile::describe(c["type"])
                                           : std::string("missing \"type\""));
            continue;
        }
        const std::string typeName = c["type"].get<std::string>();
        const std::string where = componentAt(path, typeName);
        const std::string unknown = unknownKey(c, {"type", "fields"});
        if (!unknown.empty()) fault(where, unknown);
        const TypeInfo* type = types_.find(typeName);
        // Covers three cases: a name the registry doesn't know, a reflected type that is no
        // component, and a component type without a create function. For the last two the message
        // adds that data can't add the type.
        if (!type || !type->isComponent || !type->create) {
            fault(objectAt(path), "unknown component type " + inQuotes(typeName) +
                                      (type ? " (" + typeName + " is not a component that data can add)" : ""));
            continue;
        }
        Component& made = o.addComponent(*type);
        if (c.contains("fields")) fields_.push_back({&made, &c["fields"], path});
    }
}

// Sets the given fields one by one, and a fault in one doesn't stop the rest. Fields not named
// keep their present value. nlohmann::json keeps object keys sorted, so "count" is set before
// "speed" whatever the order in the file.
void FileLoad::setFields(Reflected& owner, const json& fields, const std::string& where) {
    if (!fields.is_object()) {
        fault(where, "\"fields\": expected an object of field values, got " + JsonFile::describe(fields));
        return;
    }
    const TypeInfo& type = owner.typeInfo();
    for (const auto& [key, value] : fields.items()) {
        const FieldInfo* f = type.findField(key);
        if (!f) {
            fault(where, "unknown field " + inQuotes(key) + " (" + fieldList(type) + ")");
            continue;
        }
        std::string why;
        // Passes this load as the resolver, so {"ref"} paths start at the file's roots and
        // {"prefab"} may name its own template.
        if (!fieldFromJson(*f, owner, value, *this, why)) fault(where + " field " + inQuotes(key), why);
    }
}

// Sets one field of one component inside an instance. Unlike in build, the first fault ends the
// work on this entry, because each step needs the one before it: object, component, field, value.
void FileLoad::applyOverride(const PendingOverride& o) {
    const json& e = *o.entry;
    const std::string slot = objectAt(o.path) + " override " + std::to_string(o.index);
    if (!e.is_object()) {
        fault(slot, "expected an object {\"path\", \"component\", \"field\", \"value\"}, got " + JsonFile::describe(e));
        return;
    }
    const std::string unknown = unknownKey(e, {"path", "component", "field", "value"});
    if (!unknown.empty()) { fault(slot, unknown); return; }
    for (const char* key : {"component", "field", "value"}) {
        if (!e.contains(key)) { fault(slot, "missing " + inQuotes(key)); return; }
    }
    // "path" may be absent but must be a string when given. After this loop the get<std::string>()
    // calls below can't throw on a wrong type.
    for (const char* key : {"path", "component", "field"}) {
        if (e.contains(key) && !e[key].is_string()) {
            fault(slot, inQuotes(key) + ": expected a string, got " + JsonFile::describe(e[key]));
            return;
        }
    }
    const std::string sub = e.contains("path") ? e["path"].get<std::string>() : std::string();
    const std::string typeName = e["component"].get<std::string>();
    const std::string fieldName = e["field"].get<std::string>();

    std::string why;
    // The path is relative to the instance and starts below it; an empty one means the instance
    // itself. For an instance at "Base/Tower", "Gun" reaches "Base/Tower/Gun". Children that the
    // entry added are found as well, since build has finished.
    GameObject* target = descend(*o.instance, sub, why);
    if (!target) { fault(slot, "no object at path " + inQuotes(sub) + ": " + why); return; }
    const std::string path = sub.empty() ? o.path : o.path + "/" + sub;
    Component* c = target->getComponent(typeName);
    if (!c) {
        fault(objectAt(path), "override " + std::to_string(o.index) + ": no component " + inQuotes(typeName));
        return;
    }
    const FieldInfo* f = c->typeInfo().findField(fieldName);
    const std::string where = componentAt(path, typeName);
    if (!f) {
        fault(where, "unknown field " + inQuotes(fieldName) + " (" + fieldList(c->typeInfo()) + ")");
        return;
    }
    if (!fieldFromJson(*f, *c, e["value"], *this, why)) fault(where + " field " + inQuotes(fieldName), why);
}

// Pass 2, to be run once, after `roots` is filled and when pass 1 found no fault. With a component
// added by the entry with speed 3 and an override giving speed 5, the result is 5.
void FileLoad::applyFields() {
    for (const PendingFields& p : fields_) {
        setFields(*p.component, *p.fields, componentAt(p.path, p.component->typeInfo().name));
    }
    // Overrides come after the instance's own extra components have their values.
    for (const PendingOverride& o : overrides_) applyOverride(o);
}

/// Why a required field counts as not given; empty when it has a value.
std::string missing(const FieldInfo& f, const Reflected& owner) {
    // The address of the field inside `owner`. The casts below rely on `kind` matching the field's
    // real C++ type.
    const void* slot = f.in(owner);
    switch (f.kind) {
        case FieldKind::Object: return static_cast<const Ref<GameObject>*>(slot)->get() == nullptr ? "null" : "";
        case FieldKind::Component:
        case FieldKind::Asset: return f.getRef(slot) == nullptr ? "null" : "";
        case FieldKind::String: return static_cast<const std::string*>(slot)->empty() ? "empty" : "";
        case FieldKind::Event: return static_cast<const Event*>(slot)->empty() ? "no bindings" : "";
        case FieldKind::List: return f.listSize(slot) == 0 ? "empty" : "";
        // Other kinds, such as numbers, count as given: a 0 that was written can't be told from
        // one that was left alone.
        default: return "";
    }
}

// Must run after applyFields, because references, lists and bindings get their values there, and
// an override may supply what a template left empty.
void FileLoad::checkRequired(const GameObject& o) {
    for (const auto& c : o.components()) {
        for (const FieldInfo& f : c->typeInfo().fields) {
            if (!f.required) continue;
            const std::string why = missing(f, *c);
            if (why.empty()) continue;
            fault(componentAt(o.path(), c->typeInfo().name) + " field " + inQuotes(f.name),
                  "required value missing (" + why + ")");
        }
    }
    for (std::size_t i = 0; i < o.transform().childCount(); ++i) checkRequired(o.transform().child(i)->gameObject());
}

void FileLoad::checkNeeds(const GameObject& o) {
    // Every type the object's components are (bases included), gathered once: asking the object for each
    // need would walk all its components per component.
    std::unordered_set<const TypeInfo*> has;
    for (const auto& c : o.components()) {
        // The walk up the bases stops at the first type already in the set, as that type's bases
        // were added along with it. Two components sharing a base thus climb the shared part once.
        for (const TypeInfo* t = &c->typeInfo(); t != nullptr && has.insert(t).second; t = t->base) {}
    }
    for (const auto& c : o.components()) {
        for (auto need : c->typeInfo().needs) {
            // Types are compared by address, which relies on need() giving the same TypeInfo
            // object that components report. A need for a base type is met by a component of a
            // derived type, because the bases are in the set too.
            if (has.count(&need()) != 0) continue;
            fault(componentAt(o.path(), c->typeInfo().name),
                  "needs a component " + inQuotes(need().name) + " on the same object, and it has none");
        }
    }
    // The set is built anew for each child, so a component on a parent or child doesn't meet the
    // need of another object.
    for (std::size_t i = 0; i < o.transform().childCount(); ++i) checkNeeds(o.transform().child(i)->gameObject());
}

// The asset files: references name assets only (of these files or already registered).
class AssetFilesLoad : public RefResolver {
public:
    // Keeps a reference to `made`, not a copy, so assets added after construction are found. The
    // vector must outlive this resolver.
    AssetFilesLoad(AssetRegistry& assets, const TypeRegistry& types, const std::vector<std::unique_ptr<Asset>>& made)
        : RefResolver(&assets, types), made_(made) {}

    GameObject* object(std::string_view, std::string& error) override {
        error = "asset files refer to no scene objects";
        return nullptr;
    }
    GameObject* prefab(std::string_view, std::string& error) override {
        error = "asset files refer to no prefabs";
        return nullptr;
    }
    Asset* asset(const TypeInfo& type, std::string_view name, std::string& error) override {
        // Assets made in this round come before registered ones. A field asking for a base type
        // accepts an asset of a derived type, and the first match in file order wins.
        for (const auto& a : made_) if (a->typeInfo().isA(type) && a->name() == name) return a.get();
        if (Asset* a = assets_->held(type, name)) return a;
        error = "unknown " + type.name + " asset " + inQuotes(name);
        return nullptr;
    }

private:
    const std::vector<std::unique_ptr<Asset>>& made_;
};

}  // namespace

SceneLoader::SceneLoader(AssetRegistry& assets, const TypeRegistry& types) : assets_(assets), types_(types) {}

// Registers the data types, then sets how scenes are loaded, then reads the build list. A missing
// or faulty list is logged and leaves the list unset; the scene source stays in place, so loading
// a scene by name doesn't depend on it.
void SceneLoader::install(Engine& engine) {
    registerDataTypes(TypeRegistry::global());
    Engine* e = &engine;
    // Captures the engine by pointer and looks up its registry at each load. The engine must
    // therefore outlive the source it is given here.
    engine.scenes().setSource([e](Scene& scene, const std::string& name, std::string& error) {
        return SceneLoader(AssetRegistry::of(*e)).loadScene(scene, name, error);
    });
    const fs::path& root = AssetRegistry::of(engine).contentRoot();
    const fs::path file = root / "scenes" / "build.json";
    std::vector<std::string> names;
    std::string error;
    // Tested before reading because with an empty root `file` would be the relative path
    // scenes/build.json, looked up from the working directory.
    if (root.empty()) {
        engine.log().error("no build list: no content folder is set");
    } else if (readBuildList(file, SceneLoader(AssetRegistry::of(engine)).displayPath(file), names, error)) {
        engine.scenes().setBuildList(std::move(names));
    } else {
        engine.log().error("no build list: " + error);
    }
}

// A valid name becomes a file name with ".json" added, so it has to stay one path component:
// "level-1.b" passes, while "a/b", "..", ".hidden" and the empty name don't. 128 characters are
// allowed, 129 are not. Letters are ASCII only, whatever the locale.
bool SceneLoader::validName(std::string_view name) {
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// Shortens a path for messages so that it starts with the content folder's own name: with root
// /game/content, /game/content/scenes/a.json becomes content/scenes/a.json.
std::string SceneLoader::displayPath(const fs::path& file) const {
    fs::path root = assets_.contentRoot().lexically_normal();
    // A root written with a trailing slash has an empty last part. Without this step parent_path()
    // would strip just the slash, and the folder's name would be missing from the result.
    if (root.filename().empty()) root = root.parent_path();
    const fs::path rel = file.lexically_normal().lexically_relative(root.parent_path());
    // A file that can't be reached downwards from the root's parent is shown as it was given.
    if (rel.empty() || *rel.begin() == "..") return file.string();
    return rel.generic_string();
}

// Reads {"scenes": [names]} in order and stops at the first fault. `names` is written at the very
// end, so a failed read leaves the caller's list as it was.
bool SceneLoader::readBuildList(const fs::path& file, const std::string& display, std::vector<std::string>& names,
                                std::string& error) {
    json doc;
    if (!JsonFile::read(file, display, doc, error)) return false;
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
        error = display + ": expected {\"scenes\": [names]}, got " +
                (doc.is_object() ? "an object without a \"scenes\" array" : JsonFile::describe(doc));
        return false;
    }
    const std::string unknown = unknownKey(doc, {"scenes"});
    if (!unknown.empty()) { error = display + ": " + unknown; return false; }
    std::vector<std::string> out;
    for (std::size_t i = 0; i < doc["scenes"].size(); ++i) {
        const json& n = doc["scenes"][i];
        if (!n.is_string() || !validName(n.get<std::string>())) {
            error = display + ": scene " + std::to_string(i) +
                    ": expected a scene name (letters, digits, _ - .), got " +
                    (n.is_string() ? inQuotes(n.get<std::string>()) : JsonFile::describe(n));
            return false;
        }
        // Compares with the names accepted so far, so of two equal entries the second is the one
        // reported.
        if (std::find(out.begin(), out.end(), n.get<std::string>()) != out.end()) {
            error = display + ": scene " + inQuotes(n.get<std::string>()) + " is listed twice";
            return false;
        }
        out.push_back(n.get<std::string>());
    }
    names = std::move(out);
    return true;
}

bool SceneLoader::loadScene(Scene& scene, std::string_view name, std::string& error) {
    // Must come before the path is built, since the name goes into the file name unchanged.
    if (!validName(name)) {
        error = "no scene named " + inQuotes(name) + " (not a valid scene name)";
        return false;
    }
    if (assets_.contentRoot().empty()) {
        error = "no scene named " + inQuotes(name) + " (no content folder is set)";
        return false;
    }
    const fs::path file = assets_.contentRoot() / "scenes" / (std::string(name) + ".json");
    // With an error code, is_regular_file answers false on a file system error instead of
    // throwing, so such a file is reported as not there.
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        error = "no scene named " + inQuotes(name) + " (no file " + displayPath(file) + ")";
        return false;
    }
    return loadSceneFile(scene, file, error);
}

// Loads one file completely or not at all: until the last loop `scene` is untouched, and on a
// fault or exception the objects built so far are destroyed with `built`.
bool SceneLoader::loadSceneFile(Scene& scene, const fs::path& file, std::string& error) {
    const std::string display = displayPath(file);
    // Without a current engine this test is skipped and the file is loaded.
    if (Engine* e = Engine::currentOrNull(); e && e->scenes().isUnloading()) {
        error = display + ": not loaded while a scene unloads";
        return false;
    }
    // Declared ahead of `load`, whose queues point into it, so it is still there when the fields
    // are set.
    json doc;
    if (!JsonFile::read(file, display, doc, error)) return false;
    try {
        if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
            error = display + ": expected {\"objects\": [...]}, got " +
                    (doc.is_object() ? std::string("an object without an \"objects\" array") : JsonFile::describe(doc));
            return false;
        }
        FileLoad load(assets_, types_, display);
        const std::string unknown = unknownKey(doc, {"objects"});
        if (!unknown.empty()) load.fault("", unknown);
        const json& list = doc["objects"];
        std::vector<std::unique_ptr<GameObject>> built;
        for (std::size_t i = 0; i < list.size(); ++i) {
            built.push_back(load.build(list[i], "", i, 0));
            // A null in `built` comes with a fault, so once no fault is left, `roots` matches the
            // file's list and "#2" means its third entry.
            if (built.back()) load.roots.push_back(built.back().get());
        }
        // With a refused object in pass 1, references to it would fail too and bury the real
        // fault, so pass 2 is left out.
        if (!load.faults.any()) load.applyFields();
        // Only scenes: a template may leave a required value to the overrides of its instances.
        if (!load.faults.any()) {
            for (GameObject* root : load.roots) load.checkRequired(*root);
            // Runs even when checkRequired has found faults, so one load reports both kinds.
            for (GameObject* root : load.roots) load.checkNeeds(*root);
        }
        if (load.faults.any()) {
            error = load.faults.text();
            return false;
        }
        // Reached without faults only, so no entry is null. Ownership moves to the scene here,
        // after all values are set.
        for (auto& root : built) scene.adopt(std::move(root));
        return true;
    } catch (const std::exception& ex) {
        error = display + ": " + ex.what();
        return false;
    }
}

// Loads a template in the same two passes as a scene and gives it to the caller, who owns it.
// Messages start with "unknown prefab" when the name leads to no file, and with "refused" when the
// file is there but can't be used.
std::unique_ptr<GameObject> SceneLoader::loadPrefab(std::string_view name, std::string& error) {
    if (!validName(name)) {
        error = "unknown prefab " + inQuotes(name) + " (not a valid prefab name)";
        return nullptr;
    }
    if (assets_.contentRoot().empty()) {
        error = "unknown prefab " + inQuotes(name) + " (no content folder is set)";
        return nullptr;
    }
    const fs::path file = assets_.contentRoot() / "prefabs" / (std::string(name) + ".json");
    const std::string display = displayPath(file);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        error = "unknown prefab " + inQuotes(name) + " (no file " + display + ")";
        return nullptr;
    }
    const std::string refused = "prefab " + inQuotes(name) + " refused: ";
    json doc;
    if (!JsonFile::read(file, display, doc, error)) {
        error = refused + error;
        return nullptr;
    }
    try {
        if (!doc.is_object() || !doc.contains("prefab")) {
            error = refused + display + ": expected {\"prefab\": {object entry}}, got " +
                    (doc.is_object() ? std::string("an object without \"prefab\"") : JsonFile::describe(doc));
            return nullptr;
        }
        FileLoad load(assets_, types_, display);
        const std::string unknown = unknownKey(doc, {"prefab"});
        if (!unknown.empty()) load.fault("", unknown);
        std::unique_ptr<GameObject> root = load.build(doc["prefab"], "", 0, 0);
        if (root) {
            // Needed before applyFields: `roots` lets {"ref"} paths start at the template's own
            // name, and ownPrefab with ownRoot lets {"prefab"} values name this template while it
            // is still loading.
            load.roots.push_back(root.get());
            load.ownPrefab = std::string(name);
            load.ownRoot = root.get();
            if (!load.faults.any()) load.applyFields();
            // A template is copied as it is at run time, so it must carry what its components need.
            if (!load.faults.any()) load.checkNeeds(*root);
        }
        // Also covers a null root, because build records a fault whenever it returns null.
        if (load.faults.any()) {
            error = refused + load.faults.text();
            return nullptr;
        }
        return root;
    } catch (const std::exception& ex) {
        error = refused + display + ": " + ex.what();
        return nullptr;
    }
}

// Appends the assets of the faultless files to `out`. False doesn't mean that nothing was loaded:
// when some files are refused, `out` still receives the assets of the others and `error` tells
// what was wrong. With no content folder or no assets folder there is nothing to do, and the
// answer is true.
bool SceneLoader::loadAssetFiles(std::vector<std::unique_ptr<Asset>>& out, std::string& error) {
    if (assets_.contentRoot().empty()) return true;   // no content folder, no asset files
    const fs::path dir = assets_.contentRoot() / "assets";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return true;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    }
    if (ec) {
        error = displayPath(dir) + ": cannot be listed (" + ec.message() + ")";
        return false;
    }
    // Directory order is unspecified. Sorting fixes which of two files defining the same asset is
    // refused: between a.json and b.json it is b.json.
    std::sort(files.begin(), files.end());

    struct Pending {
        Asset* asset;
        const json* fields;
        std::size_t file;
    };
    // A file at fault is refused alone: its assets are dropped, the other files' kept. An asset naming one
    // of a refused file then fails in its own file, so the files are read again without the refused ones
    // until a round refuses none (at most one round per file).
    std::vector<bool> refused(files.size(), false);
    // Keeps a refused file's faults across rounds, while the `faults` inside the loop start empty
    // each time. A refused file isn't read again, so its entry here isn't overwritten.
    std::vector<Faults> fileFaults(files.size());
    std::vector<std::unique_ptr<Asset>> made;
    // Say c.json has an unknown type, b.json refers to an asset of c.json, and a.json stands
    // alone. Round 1 refuses c.json in pass 1, round 2 refuses b.json in pass 2, and round 3 keeps
    // a.json and ends.
    for (bool again = true; again;) {
        again = false;
        // Adding at the end of a deque doesn't move its elements. In a vector, growth could move
        // the documents and leave `doc` and the pending pointers dangling.
        std::deque<json> docs;   // the field values stay where pass 1 found them
        std::vector<Pending> pending;
        std::vector<Faults> faults(files.size());
        // Drops the previous round's assets, so they don't count as defined twice and can't be
        // referred to any more.
        made.clear();
        AssetFilesLoad refs(assets_, types_, made);
        try {
            for (std::size_t fi = 0; fi < files.size(); ++fi) {
                if (refused[fi]) continue;
                const std::string display = displayPath(files[fi]);
                Faults& fault = faults[fi];
                json& doc = docs.emplace_back();
                std::string why;
                if (!JsonFile::read(files[fi], display, doc, why)) {
                    // The reader's message starts with the display name and ": ", which
                    // Faults::add writes again, so both are cut off. For content/assets/a.json
                    // that is 21 + 2 characters. The min keeps substr from throwing when the
                    // message is shorter.
                    fault.add(display, "", why.substr(std::min(why.size(), display.size() + 2)));
                    continue;
                }
                if (!doc.is_object() || !doc.contains("assets") || !doc["assets"].is_array()) {
                    const std::string what = doc.is_object() ? "an object without an \"assets\" array" : JsonFile::describe(doc);
                    fault.add(display, "", "expected {\"assets\": [...]}, got " + what);
                    continue;
                }
                const std::string unknown = unknownKey(doc, {"assets"});
                if (!unknown.empty()) fault.add(display, "", unknown);
                const json& list = doc["assets"];
                for (std::size_t i = 0; i < list.size(); ++i) {
                    const json& a = list[i];
                    const std::string slot = "asset " + std::to_string(i);
                    if (!a.is_object()) { fault.add(display, slot, "expected an object entry, got " + JsonFile::describe(a)); continue; }
                    if (!a.contains("type") || !a["type"].is_string()) {
                        fault.add(display, slot, "missing \"type\" name");
                        continue;
                    }
                    if (!a.contains("name") || !a["name"].is_string() || a["name"].get<std::string>().empty()) {
                        fault.add(display, slot, "missing \"name\"");
                        continue;
                    }
                    const std::string typeName = a["type"].get<std::string>();
                    const std::string name = a["name"].get<std::string>();
                    const std::string where = "asset " + typeName + " " + inQuotes(name);
                    const std::string unknownHere = unknownKey(a, {"type", "name", "fields"});
                    if (!unknownHere.empty()) fault.add(display, where, unknownHere);
                    const TypeInfo* type = types_.find(typeName);
                    if (!type || !type->isAsset || !type->create) {
                        fault.add(display, slot, "unknown asset type " + inQuotes(typeName));
                        continue;
                    }
                    bool twice = false;
                    // A clash needs the same exact type and the same name; two types may share a
                    // name. Registered assets count as well, so loading the same files again while
                    // the registry still holds their assets refuses those files.
                    for (const auto& m : made) twice = twice || (&m->typeInfo() == type && m->name() == name);
                    Asset* existing = assets_.held(*type, name);
                    if (twice || (existing && &existing->typeInfo() == type)) {
                        fault.add(display, where, "defined twice");
                        continue;
                    }
                    std::unique_ptr<Reflected> r = type->create();
                    // `r` keeps ownership until the cast has succeeded, so an object that is no
                    // Asset is destroyed when `r` goes out of scope.
                    auto* asset = dynamic_cast<Asset*>(r.get());
                    if (!asset) { fault.add(display, slot, typeName + " is not an asset type"); continue; }
                    r.release();
                    asset->setName(name);
                    made.emplace_back(asset);
                    // Values wait until the assets of all files exist, so an asset may refer to
                    // one defined later or in another file.
                    if (a.contains("fields")) pending.push_back({asset, &a["fields"], fi});
                }
            }
            // A file refused in pass 1 offers its assets to no other file.
            bool pass1Refused = false;
            // One fault anywhere in pass 1 skips pass 2 for this round. Otherwise a reference
            // could resolve to an asset of a file that is about to be refused.
            for (std::size_t fi = 0; fi < files.size(); ++fi) pass1Refused = pass1Refused || faults[fi].any();
            if (pass1Refused) {
                again = true;
            } else {
                for (const Pending& p : pending) {
                    const std::string display = displayPath(files[p.file]);
                    Faults& fault = faults[p.file];
                    const std::string where = "asset " + p.asset->typeInfo().name + " " + inQuotes(p.asset->name());
                    if (!p.fields->is_object()) {
                        fault.add(display, where, "\"fields\": expected an object of field values, got " + JsonFile::describe(*p.fields));
                        continue;
                    }
                    for (const auto& [key, value] : p.fields->items()) {
                        const TypeInfo& type = p.asset->typeInfo();
                        const FieldInfo* f = type.findField(key);
                        if (!f) {
                            fault.add(display, where, "unknown field " + inQuotes(key) + " (" + fieldList(type) + ")");
                            continue;
                        }
                        std::string why;
                        // Resolves through `refs`, which sees this round's assets and the
                        // registered ones, but no scene objects or prefabs.
                        if (!fieldFromJson(*f, *p.asset, value, refs, why)) fault.add(display, where + " field " + inQuotes(key), why);
                    }
                }
            }
        } catch (const std::exception& ex) {
            // Not the fault of one file: nothing is kept.
            made.clear();
            error = displayPath(dir) + ": " + ex.what();
            return false;
        }
        // A fault in pass 2 calls for another round too, since other files may have referred to
        // the refused file's assets. The loop ends because each repeated round has refused at
        // least one more file, and refused files are skipped.
        for (std::size_t fi = 0; fi < files.size(); ++fi) {
            if (!faults[fi].any()) continue;
            refused[fi] = true;
            fileFaults[fi] = std::move(faults[fi]);
            again = true;
        }
    }
    std::string text;
    for (const Faults& f : fileFaults) {
        if (f.any()) text += (text.empty() ? "" : "\n") + f.text();
    }
    // After the last round `made` holds just the assets of files that passed both passes, so no
    // asset of a refused file is handed over.
    for (auto& m : made) out.push_back(std::move(m));
    error = text;
    return text.empty();
}

}  // namespace engine
