/*
 * Prepares selection on each activation, down one of two paths: without touch a button gets it,
 * with touch the dispatcher object is handed over.
 */
#include "frontend/SetHightlight.h"

#include "engine/core/GameObject.h"
#include "engine/core/MalformedLevel.h"
#include "engine/input/Device.h"
#include "engine/ui/Button.h"
#include "frontend/ScreenSelection.h"

void SetHightlight::describe(engine::Schema<SetHightlight>& s) {
    s.inherit<engine::Behaviour>();
    s.field("DefaultStartButton", &SetHightlight::DefaultStartButton);
}

void SetHightlight::onEnable() {
    // Returning here means a scene without "EventSystem" is reported only on a touch device.
    if (engine::Device::DoesNotHaveTouch()) {
        screens::select(DefaultStartButton);
        return;
    }
    engine::GameObject* events = engine::GameObject::find("EventSystem");
    if (!events) {
        engine::malformedLevel(*this, "no scene object \"EventSystem\"");
        return;
    }
    screens::touchMode(*events);
}
