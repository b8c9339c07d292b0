/*
 * Runs AccountClient against a real HordeServer on loopback, and against ports that refuse
 * connections or stay silent. Service starts the server on its own thread and shuts it down again,
 * settings() gives the client short timeouts, and every call returns a future that await() turns
 * into the reply text. Failures arrive as ordinary texts such as "Error", so the tests compare
 * strings and expect no exceptions.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "server/HordeServer.h"
#include "server/SqliteStore.h"
#include "services/AccountClient.h"

using services::AccountClient;
using namespace std::chrono_literals;

namespace {

// A real horde-server on loopback that the client talks to.
struct Service {
    // Named by process id alone, so two Service objects alive at once in one process would share
    // this folder and wipe each other's database.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("horde-client-test-" + std::to_string(::getpid()));
    // Declared in the order they depend on each other: members are destroyed in reverse, so http
    // goes before the accounts and the store it was built on.
    std::unique_ptr<server::SqliteStore> store;
    std::unique_ptr<server::AccountService> accounts;
    std::unique_ptr<server::HordeServer> http;
    std::thread thread;
    int port = -1;
    Service() {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        store = std::make_unique<server::SqliteStore>(dir / "s.sqlite3");
        // "game" and "pass" are the two halves of the "game-pass" that settings() hands the
        // client; change one side and the other must follow.
        accounts = std::make_unique<server::AccountService>(*store, server::PasswordHasher(server::PasswordHasher::minimum()),
                                                            server::AccountService::Settings{"game", "pass"});
        http = std::make_unique<server::HordeServer>(*store, *accounts);
        // Port 0 lets the system pick a free port and bind() returns the number. This happens
        // before the thread starts, so url() is right as soon as the constructor ends.
        port = http->bind("127.0.0.1", 0);
        thread = std::thread([this] { http->run(); });
    }
    // stop() lets run() return, and only then can join() finish. The join cannot be left out:
    // destroying a thread that is still joinable terminates the process.
    ~Service() {
        http->stop();
        thread.join();
        std::filesystem::remove_all(dir);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
};

// The wait is bounded so that a lost reply fails a comparison instead of hanging the run; "<no
// reply>" matches none of the expected texts.
std::string await(std::future<std::string> f) {
    if (f.wait_for(30s) != std::future_status::ready) return "<no reply>";
    return f.get();
}

AccountClient::Settings settings(std::string url, std::string idPass = "game-pass") {
    AccountClient::Settings s;
    s.serviceUrl = std::move(url);
    s.databaseIdPass = std::move(idPass);
    s.connectTimeout = 500ms;
    s.requestTimeout = 1500ms;
    return s;
}

}  // namespace

TEST(AccountClientTest, TheFourCallsAgainstARealService) {
    Service service;
    // The extra slash checks that a service address ending in "/" works as well as one without.
    AccountClient client(settings(service.url() + "/"));
    EXPECT_EQ(await(client.registerUser("Zoë", "p&ss=w0rd", "1")), "Success");
    EXPECT_EQ(await(client.registerUser("Zoë", "other", "1")), "UserError");
    EXPECT_EQ(await(client.loginUser("Zoë", "p&ss=w0rd")), "Success");
    // The trailing space makes it another password, so nothing on the way may trim it.
    EXPECT_EQ(await(client.loginUser("Zoë", "p&ss=w0rd ")), "PassError");
    EXPECT_EQ(await(client.loginUser("Zoe", "p&ss=w0rd")), "UserError");
    EXPECT_EQ(await(client.getUserData("Zoë", "p&ss=w0rd")), "1") << "registration sends the initial data text";
    // Space, %, +, & and = all have a meaning in form encoding; a bare "+" would be decoded as a
    // space, so the text only survives if it is escaped.
    const std::string data = "Level0,Level2-Costume0-Hair0,Hair1 100% +=&";
    EXPECT_EQ(await(client.setUserData("Zoë", "p&ss=w0rd", data)), "Success");
    EXPECT_EQ(await(client.getUserData("Zoë", "p&ss=w0rd")), data);
    // A wrong password gives "Error" here, where loginUser answers "PassError".
    EXPECT_EQ(await(client.getUserData("Zoë", "wrong!")), "Error");
}

TEST(AccountClientTest, ABadIdPassSettingAnswersErrorWithoutSending) {
    Service service;
    // Refused are texts without a dash, with an empty half, or with more than one dash, as in
    // "game-pa-ss".
    for (const char* idPass : {"", "0", "game", "game-", "-pass", "game-pa-ss", "gamepass"}) {
        SCOPED_TRACE(idPass);
        AccountClient client(settings(service.url(), idPass));
        auto reply = client.loginUser("anyone", "secret");
        ASSERT_EQ(reply.wait_for(0s), std::future_status::ready) << "answered at once";
        EXPECT_EQ(reply.get(), "Error");
    }
    EXPECT_EQ(service.store->totals().accounts, 0);
    EXPECT_EQ(AccountClient::splitIdPass("game-pass"), (std::pair<std::string, std::string>{"game", "pass"}));
}

TEST(AccountClientTest, PlainHttpOnlyToLoopback) {
    // The host "127.0.0.1.evil.example" starts like a loopback address but is an ordinary name, so
    // comparing prefixes would not do. Any 127.x.x.x address counts as loopback, and https may go
    // to other hosts.
    const std::pair<const char*, bool> cases[] = {
        {"http://127.0.0.1:8080", true},  {"http://localhost:8080/", true}, {"http://[::1]:8080", true},
        {"http://127.1.2.3", true},       {"https://accounts.example.org", true},
        {"http://accounts.example.org", false}, {"http://127.0.0.1.evil.example", false}, {"http://10.0.0.5", false},
        {"ftp://127.0.0.1", false},       {"file:///etc/passwd", false},     {"not a url", false},
    };
    for (auto [url, allowed] : cases) EXPECT_EQ(AccountClient::addressAllowed(url), allowed) << url;
    AccountClient client(settings("http://accounts.example.org"));
    EXPECT_EQ(await(client.loginUser("anyone", "secret")), "Error");
}

TEST(AccountClientTest, ADownOrSilentServiceIsAFailedReplyWithinTheTimeout) {
    // Refused: a port that was free a moment ago.
    int port = 0;
    {
        // Started and destroyed only to learn a port on which nothing listens any more.
        Service gone;
        port = gone.port;
    }
    AccountClient refused(settings("http://127.0.0.1:" + std::to_string(port)));
    EXPECT_EQ(await(refused.loginUser("anyone", "secret")), "Error");

    // Silent: accepts the connection and never answers.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the system chooses one at bind(); getsockname() reads it back for the
    // client's address.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Nobody calls accept(), yet the kernel completes connections from the backlog. The client
    // therefore connects, and the 1500 ms request timeout ends the call, not the connect timeout.
    ASSERT_EQ(::listen(s, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    AccountClient silent(settings("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port))));
    auto reply = silent.getUserData("anyone", "secret");
    EXPECT_NE(reply.wait_for(0s), std::future_status::ready) << "the call returns before the reply";
    EXPECT_EQ(await(std::move(reply)), "Error");
    ::close(s);
}

TEST(AccountClientTest, DestroyingTheClientFailsWhatIsQueued) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(s, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    // Declared outside the block so that the futures outlive the client and can be read after it
    // is gone.
    std::future<std::string> first, second;
    {
        auto st = settings("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)));
        // Far longer than the 1500 ms of settings(), so that destroying the client, not a quick
        // timeout, is what ends the two calls.
        st.requestTimeout = 60s;
        AccountClient client(st);
        first = client.loginUser("a", "secret");
        second = client.loginUser("b", "secret");
    }
    EXPECT_EQ(await(std::move(first)), "Error");
    EXPECT_EQ(await(std::move(second)), "Error");
    ::close(s);
}
