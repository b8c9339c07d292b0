/*
 * Deactivates its own object once, at start, when the device reports no touch.
 */
#include "frontend/OnlyActiveIfTouch.h"

#include "engine/input/Device.h"

void OnlyActiveIfTouch::describe(engine::Schema<OnlyActiveIfTouch>& s) { s.inherit<engine::Behaviour>(); }

void OnlyActiveIfTouch::onStart() {
    if (engine::Device::DoesNotHaveTouch()) gameObject().setActive(false);
}
