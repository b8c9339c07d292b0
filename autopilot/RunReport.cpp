/*
 * Turns the record of a play session into one JSON object. `toJson` only reads the fields, rounds
 * the measured numbers and writes null where a value or screen does not exist, so the base keys
 * are present in every report. The run list and purchases are added only for a session that went
 * through the menu.
 */
#include "autopilot/RunReport.h"

#include <cmath>

namespace autopilot {

namespace {

nlohmann::json screenJson(const ScreenTexts& s) {
    return {{"title", s.title}, {"score", s.score}, {"bestCombo", s.bestCombo}, {"button", s.button},
            {"leftBy", s.leftBy}};
}

}  // namespace

int RunReport::pickupsTotal() const {
    int total = 0;
    for (const auto& [type, count] : pickups) total += count;
    return total;
}

nlohmann::json RunReport::toJson() const {
    nlohmann::json j = nlohmann::json::object();
    j["level"] = level;
    j["seed"] = seed;
    j["gameSeconds"] = std::round(gameSeconds * 1000.0) / 1000.0;
    j["frames"] = frames;
    j["wave"] = wave;
    j["kills"] = kills;
    j["score"] = score;
    j["bestCombo"] = bestCombo;
    // Written under the key "damage" though the field is `health`. Widening to double before
    // scaling lets a float 0.3 come out as 0.3 and not with its float tail.
    j["damage"] = std::round(static_cast<double>(health) * 10000.0) / 10000.0;
    j["dead"] = dead;
    j["realTimeFactor"] = std::round(realTimeFactor * 10.0) / 10.0;
    j["afterDeath"] = afterDeath;
    // JSON has no infinity or NaN, so a non-finite limit becomes null.
    j["giveUp"] = std::isfinite(giveUp) ? nlohmann::json(std::round(giveUp * 1000.0) / 1000.0) : nlohmann::json(nullptr);
    j["lives"] = lives;
    j["deaths"] = deaths;
    j["ended"] = ended;
    j["credits"] = credits;
    j["pickups"] = pickupsTotal();
    nlohmann::json byType = nlohmann::json::object();
    // These three keys are always written, with 0 for a type never picked up. Another type would
    // count in the total above but not appear here.
    for (const char* type : {"Ammo", "Credit", "Health"}) {
        const auto it = pickups.find(type);
        byType[type] = it == pickups.end() ? 0 : it->second;
    }
    j["pickupsByType"] = std::move(byType);
    j["weaponsUsed"] = weaponsUsed;
    j["upgrades"] = upgrades;
    j["paused"] = paused;
    j["pause"] = paused ? screenJson(pause) : nlohmann::json(nullptr);
    j["gameOver"] = gameOver;
    j["gameOverScreen"] = gameOverSeen ? screenJson(gameOverScreen) : nlohmann::json(nullptr);
    j["zombiesKilledBefore"] = zombiesKilledBefore;
    j["zombiesKilledStored"] = zombiesKilledStored;
    if (fromMenu) {
        j["fromMenu"] = true;
        nlohmann::json list = nlohmann::json::array();
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const Run& r = runs[i];
            // Every inner pair begins with a string, so the library builds an object and not an
            // array. Runs are numbered from 1, matching `beforeRun` of the purchases.
            list.push_back({{"run", i + 1}, {"level", r.level}, {"costume", r.costume}, {"hair", r.hair},
                            {"wave", r.wave}, {"kills", r.kills}, {"score", r.score}, {"deaths", r.deaths},
                            {"ended", r.ended}, {"gameSeconds", std::round(r.gameSeconds * 1000.0) / 1000.0},
                            {"credits", r.credits}});
        }
        j["runs"] = std::move(list);
        nlohmann::json bought = nlohmann::json::array();
        for (const Purchase& p : purchases) {
            bought.push_back({{"kind", p.kind}, {"index", p.index}, {"price", p.price}, {"credits", p.credits},
                              {"beforeRun", p.beforeRun}});
        }
        j["purchases"] = std::move(bought);
    }
    return j;
}

}  // namespace autopilot
