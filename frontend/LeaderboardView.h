#pragma once
#include <future>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "services/LeaderboardClient.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

// The in-game view of the online records, on the root object of an overlay scene of its own that it
// unloads on exit: either the world's top scores with the signed-in player's rank ("scores"), or the
// player's achievements, each of the game's five marked unlocked or locked ("achievements"). The rows come
// from horde-server through the process-wide leaderboard client in the background; the view asks again on
// `Refresh` and keeps drawing frames meanwhile. Without a client (offline play), without a remembered
// login or without an answer it says so in `Status`. Pad and touch handling follow the other overlays.
class LeaderboardView : public engine::Behaviour {
    HORDE_TYPE(LeaderboardView)
public:
    std::string Shows = "scores";             ///< "scores" or "achievements". Level data.
    std::string sceneName;                    ///< The overlay scene unloaded on exit. Level data, required.
    int Limit = 10;                           ///< Rows of the top scores asked for [1, 100]. Level data.
    engine::Ref<engine::Text> Rows;           ///< The listing, one line a row. Level data.
    engine::Ref<engine::Text> PlayerRank;     ///< The player's own line (scores only). Level data.
    engine::Ref<engine::Text> Status;         ///< Loading, offline and failure messages. Level data.
    engine::Ref<engine::Button> DefaultButton;  ///< Selected on start (the way back). Level data.

    /// Asks the server again; ignored while a request is on its way.
    void Refresh();
    /// Hands the selection back to the menu (television only) and unloads `sceneName`.
    void Exit();

    /// The text of the listing and of the player's line for a top-scores reply; `player` marks their row.
    static std::string scoreLines(const services::LeaderboardClient::TopScores& reply, const std::string& player);
    static std::string playerLine(const services::LeaderboardClient::TopScores& reply, const std::string& player);
    /// The five achievements with their names, each marked from the reply.
    static std::string achievementLines(const services::LeaderboardClient::Achievements& reply);

    static void describe(engine::Schema<LeaderboardView>& s);

protected:
    void onStart() override;
    void update() override;

private:
    void show(engine::Text* target, const std::string& text);

    std::string player_;
    std::future<services::LeaderboardClient::TopScores> scores_;
    std::future<services::LeaderboardClient::Achievements> achievements_;
};
