/*
 * Asks the leaderboard client for one reply at a time and turns it into the text of three labels.
 * Refresh clears the old listing, starts the request that Shows selects and keeps its future;
 * update polls both futures every frame and writes the result once it has arrived. Taking the
 * reply empties the future, and that is what lets Refresh ask again. The line-building functions
 * work only from the reply and name they are given, so they need neither a scene nor a client.
 */
#include "frontend/LeaderboardView.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/MalformedLevel.h"
#include "engine/core/SceneManager.h"
#include "engine/input/Device.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "frontend/ScreenSelection.h"
#include "services/GameService.h"
#include "services/PreferenceKeys.h"
#include "services/PreferenceStore.h"

namespace {

constexpr const char* kLoading = "Loading...";
constexpr const char* kOffline = "The leaderboard needs the online service. Sign in from the account screen.";
constexpr const char* kNoLogin = "Sign in from the account screen to see your records.";
constexpr const char* kFailed = "Could not reach the leaderboard. Please try again later.";

struct AchievementName {
    std::string_view id;
    const char* name;
    const char* how;
};

// The order here is the order on screen, and the table's size is the total in the closing line.
// Each id is compared with the ids in the reply.
constexpr AchievementName kAchievements[] = {
    {services::achievement::DressUp, "Dress Up", "start a level in another costume"},
    {services::achievement::GotATrim, "Got A Trim", "start a level with another hair style"},
    {services::achievement::ZombiesKilled, "Zombie Slayer", "kill 1000 zombies"},
    {services::achievement::AllWeaponsUnlocked, "Full Arsenal", "unlock the rockets in a level"},
    {services::achievement::Freebee, "Freebee", "collect a free reward"},
};

// Tests valid() first because waiting on a future that holds no request is undefined. The zero
// timeout makes this a poll, so a frame never waits for the server.
template <class T> bool ready(const std::future<T>& f) {
    return f.valid() && f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::string rankLine(const services::LeaderboardClient::ScoreRow& row) {
    std::string line = "#";
    line.append(std::to_string(row.rank)).append("   ").append(row.player).append("   ").append(std::to_string(row.score));
    return line;
}

}  // namespace

void LeaderboardView::describe(engine::Schema<LeaderboardView>& s) {
    s.inherit<engine::Behaviour>();
    s.field("Shows", &LeaderboardView::Shows)
        .field("sceneName", &LeaderboardView::sceneName).required()
        .field("Limit", &LeaderboardView::Limit)
        .field("Rows", &LeaderboardView::Rows)
        .field("PlayerRank", &LeaderboardView::PlayerRank)
        .field("Status", &LeaderboardView::Status)
        .field("DefaultButton", &LeaderboardView::DefaultButton);
    s.op("Refresh", &LeaderboardView::Refresh).op("Exit", &LeaderboardView::Exit);
}

void LeaderboardView::onStart() {
    screens::select(DefaultButton);
    if (!engine::Device::DoesNotHaveTouch()) screens::touchMode(gameObject());
    if (Shows != "scores" && Shows != "achievements") {
        engine::malformedLevel(*this, "Shows is \"" + Shows + "\"; it takes \"scores\" or \"achievements\"");
        Shows = "scores";
    }
    // A limit of 0 becomes 1 and 500 becomes 100. This has to come before Refresh, which passes
    // Limit on to the client.
    Limit = std::clamp(Limit, 1, 100);
    Refresh();
}

void LeaderboardView::show(engine::Text* target, const std::string& text) {
    if (target) target->text = text;
}

void LeaderboardView::Refresh() {
    // A future stays valid from the request until update takes its reply, so pressing again
    // meanwhile neither clears the labels nor replaces the request.
    if (scores_.valid() || achievements_.valid()) return;
    show(Rows, "");
    show(PlayerRank, "");
    services::LeaderboardClient* client = services::LeaderboardClient::get();
    if (!client) return show(Status, kOffline);
    // Kept with the request, so that update marks rows for the name that was asked about even if
    // the stored one changes before the reply. An empty name stops only the achievements; the top
    // scores are still requested.
    player_ = services::PreferenceStore::instance().getString(services::keys::Username);
    if (Shows == "achievements") {
        if (player_.empty()) return show(Status, kNoLogin);
        achievements_ = client->achievements(player_);
    } else {
        scores_ = client->topScores(services::leaderboard::WorldLeaderBoard, Limit, player_);
    }
    show(Status, kLoading);
}

void LeaderboardView::update() {
    // get() leaves the future invalid, so each reply is handled once. After a failed reply the
    // listing stays blank, as Refresh left it.
    if (ready(scores_)) {
        const services::LeaderboardClient::TopScores reply = scores_.get();
        show(Status, reply.ok ? (reply.top.empty() ? "No scores yet: play a level to be the first." : "") : kFailed);
        if (reply.ok) {
            show(Rows, scoreLines(reply, player_));
            show(PlayerRank, playerLine(reply, player_));
        }
    }
    if (ready(achievements_)) {
        const services::LeaderboardClient::Achievements reply = achievements_.get();
        show(Status, reply.ok ? "" : kFailed);
        if (reply.ok) show(Rows, achievementLines(reply));
    }
}

void LeaderboardView::Exit() {
    // "Play" is tried only when no button could be selected on "LeaderBoard".
    if (engine::Device::DoesNotHaveTouch() && !screens::selectNamed("LeaderBoard")) screens::selectNamed("Play");
    engine::Engine::current().scenes().unloadSceneAsync(sceneName);
}

// The newline goes before every row but the first, so the text has no trailing break. A marked row
// reads "#3   P1   120   < you"; an empty player marks none.
std::string LeaderboardView::scoreLines(const services::LeaderboardClient::TopScores& reply, const std::string& player) {
    std::string out;
    for (const auto& row : reply.top) {
        if (!out.empty()) out += '\n';
        out += rankLine(row);
        if (!player.empty() && row.player == player) out += "   < you";
    }
    return out;
}

std::string LeaderboardView::playerLine(const services::LeaderboardClient::TopScores& reply, const std::string& player) {
    if (player.empty()) return "";
    // A better score waits while the server re-runs its replay; it counts only once that gives it.
    const std::string verifying = reply.verifying ? "   (your " + std::to_string(*reply.verifying) + " is being verified)" : "";
    // With no ranked score and 500 waiting, player P1 reads "P1: no score yet   (your 500 is being
    // verified)".
    if (!reply.mine) return player + ": no score yet" + verifying;
    return "Your rank: " + rankLine(*reply.mine) + verifying;
}

// Walks the table rather than the reply, so locked entries are listed too, an id outside the table
// is ignored and a repeated one counts once. Two matches end the text with "2 of 5 unlocked".
std::string LeaderboardView::achievementLines(const services::LeaderboardClient::Achievements& reply) {
    std::string out;
    int unlocked = 0;
    for (const AchievementName& a : kAchievements) {
        const bool has = std::find(reply.unlocked.begin(), reply.unlocked.end(), a.id) != reply.unlocked.end();
        if (has) ++unlocked;
        if (!out.empty()) out += '\n';
        out += std::string(has ? "[x] " : "[  ] ") + a.name + " - " + a.how;
    }
    return out + "\n\n" + std::to_string(unlocked) + " of " + std::to_string(std::size(kAchievements)) + " unlocked";
}
