/*
 * Passes the level's button to the shared selection helper on each activation, without asking
 * about touch.
 */
#include "frontend/defaultSelect.h"

#include "engine/ui/Button.h"
#include "frontend/ScreenSelection.h"

void defaultSelect::describe(engine::Schema<defaultSelect>& s) {
    s.inherit<engine::Behaviour>();
    s.field("DefaultButton", &defaultSelect::DefaultButton);
}

void defaultSelect::onEnable() { screens::select(DefaultButton); }
