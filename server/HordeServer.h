#pragma once
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "server/AccountService.h"
#include "server/ReplayVerifier.h"
#include "server/ServerStore.h"
#include "server/VerificationPool.h"

namespace server {

// horde-server's HTTP face. Routes:
//   POST /RegisterUser /LoginUser /GetUserData /SetUserData   the account protocol (form posts; the reply
//        body is the protocol's reply text, percent-encoded)
//   POST /api/unlock (achievement), /api/score (leaderboard, score, replay, content)   with the account
//        fields of the protocol
//   GET  /api/achievements?player=NAME   GET /api/leaderboard?board=B&limit=N&player=NAME   JSON
//   GET  /   the leaderboard page;   GET /health   "ok" while the store answers
// A posted score carries the run's replay and the hash of the content it was recorded with (which the
// replay's own header, when the verifier can read it, overrides): as multipart/form-data with the replay's
// bytes as the part "replay" (what the game sends), or as a url-encoded form with the replay in URL-safe
// base64 without padding (the HTTP library takes such forms only up to 8 KiB). It is kept pending and queued for the verification pool; the leaderboard, its JSON
// and the page show it only once its replay, re-simulated here, gives exactly that score. Replies to
// /api/score (JSON, "ok" first):
//   202 {"ok":true,"status":"pending","id":N}     queued for verification (without "id", with "waiting":
//                                                  an as good score of theirs waits already)
//   200 {"ok":true,"status":"not better","best":N} the player's verified best is as good: nothing to verify
//   400 the leaderboard, score or replay is missing or malformed;  413 the replay is over the limit
//   409 {"ok":false,"error":"content",...}         the replay was recorded with other content than this
//                                                  server runs
//   503 {"ok":false,"error":"busy",...}            the verification queue is full (Retry-After says when
//                                                  to try again); "no verifier": the server has no content
// Other bodies over the size limit get 413, unknown paths 404, and any failure inside a handler 500 with
// the protocol's "Error": never a crash. One log line per request, without passwords or data texts.
// Borrows the store and the account service; they must outlive it.
class HordeServer {
public:
    struct Settings {
        std::size_t maxBodyBytes = 256 * 1024;            ///< Largest request body but a score's [bytes].
        std::size_t maxReplayBytes = 2u << 20;            ///< Largest replay with a score [bytes]; a score
                                                          ///< post may be its base64 plus `maxBodyBytes`.
        VerificationPool::Settings verification;          ///< Workers and queue limit of the pool.
        std::chrono::seconds busyRetryAfter{30};          ///< Retry-After of a "busy" reply.
        std::chrono::seconds readTimeout{10};             ///< A client silent this long is dropped.
        bool trustForwardedFor = false;                   ///< Take the client address from X-Forwarded-For
                                                          ///< (only behind a reverse proxy that sets it).
        std::string leaderboard = "WorldLeaderBoard";     ///< The board the web page shows.
    };

    /// Scores are verified with `verifier`, in a pool of the server's own.
    HordeServer(ServerStore& store, AccountService& accounts, ReplayVerifier verifier, Settings settings);
    /// Without a verifier: scores are refused (503), everything else is served.
    HordeServer(ServerStore& store, AccountService& accounts, Settings settings);
    HordeServer(ServerStore& store, AccountService& accounts);
    ~HordeServer();
    HordeServer(const HordeServer&) = delete;
    HordeServer& operator=(const HordeServer&) = delete;

    /// Binds `host`:`port` (0: any free port). The bound port, or -1.
    int bind(const std::string& host, int port);
    /// Serves until `stop`; false when it could not.
    bool run();
    /// Stops `run` from any thread (a signal handler's thread included); waits for requests in flight.
    void stop();
    /// The verification pool; none without a verifier.
    VerificationPool* verification();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace server
