// horde-server under load on loopback: many connections at once get every answer right and none goes
// unanswered, a burst of new connections at one instant is answered whole, and a server killed in the middle
// of the load and started again has kept every write it acknowledged.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "server/HordeServer.h"
#include "server/SqliteStore.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TempFolder.h"

using namespace std::chrono_literals;

namespace {

// Builds the login part of a form body; callers append any further fields with "&playerData=". The
// name goes in unescaped, so it must hold only characters a form needs no escape for. The password
// is always secret1, so an account put into the store by hand must be hashed from that.
std::string account(const std::string& name) {
    return "databaseId=game&databasePass=pw&playerUser=" + name + "&playerPass=secret1&version=1.1.0";
}

/// A horde-server process on `port` (0: any) with its data in `data`.
testsupport::ServerProcess serverOn(const std::filesystem::path& data, int port) {
    // The same data folder and port handed to a second call give a process that takes over where
    // the first left off. Hashing at the minimum cost keeps registrations quick, so that more
    // writes fit in before the kill.
    return testsupport::ServerProcess({"--listen", "127.0.0.1:" + std::to_string(port), "--data", data.string(),
                                       "--database-id", "game", "--database-pass", "pw", "--password-hash", "minimum"});
}

}  // namespace

TEST(ServerLoad, SixtyFourConnectionsAtOnceGetEveryAnswerRight) {
    testsupport::TempFolder dir("horde-server-load");
    server::SqliteStore store(dir / "s.sqlite3");
    server::AccountService accounts(store, server::PasswordHasher(server::PasswordHasher::minimum()), {"game", "pw"});
    server::HordeServer http(store, accounts);
    // Port 0 lets the kernel pick a free one. The port already takes connections once bound, so
    // clients may connect before the serving thread has reached run().
    const int port = http.bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    std::thread serving([&] { http.run(); });
    {
        httplib::Client setup("127.0.0.1", port);
        // One account for each client: a client then reads back only what it wrote itself, and no
        // other thread's write can come between its set and its get.
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(setup.Post("/RegisterUser", account("load" + std::to_string(i)) + "&playerData=1",
                                 "application/x-www-form-urlencoded")->body, "Success");
    }
    std::atomic<int> wrong{0}, lost{0}, done{0};
    std::mutex latencyMutex;
    std::vector<double> latencies;
    // One deadline for all the clients. It is checked between pairs only, so a pair begun just
    // before it still runs to its end.
    const auto until = std::chrono::steady_clock::now() + 3s;
    std::vector<std::thread> clients;
    for (int c = 0; c < 64; ++c) {
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_tcp_nodelay(true);
            // The connection is kept for the whole loop, so the load is on 64 held connections and
            // not on handshakes.
            client.set_keep_alive(true);
            // A loaded test machine may be slow; only a wrong or missing answer counts.
            client.set_connection_timeout(10, 0);
            client.set_read_timeout(30, 0);
            const std::string me = "load" + std::to_string(c);
            std::vector<double> mine;
            for (int n = 0; std::chrono::steady_clock::now() < until; ++n) {
                // The value differs in every pair, for example "load7-12" after "load7-11", so an
                // answer that is stale or belongs to another player shows up as wrong.
                const std::string data = me + "-" + std::to_string(n);
                const auto t0 = std::chrono::steady_clock::now();
                auto set = client.Post("/SetUserData", account(me) + "&playerData=" + data, "application/x-www-form-urlencoded");
                auto get = client.Post("/GetUserData", account(me), "application/x-www-form-urlencoded");
                // One figure covers both requests of the pair, and pairs without an answer are
                // timed too.
                mine.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
                // Must come before the bodies are read: a result without an answer holds no
                // response to dereference.
                if (!set || !get) {
                    ++lost;
                    std::lock_guard lock(latencyMutex);
                    std::printf("no answer: set %s, get %s\n", set ? "ok" : httplib::to_string(set.error()).c_str(),
                                get ? "ok" : httplib::to_string(get.error()).c_str());
                } else if (set->body != "Success" || get->body != data) {
                    ++wrong;
                }
                ++done;
            }
            // Each thread gathers its own times and merges them once at the end, so the lock
            // doesn't slow the requests being measured.
            std::lock_guard lock(latencyMutex);
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        });
    }
    // The clients finish before the server is stopped, so no request is cut off and counted as
    // lost. Only stop() makes run() return, so the serving thread is joined last.
    for (auto& t : clients) t.join();
    http.stop();
    serving.join();
    EXPECT_EQ(wrong.load(), 0) << "wrong answers of " << done.load() << " set-and-get pairs";
    EXPECT_EQ(lost.load(), 0) << "requests without an answer of " << done.load() << " set-and-get pairs";
    EXPECT_GT(done.load(), 0);
    std::sort(latencies.begin(), latencies.end());
    // The indexes need at least one entry. With 1000 pairs they are 500 and 990; size * 99 / 100
    // stays below size for any count above zero.
    if (!latencies.empty()) {
        std::printf("set+get pairs: %d in 3 s from 64 connections (%d without an answer); p50 %.2f ms, p99 %.2f ms\n", done.load(), lost.load(),
                    latencies[latencies.size() / 2], latencies[latencies.size() * 99 / 100]);
    }
}

