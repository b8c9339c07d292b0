#pragma once
#include <string>
#include <string_view>

#include "server/ServerStore.h"

namespace server {

/// The leaderboard web page: the top verified scores of `board` with their ranks, how many posted scores
/// wait for verification, and how many players unlocked each achievement, as one self-contained HTML document (no scripts, no outside files). Every text from the
/// store is HTML-escaped.
std::string leaderboardPage(ServerStore& store, std::string_view board, int limit);
/// `text` with & < > " ' as character references.
std::string htmlEscape(std::string_view text);

}  // namespace server
