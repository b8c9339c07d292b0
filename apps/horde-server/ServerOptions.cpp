/*
 * Builds the server's start options from three layers: built-in defaults, then an optional JSON
 * config file, then command-line flags. The flags are parsed first, because one of them names the
 * config file; the file is then read into a separate copy and merged in only where no flag was
 * given. Checks that depend on the final values, such as the listen address, the limits and the
 * database credentials, come after the merge. A failure prints one reason to standard error and
 * sets the exit code to 2.
 */
#include "apps/horde-server/ServerOptions.h"

#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

namespace server {

namespace {

// Splits ADDR:PORT. The outputs are written only once the whole text has passed, so a false return
// leaves both as they were. For example, `[::1]:8080` gives host `::1` and port 8080.
bool splitListen(const std::string& text, std::string& host, int& port) {
    // The last colon is the separator, because an IPv6 address contains colons itself. A colon in
    // first place would mean an empty host, so `:8080` is refused.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    const std::string portText = text.substr(colon + 1);
    try {
        std::size_t used = 0;
        const int value = std::stoi(portText, &used);
        // `std::stoi` stops at the first character that does not belong to the number, so `80x`
        // would read as 80; comparing `used` (2) with the length (3) refuses it. Port 0 passes and
        // asks for any free port.
        if (used != portText.size() || value < 0 || value > 65535) return false;
        port = value;
    } catch (const std::exception&) {
        // An empty port, or one too large for an `int`, makes `std::stoi` throw, so `host:` and
        // `host:99999999999` end here.
        return false;
    }
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    return true;
}

// A config file holds the same settings as the flags, under the flags' names without dashes.
bool readConfig(const std::filesystem::path& file, std::string& listen, ServerOptions& o, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": cannot be read";
        return false;
    }
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        error = file.string() + ": " + e.what();
        return false;
    }
    // An array or a bare number is valid JSON too, but has no setting names to match.
    if (!j.is_object()) {
        error = file.string() + ": not a JSON object";
        return false;
    }
    for (auto& [key, value] : j.items()) {
        auto text = [&](std::string& out) {
            if (!value.is_string()) throw std::invalid_argument(key + " must be a text");
            out = value.get<std::string>();
        };
        // One handler per key, so that a wrong type, a value out of range and an unknown key all
        // end in a message that starts with the file's name. The first bad key stops the reading;
        // keys handled before it have already been written to `o`.
        try {
            if (key == "listen") text(listen);
            else if (key == "data") { std::string d; text(d); o.dataDir = d; }
            else if (key == "postgres") text(o.postgres);
            else if (key == "postgres-connections") {
                o.postgresConnections = value.get<int>();
                if (o.postgresConnections < 1 || o.postgresConnections > 1000)
                    throw std::invalid_argument("postgres-connections must be from 1 to 1000");
            }
            else if (key == "database-id") text(o.databaseId);
            else if (key == "database-pass") text(o.databasePass);
            else if (key == "trust-forwarded-for") o.http.trustForwardedFor = value.get<bool>();
            else if (key == "hash-iterations") o.hashCost.iterations = value.get<std::uint64_t>();
            else if (key == "hash-memory-kib") o.hashCost.memoryBytes = value.get<std::size_t>() * 1024;
            else if (key == "content") { std::string d; text(d); o.contentDir = d; }
            else if (key == "max-body-bytes") o.http.maxBodyBytes = value.get<std::size_t>();
            else if (key == "max-replay-bytes") o.http.maxReplayBytes = value.get<std::size_t>();
            else if (key == "verify-workers") o.http.verification.workers = value.get<int>();
            else if (key == "verify-queue") o.http.verification.queueLimit = value.get<std::size_t>();
            else throw std::invalid_argument("unknown key " + key);
        } catch (const std::exception& e) {
            error = file.string() + ": " + e.what();
            return false;
        }
    }
    return true;
}

}  // namespace

