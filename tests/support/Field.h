#pragma once
// A reflected field of any object by name, private ones included, typed by the caller: for tests that
// set up or look into what level data would set.
#include <stdexcept>
#include <string>

#include "engine/core/TypeInfo.h"

namespace testsupport {

/// The field `name` of `r` as a T (the field's own type); throws when `r`'s type has no such field.
template <class T>
T& field(engine::Reflected& r, const char* name) {
    const engine::FieldInfo* f = r.typeInfo().findField(name);
    if (!f) throw std::runtime_error(std::string("no field ") + name + " in " + r.typeInfo().name);
    return *static_cast<T*>(f->in(r));
}

}  // namespace testsupport
