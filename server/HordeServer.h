#pragma once
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "server/AccountService.h"
#include "server/ServerStore.h"

namespace server {

// horde-server's HTTP face. Routes:
//   POST /RegisterUser /LoginUser /GetUserData /SetUserData   the account protocol (form posts; the reply
//        body is the protocol's reply text, percent-encoded)
//   POST /api/unlock (achievement), /api/score (leaderboard, score)   with the account fields of the protocol
//   GET  /api/achievements?player=NAME   GET /api/leaderboard?board=B&limit=N&player=NAME   JSON
//   GET  /   the leaderboard page;   GET /health   "ok" while the store answers
// Bodies over the size limit get 413, unknown paths 404, and any failure inside a handler 500 with the
// protocol's "Error": never a crash. One log line per request, without passwords or data texts.
// Borrows the store and the account service; they must outlive it.
class HordeServer {
public:
    struct Settings {
        std::size_t maxBodyBytes = 256 * 1024;            ///< Largest request body [bytes].
        std::chrono::seconds readTimeout{10};             ///< A client silent this long is dropped.
        bool trustForwardedFor = false;                   ///< Take the client address from X-Forwarded-For
                                                          ///< (only behind a reverse proxy that sets it).
        std::string leaderboard = "WorldLeaderBoard";     ///< The board the web page shows.
    };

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

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace server
