#pragma once
// Field values as JSON, for level data and the console. References are written as the referenced
// object's path from its scene root (null when unset); assets as their names.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/data/TypeInfo.h"
#include "engine/data/Value.h"

namespace engine {

class GameObject;

/// The field's current value as JSON: numbers, strings, booleans, arrays; vectors as [x, y, z];
/// rotations as Euler degrees [x, y, z]; object and component references as paths or null.
nlohmann::json fieldToJson(const FieldInfo& f, const Reflected& owner);
/// Sets the field from JSON at run time (the console): references are paths resolved over the loaded
/// scenes. False with a message naming the field and the expected type on a mismatch.
bool fieldFromJson(const FieldInfo& f, Reflected& owner, const nlohmann::json& value, std::string& error);

nlohmann::json valueToJson(const Value& v);
/// A JSON argument for an operation taking `kind`; paths become objects when kind is Object.
bool valueFromJson(const nlohmann::json& j, ValueKind kind, Value& out, std::string& error);

/// Resolves a console path: slash-separated steps from a root object of any loaded scene; each step is
/// a name (the first child of that name, active or not) or #i (child index). Null when nothing matches.
GameObject* resolvePath(std::string_view path);

}  // namespace engine
