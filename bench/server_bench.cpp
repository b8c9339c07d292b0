// horde-server under load on loopback, with a client of our own: several threads, each with a kept-alive
// connection, for a fixed time per case. Reports operations a second and the p50 and p99 latency of
//   - logins that pay a full argon2id hash at the server's cost (every login is to an account not yet in
//     the credential cache), against the bound of cores / time of one hash, and against what the cores give
//     hashing at once without the server under the machine's present load (a shared machine's other work
//     and the memory the hashes share lower that below the bound);
//   - get and set data of logged-in accounts, answered through the credential cache.
//   - score verification: a recorded run of the autopilot (horde-sim bot --record) posted by many players
//     at once and re-simulated by the verification pool with the game's engine and content: game seconds
//     verified per wall second, per core and in all, and the replay's size per minute of play.
// SQLite always; PostgreSQL too when HORDE_TEST_POSTGRES names a server (scripts/with-postgres).
// Usage: server_bench [seconds per case, default 3]
#include <httplib.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/horde-server/GameReplayVerifier.h"
#include "level/GameContent.h"
#include "replay/ReplayRun.h"
#include "server/FormCodec.h"
#include "server/HordeServer.h"
#include "server/PostgresStore.h"
#include "server/SqliteStore.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLoginAccounts = 6000;   ///< More than the logins of one case can use up.
constexpr int kDataAccounts = 64;

struct Figures {
    double perSecond = 0;
    double p50ms = 0, p99ms = 0;
    long failures = 0;
    std::string firstFailure;   ///< What the first failed request got back.
};

/// Empty when `r` is a 200 whose body is `expected` (or, with an empty `expected`, anything but "Error").
std::string check(const httplib::Result& r, const std::string& expected) {
    if (!r) return "no reply (" + httplib::to_string(r.error()) + ")";
    if (r->status == 200 && (expected.empty() ? r->body != "Error" : r->body == expected)) return {};
    return "status " + std::to_string(r->status) + " body \"" + r->body.substr(0, 40) + "\"";
}

std::string form(const std::string& user, const std::string* data) {
    std::string body = "databaseId=game&databasePass=gamepass&playerUser=" + server::percentEncode(user) + "&playerPass=secret";
    if (data) body += "&playerData=" + server::percentEncode(*data);
    return body + "&version=1.1.0";
}

/// Runs `threads` clients for `seconds`; client `t` makes its `i`th request with `request(t, i, client)`,
/// which answers what was wrong with the reply (empty when nothing).
Figures load(int port, int threads, double seconds, const std::function<std::string(int, long, httplib::Client&)>& request) {
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(threads));
    std::atomic<long> failures{0};
    std::mutex firstMutex;
    std::string first;
    std::atomic<bool> go{false};
    const auto until = [&] { return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)); };
    Clock::time_point end;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_read_timeout(30, 0);
            while (!go) std::this_thread::yield();
            auto& mine = latencies[static_cast<std::size_t>(t)];
            for (long i = 0; Clock::now() < end; ++i) {
                const auto start = Clock::now();
                const std::string wrong = request(t, i, client);
                if (!wrong.empty() && failures++ == 0) {
                    std::lock_guard lock(firstMutex);
                    first = wrong;
                }
                mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
        });
    }
    const auto begin = Clock::now();
    end = until();
    go = true;
    for (auto& th : pool) th.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    Figures f;
    f.failures = failures;
    f.firstFailure = first;
    if (all.empty()) return f;
    f.perSecond = static_cast<double>(all.size()) / elapsed;
    f.p50ms = all[all.size() / 2];
    f.p99ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    return f;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void print(const char* store, const char* what, const Figures& f, const std::string& note) {
    std::printf("%-9s %-22s %10.0f /s   p50 %8.2f ms   p99 %8.2f ms   failed %ld  %s%s%s\n", store, what, f.perSecond, f.p50ms,
                f.p99ms, f.failures, note.c_str(), f.firstFailure.empty() ? "" : " first failure: ", f.firstFailure.c_str());
    std::fflush(stdout);
}

