/*
 * Pays a reward once a stored date is a day old. Start writes a first date if there is none; each
 * frame `read` turns the stored text into an instant and the labels follow from the time elapsed.
 * Collecting reads again, checks the wait, stores the new date and pays through the shop.
 */
#include "frontend/hourlyFreeCredits.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/MalformedLevel.h"
#include "engine/platform/LocalClock.h"
#include "engine/ui/Text.h"
#include "frontend/shop.h"
#include "services/GameService.h"
#include "services/GameState.h"
#include "services/PreferenceKeys.h"

namespace {

constexpr double kDayMs = 24.0 * 3600.0 * 1000.0;
constexpr double kFirstStartHeadStartMs = 3600.0 * 1000.0;   // a first start waits 23 hours, not 24
constexpr int kReward = 25;                                  // [credits]

}  // namespace

void hourlyFreeCredits::describe(engine::Schema<hourlyFreeCredits>& s) {
    s.inherit<engine::Behaviour>();
    s.field("title", &hourlyFreeCredits::title).required()
        .field("timeLeft", &hourlyFreeCredits::timeLeft).required()
        .field("collect", &hourlyFreeCredits::collect).required();
    s.op("Select", &hourlyFreeCredits::Select).op("t", &hourlyFreeCredits::t);
}

long long hourlyFreeCredits::wholeDays(double elapsedMs) {
    // 47 hours give 1. A stored time in the future gives zero or less, so it never counts as a
    // day.
    return static_cast<long long>(std::trunc(elapsedMs / kDayMs));
}

std::string hourlyFreeCredits::countdown(double remainingMs) {
    // 79509000 ms are 79509 s, shown as "22:5:9"; a negative time shows "0:0:0".
    const long long seconds = static_cast<long long>(std::floor(std::max(0.0, remainingMs) / 1000.0));
    return std::to_string(seconds / 3600) + ":" + std::to_string(seconds / 60 % 60) + ":" +
           std::to_string(seconds % 60);
}

hourlyFreeCredits::Reading hourlyFreeCredits::read() {
    engine::LocalClock& clock = engine::LocalClock::current();
    Reading r;
    r.now = clock.nowMs();
    std::optional<double> stored;
    if (services::GameState::hasKey(services::keys::PlayDate)) {
        stored = clock.parse(services::GameState::getString(services::keys::PlayDate));
    }
    if (!stored) {
        const std::string text = clock.format(r.now);
        services::GameState::setString(services::keys::PlayDate, text);
        // Read back, so the wait starts at the whole second the text keeps, as it will at the next read.
        stored = clock.parse(text);
        // Without this fallback, a text the clock cannot read back would leave `stored` empty for
        // the dereference below.
        if (!stored) stored = r.now;
    }
    r.stored = *stored;
    return r;
}

void hourlyFreeCredits::onStart() {
    // An existing date stays, so reopening the menu does not restart the wait. This must run
    // before the first `read`, which would store the present time and lose the hour's head start.
    if (services::GameState::hasKey(services::keys::PlayDate)) return;
    engine::LocalClock& clock = engine::LocalClock::current();
    services::GameState::setString(services::keys::PlayDate, clock.format(clock.nowMs() - kFirstStartHeadStartMs));
}

void hourlyFreeCredits::update() {
    const Reading r = read();
    if (!title || !timeLeft) return;   // required: a scene without them does not load
    // After 1.5 hours the label shows "22:30:0"; with the clock two hours behind the stored time,
    // "26:0:0".
    if (wholeDays(r.elapsed()) >= 1) {
        title->text = "COLLECT";
        timeLeft->text = std::to_string(kReward) + " Coins";
    } else {
        title->text = "COLLECT IN";
        // Past a clock set back, more than a day is left.
        timeLeft->text = countdown(kDayMs - r.elapsed());
    }
}

void hourlyFreeCredits::Select() {
    const Reading r = read();
    engine::LocalClock& clock = engine::LocalClock::current();
    engine::Log& log = engine::Log::get();
    log.info("LastDay: " + clock.format(r.stored));
    log.info("CurrDay: " + clock.format(r.now));
    // `countdown` cuts negative times to zero, so it gets the size and the suffix tells the
    // direction.
    log.info(countdown(std::abs(r.elapsed())) + (r.elapsed() < 0 ? " before" : " since"));
    if (wholeDays(r.elapsed()) < 1) return;

    // Looked up before the date is written, so a level without a shop does not use up the day's
    // reward.
    shop* giver = collect ? collect->getComponent<shop>() : nullptr;
    if (!giver) {
        engine::malformedLevel(*this, "collect carries no shop to grant the reward");
        return;
    }
    services::GameService::get().UnlockAchievement(services::achievement::Freebee);
    log.info("New Reward!");
    // The new wait counts from now, not from when the reward fell due: collecting three days late
    // still pays 25 once.
    services::GameState::setString(services::keys::PlayDate, clock.format(r.now));
    giver->PurchaseSuccsess(kReward);
    if (title) title->text = "COLLECT IN";
    if (timeLeft) timeLeft->text = "60 Minutes";
}

void hourlyFreeCredits::t(bool /*fdf*/) { engine::Log::get().info("Done"); }
