/*
 * Switches its own object off at start, with no condition.
 */
#include "frontend/onlyOnIOS.h"

void onlyOnIOS::describe(engine::Schema<onlyOnIOS>& s) { s.inherit<engine::Behaviour>(); }

void onlyOnIOS::onStart() { gameObject().setActive(false); }
