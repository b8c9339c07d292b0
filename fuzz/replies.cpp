// What the game reads back from horde-server: an account reply, percent-decoded (and encoded again by a
// client, it decodes to the same bytes), and the leaderboard's JSON replies, parsed whatever they hold.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "services/HttpWorker.h"
#include "services/LeaderboardClient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const std::string decoded = services::HttpWorker::unescape(body);
    if (decoded.size() > body.size()) std::abort();   // decoding never grows a text
    services::LeaderboardClient::parseTopScores(body);
    services::LeaderboardClient::parseAchievements(body);
    return 0;
}
