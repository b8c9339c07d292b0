#pragma once
// Faults in the level data that only show in play: a reference that names an object of the wrong kind,
// a pool the level lacks, a list too short for what it is asked. The loader refuses what a file shows
// by itself (unknown keys, required values, the sibling components a behaviour needs); a behaviour that
// meets one of the rest logs it here and stops that step. Every such line has one form:
//
//   malformed level: Player/BulletSpawn (gunScript): the parent carries no MainCharacterController
//   malformed level: no pool tagged "RockPool"       (a fault of the level as a whole)
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"

namespace engine {

class Component;

/// Logs `what` as an error against `component`: its object's path and its type.
void malformedLevel(const Component& component, std::string_view what);
/// Logs `what` as an error against the level as a whole.
void malformedLevel(std::string_view what);

/// The T on `target`, the object that `owner`'s reference field `field` names; null, logged as a malformed
/// level against `owner`, when the field is unset (or its object gone) or the object carries no T.
template <class T>
T* referencedComponent(const Component& owner, GameObject* target, std::string_view field) {
    if (!target) {
        malformedLevel(owner, std::string(field) + " is not set");
        return nullptr;
    }
    T* c = target->getComponent<T>();
    if (!c) malformedLevel(owner, std::string(field) + " " + target->path() + " has no " + T::staticTypeName());
    return c;
}

}  // namespace engine
