/*
 * Adds the front end's behaviour classes to the registry the caller passes in, one call per class,
 * and keeps no state of its own.
 */
#include "frontend/FrontendTypes.h"

#include "frontend/DontDestroy.h"
#include "frontend/AppleTvControlsText.h"
#include "frontend/CombineChildren.h"
#include "frontend/GameController.h"
#include "frontend/LeaderboardView.h"
#include "frontend/OnlyActiveIfTouch.h"
#include "frontend/P_bullet.h"
#include "frontend/PlayerSettingsPanel.h"
#include "frontend/RefreshBalance.h"
#include "frontend/SetHightlight.h"
#include "frontend/defaultSelect.h"
#include "frontend/fadeOutObjects.h"
#include "frontend/helpScreen.h"
#include "frontend/hideButtonIfNotSignedIn.h"
#include "frontend/hourlyFreeCredits.h"
#include "frontend/onlyActiveIfTV.h"
#include "frontend/onlyOnIOS.h"
#include "frontend/shop.h"

void registerFrontendTypes(engine::TypeRegistry& r) {
    // The class is a template argument, not a string, so a renamed or removed behaviour stops the
    // build here. A new behaviour needs both its header above and its own line in this list before
    // level data can name it.
    r.add<GameController>();
    r.add<DontDestroy>();
    r.add<shop>();
    r.add<helpScreen>();
    r.add<SetHightlight>();
    r.add<defaultSelect>();
    r.add<OnlyActiveIfTouch>();
    r.add<onlyActiveIfTV>();
    r.add<onlyOnIOS>();
    r.add<hideButtonIfNotSignedIn>();
    r.add<fadeOutObjects>();
    r.add<AppleTvControlsText>();
    r.add<P_bullet>();
    r.add<RefreshBalance>();
    r.add<CombineChildren>();
    r.add<hourlyFreeCredits>();
    r.add<LeaderboardView>();
    r.add<PlayerSettingsPanel>();
}
