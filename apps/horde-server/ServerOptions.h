#pragma once
#include <filesystem>
#include <string>

#include "server/HordeServer.h"
#include "server/PasswordHasher.h"

namespace server {

/// What horde-server is told at start, from its flags and an optional JSON config file (flags win).
struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::filesystem::path dataDir = "horde-server-data";
    std::string postgres;  ///< A libpq connection string; when set, the store is PostgreSQL, not SQLite.
    int postgresConnections = 32;  ///< Connections this process keeps open to PostgreSQL [1, 1000].
    std::string databaseId;
    std::string databasePass;
    PasswordHasher::Cost hashCost;
    HordeServer::Settings http;    ///< Body and replay limits, the verification pool's workers and queue.
    std::filesystem::path contentDir;   ///< The content replays are re-simulated with; empty: the installed one.
};

/// Fills `options` from the command line. False when the program should end at once with `exitCode`
/// (help printed: 0; a bad flag or config file: 2, with the reason on standard error).
bool parseServerOptions(int argc, char** argv, ServerOptions& options, int& exitCode);

}  // namespace server
