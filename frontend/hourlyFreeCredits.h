#pragma once
#include <optional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class Text;
}

// The daily free reward panel, on the menu's object "FreeReward". The time of the last reward is kept
// under "PlayDate" as the user's culture writes a date and time (short date, long time) and read back
// with the same culture; the panel works everything else out from that text and the local clock each
// frame. A day after the stored time the reward (25 credits and the `Freebee` achievement, through the
// shop on `collect`) can be collected once; it does not pile up. A text that does not read back (another
// culture wrote it, or it is no date) is replaced by now, which restarts the wait.
class hourlyFreeCredits : public engine::Behaviour {
    HORDE_TYPE(hourlyFreeCredits)
public:
    engine::Ref<engine::Text> title;           ///< "COLLECT" or "COLLECT IN". Level data.
    engine::Ref<engine::Text> timeLeft;        ///< "25 Coins" or the time left, "h:m:s". Level data.
    engine::Ref<engine::GameObject> collect;   ///< Carries the `shop` that grants the credits. Level data.

    /// Collects the reward when a whole day has passed since the stored time; otherwise nothing.
    void Select();
    /// Logs "Done".
    void t(bool fdf);

    /// The countdown text for `remainingMs` [ms, >= 0]: hours, minutes and seconds rounded down, without
    /// leading zeros ("22:5:9").
    static std::string countdown(double remainingMs);
    /// The whole days of `elapsedMs`, truncated toward zero (-25 h is -1).
    static long long wholeDays(double elapsedMs);

    static void describe(engine::Schema<hourlyFreeCredits>& s);

protected:
    void onStart() override;
    void update() override;

private:
    struct Reading {
        double stored = 0.0;    ///< The stored instant [ms since 1970].
        double now = 0.0;       ///< The current instant [ms since 1970].
        double elapsed() const { return now - stored; }
    };
    /// The stored time, replaced by now when it does not read back.
    Reading read();
};
