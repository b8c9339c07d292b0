#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

Component::~Component() {
    if (Engine* e = Engine::currentOrNull()) e->forget(*this);
}

Transform& Component::transform() const { return gameObject_->transform(); }

void Component::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    if (gameObject_ && gameObject_->activeInHierarchy()) Engine::current().refreshComponent(*this);
}

void Component::describe(Schema<Component>& s) { s.field("enabled", &Component::enabled_); }

}  // namespace engine
