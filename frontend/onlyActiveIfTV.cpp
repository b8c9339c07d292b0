/*
 * Tests for touch once at start; with touch, the optional substitute goes on before this object
 * goes off.
 */
#include "frontend/onlyActiveIfTV.h"

#include "engine/input/Device.h"

void onlyActiveIfTV::describe(engine::Schema<onlyActiveIfTV>& s) {
    s.inherit<engine::Behaviour>();
    s.field("ActiveWhenThisIsInactive", &onlyActiveIfTV::ActiveWhenThisIsInactive);
}

void onlyActiveIfTV::onStart() {
    if (engine::Device::DoesNotHaveTouch()) return;
    if (ActiveWhenThisIsInactive) ActiveWhenThisIsInactive->setActive(true);
    gameObject().setActive(false);
}
