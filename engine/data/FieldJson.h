#pragma once
// Field values as JSON, for level data and the console. One codec serves both: what differs is how a
// reference is looked up (RefResolver). References are written {"ref": path} with the referenced
// object's path from its scene root (a name per step, "#i" where an earlier sibling has the same
// name), {"prefab": "Name[/child path]"} for a prefab template, null when unset; assets as their names.
//
// Forms read, by field kind:
//   Bool true/false; Int, Int64 integers (5.0 is taken, 5.5 is not); Float, Double numbers; String text;
//   Vec2/Vec3/Vec4 [x, y(, z(, w))]; Quat Euler degrees [x, y, z];
//   Object {"ref": path} | {"prefab": "Name"} | null;
//   Component {"ref": path} | {"prefab": "Name"} | null: the component of the field's type on that object;
//   Asset "Name" | {"asset": "Name"} | null;
//   Event [{"target": {"ref": path}, "component": "Type", "op": "Name", "arg": value}];
//   List [element, ...].
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/data/ObjectPath.h"   // references are written as object paths
#include "engine/data/RefResolver.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/Value.h"

namespace engine {

class GameObject;

/// The field's current value as JSON: numbers, strings, booleans, arrays; vectors as [x, y, z];
/// rotations as Euler degrees [x, y, z]; object and component references as {"ref": path} or null.
nlohmann::json fieldToJson(const FieldInfo& f, const Reflected& owner);
/// Sets the field from JSON at run time (the console): references are paths resolved over the loaded
/// scenes (a bare string is taken as a path). False with a message naming the field and the expected
/// type on a mismatch; the field is then unchanged. The base field "enabled" of a component goes
/// through Component::setEnabled, so onEnable / onDisable run.
bool fieldFromJson(const FieldInfo& f, Reflected& owner, const nlohmann::json& value, std::string& error);
/// The same with references looked up by `refs`; the message is the bare reason (the caller names the
/// field), e.g. "expected float, got string".
bool fieldFromJson(const FieldInfo& f, Reflected& owner, const nlohmann::json& value, RefResolver& refs,
                   std::string& error);

/// A float as the shortest decimal that reads back as the same float (0.1f is 0.1), -0 as 0, and
/// infinities and NaN as null. Every float the codec and the console write goes through it.
nlohmann::json floatJson(float f);

nlohmann::json valueToJson(const Value& v);
/// A JSON argument for an operation taking `kind`; paths become objects when kind is Object.
bool valueFromJson(const nlohmann::json& j, ValueKind kind, Value& out, std::string& error);
/// The same with references looked up by `refs`. A Ref argument is {"asset": "Name"} or
/// {"ref": path, "component": "Type"}.
bool valueFromJson(const nlohmann::json& j, ValueKind kind, RefResolver& refs, Value& out, std::string& error);

/// The name of a ValueKind for messages ("integer", "3-vector", ...).
const char* valueKindName(ValueKind k);

}  // namespace engine