bool parseServerOptions(int argc, char** argv, ServerOptions& o, int& exitCode) {
    CLI::App app{"horde-server: Horde's account service and its achievements and leaderboard service over HTTP.\n"
                 "Storage is one SQLite file (WAL) in the data folder, or PostgreSQL with --postgres. The database identifier and password are\n"
                 "the ones the game sends with every request (its deployment setting \"databaseIdPass\" holds\n"
                 "them as ID-PASS); prefer --config for the password, since flags are visible to other users."};
    // Stays one text until flag and file are merged, and is split into host and port only then.
    std::string listen = "127.0.0.1:8080";
    std::string config, data;
    std::string hashPreset;
    app.add_option("--config", config, "JSON file with the settings below (keys: listen, data, postgres, postgres-connections, "
                                       "database-id, database-pass, trust-forwarded-for, hash-iterations, hash-memory-kib, "
                                       "content, max-body-bytes, max-replay-bytes, verify-workers, verify-queue)");
    app.add_option("--listen", listen, "ADDR:PORT to serve on (port 0: any free port; default 127.0.0.1:8080)");
    app.add_option("--data", data, "folder of the SQLite store (default ./horde-server-data)");
    app.add_option("--postgres", o.postgres, "libpq connection string (e.g. \"host=db dbname=horde user=horde\"); "
                                             "stores in PostgreSQL instead of SQLite, so several processes can share it");
    // The library checks this range while parsing; the same bounds for a value from the file are
    // enforced in `readConfig`.
    app.add_option("--postgres-connections", o.postgresConnections,
                   "connections this process keeps to PostgreSQL (default 32; keep the sum over all processes under "
                   "the database's max_connections)")
        ->check(CLI::Range(1, 1000));
    app.add_option("--database-id", o.databaseId, "the game's database identifier (required)");
    app.add_option("--database-pass", o.databasePass, "the game's database password (required)");
    app.add_flag("--trust-forwarded-for", o.http.trustForwardedFor,
                 "take client addresses from X-Forwarded-For (only behind a reverse proxy)");
    std::string content;
    app.add_option("--content", content, "content folder that posted replays are re-simulated with; scores are shown only "
                                         "when their replay gives them (default: the content installed with the game)");
    app.add_option("--max-body-bytes", o.http.maxBodyBytes, "largest request body other than a score's (default 262144)")
        ->check(CLI::Range(std::size_t{1024}, std::size_t{64} << 20));
    app.add_option("--max-replay-bytes", o.http.maxReplayBytes, "largest replay posted with a score (default 2097152)")
        ->check(CLI::Range(std::size_t{1024}, std::size_t{256} << 20));
    app.add_option("--verify-workers", o.http.verification.workers,
                   "threads re-simulating replays (default 0: half the cores)")
        ->check(CLI::Range(0, 1024));
    app.add_option("--verify-queue", o.http.verification.queueLimit,
                   "scores waiting for verification beyond which posts are answered busy (default 64)")
        ->check(CLI::Range(std::size_t{1}, std::size_t{100000}));
    app.add_option("--password-hash", hashPreset, "argon2id cost: owasp (default) or minimum (tests only)")
        ->check(CLI::IsMember({"owasp", "minimum"}));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 throws for a help request as well. `exit` prints the help or the error and returns
        // 0 only when nothing was wrong; its various error codes all become 2.
        exitCode = app.exit(e) == 0 ? 0 : 2;
        return false;
    }
    // `readConfig` writes straight into `listen`, so the flag's value is set aside here and put
    // back after the merge.
    const bool listenGiven = app.count("--listen") > 0;
    const std::string listenFlag = listen;
    if (!config.empty()) {
        // Starts as a copy of `o`, so a key the file leaves out changes nothing when it is merged
        // below. With `--verify-workers 4` and 8 in the file, `fromFile` holds 8, the flag's count
        // is 1, and 4 stays in `o`.
        ServerOptions fromFile = o;
        std::string error;
        if (!readConfig(config, listen, fromFile, error)) {
            std::cerr << "horde-server: " << error << "\n";
            exitCode = 2;
            return false;
        }
        // Flags win over the file.
        if (app.count("--database-id") == 0) o.databaseId = fromFile.databaseId;
        if (app.count("--database-pass") == 0) o.databasePass = fromFile.databasePass;
        if (app.count("--postgres") == 0) o.postgres = fromFile.postgres;
        if (app.count("--postgres-connections") == 0) o.postgresConnections = fromFile.postgresConnections;
        if (app.count("--trust-forwarded-for") == 0) o.http.trustForwardedFor = fromFile.http.trustForwardedFor;
        // Taken without a count check, since no flag sets iterations or memory singly; the
        // `minimum` preset, applied after the merge, replaces the whole cost.
        o.hashCost = fromFile.hashCost;
        if (content.empty()) o.contentDir = fromFile.contentDir;
        if (app.count("--max-body-bytes") == 0) o.http.maxBodyBytes = fromFile.http.maxBodyBytes;
        if (app.count("--max-replay-bytes") == 0) o.http.maxReplayBytes = fromFile.http.maxReplayBytes;
        if (app.count("--verify-workers") == 0) o.http.verification.workers = fromFile.http.verification.workers;
        if (app.count("--verify-queue") == 0) o.http.verification.queueLimit = fromFile.http.verification.queueLimit;
        if (data.empty()) o.dataDir = fromFile.dataDir;
        if (listenGiven) listen = listenFlag;
    }
    // `data` and `content` start empty, so empty means not given, and the folder from the file or
    // the built-in default stands.
    if (!data.empty()) o.dataDir = data;
    if (!content.empty()) o.contentDir = content;
    if (hashPreset == "minimum") o.hashCost = PasswordHasher::minimum();
    // The default, the file's address and the flag's all pass through this one check.
    if (!splitListen(listen, o.host, o.port)) {
        std::cerr << "horde-server: --listen wants ADDR:PORT, got \"" << listen << "\"\n";
        exitCode = 2;
        return false;
    }
    // The flags check their ranges; values from the file are checked here, once merged.
    const char* badLimit = o.http.maxBodyBytes < 1024 ? "max-body-bytes must be at least 1024"
                           : o.http.maxReplayBytes < 1024 ? "max-replay-bytes must be at least 1024"
                           : o.http.verification.queueLimit < 1 ? "verify-queue must be at least 1"
                           : o.http.verification.workers < 0 ? "verify-workers must not be negative"
                                                             : nullptr;
    // The conditions above are tried in order, so only the first limit that fails is named, with
    // the config path in front when there is one. Zero workers passes, as it selects the automatic
    // count.
    if (badLimit) {
        std::cerr << "horde-server: " << (config.empty() ? std::string() : config + ": ") << badLimit << "\n";
        exitCode = 2;
        return false;
    }
    // Needs the merged values, because the identifier may come from a flag and the password from
    // the file, or the other way round.
    if (o.databaseId.empty() || o.databasePass.empty()) {
        std::cerr << "horde-server: the database identifier and password must be set (--database-id and "
                     "--database-pass, or database-id and database-pass in --config)\n";
        exitCode = 2;
        return false;
    }
    return true;
}

}  // namespace server
