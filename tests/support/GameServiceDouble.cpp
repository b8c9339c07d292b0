/*
 * Turns service calls into text entries in one list, which count then searches by prefix.
 */
#include "tests/support/GameServiceDouble.h"

namespace testsupport {

// With no log given, log_ points into this very object, so a copy would share the original's list.
GameServiceDouble::GameServiceDouble(std::vector<std::string>* log) : log_(log ? log : &calls) {
    services::GameService::set(this);
}

GameServiceDouble::~GameServiceDouble() { services::GameService::set(nullptr); }

void GameServiceDouble::UnlockAchievement(std::string_view id) { log_->push_back("achievement:" + std::string(id)); }

void GameServiceDouble::PostScore(std::string_view board, std::int64_t score) {
    log_->push_back("score:" + std::string(board) + "=" + std::to_string(score));
}

std::size_t GameServiceDouble::count(std::string_view prefix) const {
    std::size_t n = 0;
    // Searching backwards from position 0 can match only at the start.
    for (const std::string& c : *log_) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

}  // namespace testsupport