void run(const char* name, server::ServerStore& store, double seconds, double bound, double parallelRate) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const server::PasswordHasher hasher;   // the server's own cost
    const std::string hash = hasher.hash("secret");
    // The accounts go straight into the store with one hash text: the login case must find none of them in
    // the server's cache, and making thousands through the server would cost thousands of hashes first.
    for (int i = 0; i < kLoginAccounts; ++i) store.createAccount("login" + std::to_string(i), hash, "1");
    for (int i = 0; i < kDataAccounts; ++i) store.createAccount("data" + std::to_string(i), hash, "1");

    server::AccountService accounts(store, hasher, server::AccountService::Settings{"game", "gamepass"});
    server::HordeServer http(store, accounts);
    const int port = http.bind("127.0.0.1", 0);
    if (port <= 0) {
        std::fprintf(stderr, "server_bench: cannot listen on loopback\n");
        std::exit(1);
    }
    std::thread serving([&] { http.run(); });

    std::atomic<int> nextLogin{0};
    const Figures logins = load(port, cores, seconds, [&](int, long, httplib::Client& c) {
        const int n = nextLogin++;
        if (n >= kLoginAccounts) return std::string("out of fresh accounts");
        return check(c.Post("/LoginUser", form("login" + std::to_string(n), nullptr), "application/x-www-form-urlencoded"), "Success");
    });
    char note[160];
    std::snprintf(note, sizeof note, "(%.2f of the bound %.0f /s; %.2f of the %.0f hashes/s all cores gave at once)",
                  logins.perSecond / bound, bound, logins.perSecond / parallelRate, parallelRate);
    print(name, "login (full hash)", logins, note);

    // One login each puts the data accounts in the cache, as a game's session does.
    for (int i = 0; i < kDataAccounts; ++i) {
        httplib::Client c("127.0.0.1", port);
        c.Post("/LoginUser", form("data" + std::to_string(i), nullptr), "application/x-www-form-urlencoded");
    }
    const int clients = std::min(kDataAccounts, 2 * cores);
    const Figures gets = load(port, clients, seconds, [&](int t, long, httplib::Client& c) {
        return check(c.Post("/GetUserData", form("data" + std::to_string(t), nullptr), "application/x-www-form-urlencoded"), "");
    });
    print(name, "get data (cached)", gets, "");
    const Figures sets = load(port, clients, seconds, [&](int t, long i, httplib::Client& c) {
        const std::string data = "Level" + std::to_string(i % 8) + ",Level1-Costume0-Hair0";
        return check(c.Post("/SetUserData", form("data" + std::to_string(t), &data), "application/x-www-form-urlencoded"), "Success");
    });
    print(name, "set data (cached)", sets, "");
    http.stop();
    serving.join();
}

// The autopilot's run on Level1 with seed 1 to its death (wave 9, about four minutes of play), recorded.
struct RecordedRun {
    std::string bytes;
    std::int64_t score = 0;
    int wave = 0;
    double gameSeconds = 0;
};

bool record(const std::filesystem::path& folder, RecordedRun& run) {
    const std::filesystem::path file = folder / "run.hrpl";
    std::filesystem::create_directories(folder / "home");
    const std::string command = "XDG_DATA_HOME='" + (folder / "home").string() + "' '" + HORDE_SIM_BINARY +
                                "' bot --seconds 900 --give-up 900 --seed 1 --after-death stop --record '" + file.string() +
                                "' 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return false;
    std::string line;
    char buffer[65536];
    while (fgets(buffer, sizeof buffer, p)) line = buffer;
    if (pclose(p) != 0) return false;
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object() || !j.contains("score")) return false;
    run.score = j["score"].get<std::int64_t>();
    run.wave = j["wave"].get<int>();
    run.gameSeconds = j["gameSeconds"].get<double>();
    std::ifstream in(file, std::ios::binary);
    run.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !run.bytes.empty();
}

