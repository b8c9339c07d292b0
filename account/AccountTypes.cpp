/*
 * Registers the two account behaviours so level data can create them.
 */
#include "account/AccountTypes.h"

#include "account/AccountScreenManager.h"
#include "account/OnScreenKeyboard.h"

void registerAccountTypes(engine::TypeRegistry& r) {
    r.add<AccountScreenManager>();
    r.add<OnScreenKeyboard>();
}
