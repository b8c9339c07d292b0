// horde-server: the account service and the achievements and leaderboard service over HTTP.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "apps/horde-server/GameReplayVerifier.h"
#include "apps/horde-server/ServerOptions.h"
#include "level/GameContent.h"
#include "server/HordeServer.h"
#include "server/ServerLog.h"
#include "server/PostgresStore.h"
#include "server/SqliteStore.h"

int main(int argc, char** argv) {
    server::ServerOptions options;
    if (int code = 0; !server::parseServerOptions(argc, argv, options, code)) return code;

    // Signals are taken by one thread of our own, so that SIGTERM ends the server cleanly wherever the
    // library's threads are.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        std::unique_ptr<server::ServerStore> storage;
        if (options.postgres.empty()) {
            std::filesystem::create_directories(options.dataDir);
            storage = std::make_unique<server::SqliteStore>(options.dataDir / "horde-server.sqlite3");
        } else {
            storage = std::make_unique<server::PostgresStore>(options.postgres, options.postgresConnections);
        }
        server::ServerStore& store = *storage;
        server::AccountService accounts(store, server::PasswordHasher(options.hashCost),
                                        {options.databaseId, options.databasePass});
        // Scores are verified on the content given, else on the game's installed content; without any,
        // the server serves accounts and boards but takes no scores (and says so to whoever posts one).
        std::filesystem::path content = options.contentDir.empty() ? gameContentRoot() : options.contentDir;
        if (!options.contentDir.empty() && !std::filesystem::is_directory(content)) {
            server::logEvent("error", "start", {{"what", "--content " + content.string() + " is not a folder"}});
            return 1;
        }
        std::optional<server::HordeServer> server;
        if (content.empty()) {
            server::logEvent("warn", "no-content", {{"what", gameContentMissing() + "; scores are refused until "
                                                             "the server is started with --content"}});
            server.emplace(store, accounts, options.http);
        } else {
            server::ReplayVerifier verifier = server::gameReplayVerifier(content, options.http.maxReplayBytes);
            server::logEvent("info", "verifying", {{"content", content.string()}, {"hash", verifier.contentHash}});
            server.emplace(store, accounts, std::move(verifier), options.http);
        }
        server::HordeServer& http = *server;
        const int port = http.bind(options.host, options.port);
        if (port < 0) {
            server::logEvent("error", "bind", {{"addr", options.host + ":" + std::to_string(options.port)}});
            return 1;
        }
        server::logEvent("info", "listening", {{"addr", options.host + ":" + std::to_string(port)},
                                               {"store", options.postgres.empty() ? "sqlite:" + options.dataDir.string() : "postgres"}});
        std::printf("listening on %s:%d\n", options.host.c_str(), port);
        std::fflush(stdout);
        std::thread waiter([&] {
            int sig = 0;
            sigwait(&signals, &sig);
            server::logEvent("info", "stopping", {{"signal", sig == SIGTERM ? "SIGTERM" : "SIGINT"}});
            http.stop();
        });
        const bool served = http.run();
        if (served) {
            waiter.join();
        } else {
            // The server ended without a signal: wake the waiter so it can be joined.
            pthread_kill(waiter.native_handle(), SIGTERM);
            waiter.join();
        }
        server::logEvent("info", "stopped");
        return served ? 0 : 1;
    } catch (const std::exception& e) {
        server::logEvent("error", "start", {{"what", e.what()}});
        return 1;
    }
}
