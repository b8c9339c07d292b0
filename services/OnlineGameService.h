#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <string>
#include <string_view>

#include "services/AccountClient.h"
#include "services/GameService.h"

namespace services {

// The achievements and leaderboard on horde-server, for the account the account screen last logged in
// (the remembered login: "USERNAME" in the store, its password in the protected storage). Every unlock and
// score is first kept as the offline service keeps it, then queued in an outbox table of the store's
// database and sent in the background, so nothing is lost to a closed game or a missing network: the
// outbox survives restarts and is sent once someone is signed in and the server answers. The server
// keeps an unlock once however often it comes, and the best score of each player.
//
// A score goes with the replay of the run that made it (from the replay source the program sets), since
// the server shows a score only once its replay, re-simulated there, gives exactly that score. Without a
// source, or with an empty or oversized replay, a score is kept offline only. Only the best waiting score
// of a board is kept in the outbox, so offline play does not pile up replays. A score the server refuses
// for good (malformed, other content, too large) is dropped with a warning; a busy server is asked again
// later.
//
// Signed in means: a remembered login that the server accepted at its last check. The check runs at start
// and whenever the remembered name changes; `IsPlayerSignedIn` answers at once from the last known state
// and, asked every frame, also hands finished sends back and starts the next. Main thread only (the
// network work runs on the worker of its own).
class OnlineGameService : public OfflineGameService {
public:
    /// `settings`: the service's base address and the game's id-pass, as for the account client.
    explicit OnlineGameService(AccountClient::Settings settings);
    ~OnlineGameService() override;

    void UnlockAchievement(std::string_view id) override;
    void PostScore(std::string_view leaderboard, std::int64_t score) override;
    bool IsPlayerSignedIn() override;

    /// The recording of the run being played, asked for at every `PostScore`, and the hash of the content
    /// the game runs (what replays carry). An empty function: scores are not sent.
    void setReplaySource(std::function<std::vector<std::uint8_t>()> recording, std::string contentHash);
    /// Longest replay sent with a score [bytes]; as horde-server's default limit.
    static constexpr std::size_t kMaxReplayBytes = 2u << 20;

    /// Takes finished sends and starts waiting ones; done by every call above. For tests and shutdown.
    void pump();
    /// Queued items not yet accepted by the server.
    int pending();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace services