TEST(ServerLoad, ABurstOfNewConnectionsAtOneInstantIsAnsweredWhole) {
    // Far more connections arrive at once than one accepting thread takes in at a time: each must wait
    // its turn in the kernel's queue, not be dropped there (which the client sees as a reset or a reply
    // that never comes, after a second of retried handshakes).
    testsupport::TempFolder dir("horde-server-burst");
    server::SqliteStore store(dir / "s.sqlite3");
    server::AccountService accounts(store, server::PasswordHasher(server::PasswordHasher::minimum()), {"game", "pw"});
    server::HordeServer http(store, accounts);
    const int port = http.bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    std::thread serving([&] { http.run(); });
    // Goes straight into the store, so the burst is the first traffic the server gets. The data
    // "1" is the body each client expects back.
    ASSERT_TRUE(store.createAccount("burst", server::PasswordHasher(server::PasswordHasher::minimum()).hash("secret1"), "1"));
    constexpr int kConnections = 200;
    std::atomic<int> ready{0}, answered{0};
    std::atomic<bool> go{false};
    std::mutex printMutex;
    std::vector<std::thread> clients;
    for (int c = 0; c < kConnections; ++c) {
        clients.emplace_back([&] {
            httplib::Client client("127.0.0.1", port);
            client.set_connection_timeout(10, 0);
            client.set_read_timeout(30, 0);
            // Counted once the client is set up but not yet connected: httplib opens the
            // connection at the first request, which waits for go.
            ++ready;
            while (!go) std::this_thread::yield();
            auto r = client.Post("/GetUserData", account("burst"), "application/x-www-form-urlencoded");
            if (r && r->status == 200 && r->body == "1") {
                ++answered;
            } else {
                std::lock_guard lock(printMutex);
                // The temporary strings behind both c_str() calls live until printf returns.
                std::printf("burst: %s\n", r ? ("status " + std::to_string(r->status) + " " + r->body).c_str()
                                              : httplib::to_string(r.error()).c_str());
            }
        });
    }
    while (ready < kConnections) std::this_thread::yield();
    // Set only after all 200 threads have reported ready, so they are released together and not as
    // each one gets started.
    go = true;
    for (auto& t : clients) t.join();
    http.stop();
    serving.join();
    EXPECT_EQ(answered.load(), kConnections);
}

TEST(ServerLoad, AServerKilledMidLoadKeepsEveryWriteItAcknowledged) {
    testsupport::TempFolder dir("horde-server-restart");
    const auto data = dir / "data";
    // Names whose "Success" a client has read. A registration stored but cut off before its reply
    // isn't listed, and nothing is claimed about it.
    std::vector<std::string> acknowledged;
    std::mutex mutex;
    int port = -1;
    {
        testsupport::ServerProcess first = serverOn(data, 0);
        ASSERT_GT(first.port(), 0);
        port = first.port();
        std::atomic<bool> stop{false};
        std::vector<std::thread> writers;
        for (int w = 0; w < 8; ++w) {
            writers.emplace_back([&, w] {
                httplib::Client client("127.0.0.1", port);
                // Short timeouts let a writer caught by the kill come back soon and see stop.
                client.set_connection_timeout(1, 0);
                client.set_read_timeout(2, 0);
                for (int n = 0; !stop; ++n) {
                    // Names such as "w3n12" are never used twice, so no registration is refused as
                    // a duplicate. The name is also the player's data, so the check afterwards
                    // needs no second list.
                    const std::string name = "w" + std::to_string(w) + "n" + std::to_string(n);
                    auto r = client.Post("/RegisterUser", account(name) + "&playerData=" + name, "application/x-www-form-urlencoded");
                    if (r && r->status == 200 && r->body == "Success") {
                        std::lock_guard lock(mutex);
                        acknowledged.push_back(name);
                    }
                }
            });
        }
        std::this_thread::sleep_for(700ms);
        // SIGKILL can't be caught, so the program gets no chance to flush or close anything. What
        // it had handed to the kernel survives; this tries the death of the process, not a power
        // cut.
        first.end(SIGKILL);   // mid-load, with requests in flight
        // Set after the kill, as writers told to stop earlier would finish their requests first
        // and none would be in flight.
        stop = true;
        for (auto& t : writers) t.join();
    }
    // Keeps the loop below from passing on an empty or nearly empty list. The writers are joined,
    // so no lock is needed to read it.
    ASSERT_GT(acknowledged.size(), 8u) << "the load ran before the kill";
    testsupport::ServerProcess second = serverOn(data, port);
    ASSERT_GT(second.port(), 0) << "started again on the same data";
    httplib::Client client("127.0.0.1", second.port());
    for (const std::string& name : acknowledged) {
        auto r = client.Post("/GetUserData", account(name), "application/x-www-form-urlencoded");
        // Ends the test at a missing reply, before the next line would dereference it.
        ASSERT_TRUE(r);
        EXPECT_EQ(r->body, name) << "an acknowledged registration was lost";
    }
    std::printf("%zu acknowledged registrations, all there after the kill\n", acknowledged.size());
}
