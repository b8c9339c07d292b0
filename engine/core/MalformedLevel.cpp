/*
 * Builds the error line for bad level data, prefixed with the object's path and type when a
 * component is given, and logs it; control then returns to the caller.
 */
#include "engine/core/MalformedLevel.h"

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

void malformedLevel(const Component& component, std::string_view what) {
    std::string line = "malformed level: ";
    line += component.gameObject().path();
    line += " (";
    line += component.typeInfo().name;
    line += "): ";
    line += what;
    Log::get().error(line);
}

void malformedLevel(std::string_view what) {
    std::string line = "malformed level: ";
    line += what;
    Log::get().error(line);
}

}  // namespace engine
