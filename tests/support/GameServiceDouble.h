#pragma once
// Stands in for the achievements and leaderboard service: records what the game reports, in order, as
// "achievement:<id>" and "score:<board>=<score>", and answers that nobody is signed in. While it lives it
// is the game's service (GameService::set); it lets go at the end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/GameService.h"

namespace testsupport {

class GameServiceDouble : public services::GameService {
public:
    /// Records into `log` (borrowed; shared with other doubles for one order of events) or, when null,
    /// into `calls`.
    explicit GameServiceDouble(std::vector<std::string>* log = nullptr);
    ~GameServiceDouble() override;
    GameServiceDouble(const GameServiceDouble&) = delete;
    GameServiceDouble& operator=(const GameServiceDouble&) = delete;

    void UnlockAchievement(std::string_view id) override;
    void PostScore(std::string_view board, std::int64_t score) override;
    bool IsPlayerSignedIn() override { return false; }

    /// Calls recorded that start with `prefix`.
    std::size_t count(std::string_view prefix) const;

    std::vector<std::string> calls;   ///< What was reported, when no other log is given.

private:
    std::vector<std::string>* log_;
};

}  // namespace testsupport
