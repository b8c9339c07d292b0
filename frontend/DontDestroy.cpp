/*
 * Asks the scene manager, on start, to keep this object when scenes are replaced.
 */
#include "frontend/DontDestroy.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"

void DontDestroy::describe(engine::Schema<DontDestroy>& s) { s.inherit<engine::Behaviour>(); }

void DontDestroy::onStart() { engine::Engine::current().scenes().dontDestroyOnLoad(gameObject()); }
