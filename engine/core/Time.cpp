/*
 * Guards the fixed step's length and reaches the current engine's clocks.
 */
#include "engine/core/Time.h"

#include "engine/core/Engine.h"

namespace engine {

void Time::setFixedDeltaTime(float dt) {
    if (dt > 0.0f) fixedDeltaTime_ = dt;
}

Time& Time::get() { return Engine::current().time(); }

}  // namespace engine
