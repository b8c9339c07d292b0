/*
 * Has no behaviour of its own; it declares just the inherited fields.
 */
#include "frontend/AppleTvControlsText.h"

void AppleTvControlsText::describe(engine::Schema<AppleTvControlsText>& s) { s.inherit<engine::Behaviour>(); }