/// Posts the run for `players` players at once and waits for the pool of `workers` to verify them all.
void verification(server::ServerStore& store, const RecordedRun& run, int workers, int players) {
    const server::PasswordHasher hasher(server::PasswordHasher::minimum());
    const std::string hash = hasher.hash("secret");
    for (int i = 0; i < players; ++i) store.createAccount("verify" + std::to_string(i), hash, "1");
    server::AccountService accounts(store, hasher, server::AccountService::Settings{"game", "gamepass"});
    server::HordeServer::Settings settings;
    settings.verification.workers = workers;
    settings.verification.queueLimit = static_cast<std::size_t>(players);
    server::ReplayVerifier verifier = server::gameReplayVerifier(gameContentRoot(), replay::SimulateOptions{}.maxBytes);
    const std::string content = verifier.contentHash;

    // One re-simulation on this thread alone first: the speed of one core with nothing else running.
    const auto* data = reinterpret_cast<const std::uint8_t*>(run.bytes.data());
    const auto oneStart = Clock::now();
    const auto one = verifier.simulate(std::span<const std::uint8_t>(data, run.bytes.size()));
    const double oneSeconds = std::chrono::duration<double>(Clock::now() - oneStart).count();

    server::HordeServer http(store, accounts, std::move(verifier), settings);
    const int port = http.bind("127.0.0.1", 0);
    std::thread serving([&] { http.run(); });
    std::atomic<int> accepted{0};
    const auto start = Clock::now();
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&, t] {
            httplib::Client c("127.0.0.1", port);
            c.set_tcp_nodelay(true);
            for (int i = t; i < players; i += 4) {
                const httplib::MultipartFormDataItems items{
                    {"databaseId", "game", "", ""}, {"databasePass", "gamepass", "", ""},
                    {"playerUser", "verify" + std::to_string(i), "", ""}, {"playerPass", "secret", "", ""},
                    {"leaderboard", "WorldLeaderBoard", "", ""}, {"score", std::to_string(run.score), "", ""},
                    {"replay", run.bytes, "run.hrpl", "application/octet-stream"}, {"content", content, "", ""}};
                auto r = c.Post("/api/score", items);
                if (r && r->status == 202) ++accepted;
            }
        });
    for (auto& p : posters) p.join();
    http.verification()->drain();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const auto counts = http.verification()->counts();
    http.stop();
    serving.join();

    const double gameSeconds = run.gameSeconds * static_cast<double>(counts.verified);
    std::printf("verify    replay of wave %d, %.1f game s, %zu bytes (%.1f KiB a minute of play)\n", run.wave, run.gameSeconds,
                run.bytes.size(), static_cast<double>(run.bytes.size()) / 1024.0 / (run.gameSeconds / 60.0));
    std::printf("verify    one core alone           %8.0f game s per wall s   (%s, score %lld)\n", run.gameSeconds / oneSeconds,
                one.ok && one.score == run.score ? "verified" : "NOT VERIFIED", static_cast<long long>(one.score));
    std::printf("verify    %2d workers, %3d posts    %8.0f game s per wall s   %6.1f per core   %6.2f scores/s   "
                "accepted %d verified %llu rejected %llu\n", workers, players, gameSeconds / wall, gameSeconds / wall / workers,
                static_cast<double>(counts.verified) / wall, accepted.load(), static_cast<unsigned long long>(counts.verified),
                static_cast<unsigned long long>(counts.rejected));
    std::fflush(stdout);
}

void admin(const std::string& conninfo, const std::string& sql) {
    PGconn* c = PQconnectdb(conninfo.c_str());
    PQclear(PQexec(c, sql.c_str()));
    PQfinish(c);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const server::PasswordHasher hasher;
    const std::string hash = hasher.hash("secret");
    constexpr int kHashes = 20;
    const auto start = Clock::now();
    for (int i = 0; i < kHashes; ++i) hasher.verify(hash, "secret");
    const double oneHash = std::chrono::duration<double>(Clock::now() - start).count() / kHashes;
    const double bound = cores / oneHash;
    // The same hashes on every core at once, without the server: what the machine gives under its
    // present load, which tells the server's overhead from the machine's.
    std::atomic<int> parallelHashes{0};
    {
        const auto parallelStart = Clock::now();
        std::vector<std::thread> hashers;
        for (int t = 0; t < cores; ++t)
            hashers.emplace_back([&] {
                while (Clock::now() - parallelStart < std::chrono::seconds(2)) {
                    hasher.verify(hash, "secret");
                    ++parallelHashes;
                }
            });
        for (auto& th : hashers) th.join();
    }
    const double parallelRate = static_cast<double>(parallelHashes.load()) / 2.0;
    std::printf("cores %d, one argon2id hash (%zu MiB, %llu passes) %.1f ms, bound %.0f logins/s; "
                "%.0f hashes/s on all cores at once without the server; load average %s\n", cores,
                hasher.cost().memoryBytes >> 20, static_cast<unsigned long long>(hasher.cost().iterations), oneHash * 1000.0,
                bound, parallelRate, loadAverage().c_str());

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("horde-server-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    {
        server::SqliteStore store(folder / "server.sqlite3");
        run("sqlite", store, seconds, bound, parallelRate);
    }
    {
        RecordedRun recorded;
        if (record(folder / "record", recorded)) {
            server::SqliteStore store(folder / "verify.sqlite3");
            const int workers = std::min(cores, 4);   // the machine is shared: a few cores, figures per core
            verification(store, recorded, workers, 8 * workers);
        } else {
            std::printf("verify    not run: horde-sim could not record a run\n");
        }
    }
    std::filesystem::remove_all(folder);

    if (const char* pg = std::getenv("HORDE_TEST_POSTGRES"); pg && *pg) {
        const std::string database = "horde_bench_" + std::to_string(getpid());
        admin(pg, "DROP DATABASE IF EXISTS " + database);
        admin(pg, "CREATE DATABASE " + database);
        {
            server::PostgresStore store(std::string(pg) + " dbname=" + database);   // the server's own pool
            run("postgres", store, seconds, bound, parallelRate);
        }
        admin(pg, "DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");
    } else {
        std::printf("postgres: not run (set HORDE_TEST_POSTGRES, see scripts/with-postgres)\n");
    }
    std::printf("load average after: %s\n", loadAverage().c_str());
    return 0;
}
