#pragma once
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/AccountClient.h"

namespace services {

// The read side of horde-server's achievements and leaderboard: the world's top scores with a player's
// own rank, and a player's unlocked achievements, fetched from its JSON API on a worker of its own so that
// no frame waits. Each call answers with a future of parsed rows; a refused address, a server that is
// down, an error status or a reply that is not the API's answers `ok == false`, never a throw.
class LeaderboardClient {
public:
    struct ScoreRow {
        std::int64_t rank = 0;   ///< 1 for the best; equal scores share a rank.
        std::string player;
        std::int64_t score = 0;
    };
    struct TopScores {
        bool ok = false;
        std::vector<ScoreRow> top;       ///< Best first.
        std::optional<ScoreRow> mine;    ///< The asked player's row; none when they have no score.
        /// The asked player's better score that the server is still verifying (re-running its replay).
        std::optional<std::int64_t> verifying;
    };
    struct Achievements {
        bool ok = false;
        std::vector<std::string> unlocked;   ///< The service's identifiers, as the server lists them.
    };

    explicit LeaderboardClient(AccountClient::Settings settings);
    ~LeaderboardClient();
    LeaderboardClient(const LeaderboardClient&) = delete;
    LeaderboardClient& operator=(const LeaderboardClient&) = delete;

    /// The best `limit` scores of `board` and, when `player` is not empty, that player's rank.
    std::future<TopScores> topScores(std::string_view board, int limit, std::string_view player);
    /// The achievements `player` has unlocked.
    std::future<Achievements> achievements(std::string_view player);

    /// The parsers of the two replies, for the futures above and for tests.
    static TopScores parseTopScores(std::string_view json);
    static Achievements parseAchievements(std::string_view json);

    /// The process-wide client, or null while the game plays offline.
    static LeaderboardClient* get();
    /// Makes `client` (borrowed) the process-wide one; null goes back to offline.
    static void set(LeaderboardClient* client);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace services
