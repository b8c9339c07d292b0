/*
 * Ties a component to the engine when it is switched on or off or destroyed, and logs references
 * to destroyed objects.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

Component::~Component() {
    retireRefs();
    if (Engine* e = Engine::currentOrNull()) e->forget(*this);
}

Transform& Component::transform() const { return gameObject_->transform(); }

void Component::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // Without an object, or under an inactive one, only the flag changes: the component is not
    // live either way, so the engine has nothing to refresh.
    if (gameObject_ && gameObject_->activeInHierarchy()) Engine::current().refreshComponent(*this);
}

void Component::logDestroyed(std::string_view field) const {
    Log::get().writeJoin(LogLevel::Error, {"malformed level: ", gameObject_ ? gameObject_->path() : std::string("?"), " (",
                                           typeInfo().name, "): ", field, " points at a destroyed object"});
}

void Component::describe(Schema<Component>& s) { s.field("enabled", &Component::enabled_); }

}  // namespace engine
