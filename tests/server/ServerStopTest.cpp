// A server stopped before it serves, or never served, lets go of its port: a client is refused at
// once instead of waiting out its timeout on a socket that nobody answers. A port is one server's alone.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <thread>

#include "server/HordeServer.h"
#include "server/SqliteStore.h"
#include "TestStores.h"

using namespace server;

namespace {

/// Whether a TCP connection to 127.0.0.1:`port` is refused (nothing listens there).
bool refused(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const int error = errno;
    ::close(fd);
    return !connected && error == ECONNREFUSED;
}

struct ServerStop : ::testing::Test {
    servertest::TempFolder folder;
    SqliteStore store{folder.path / "server.sqlite3"};
    AccountService accounts{store, PasswordHasher(PasswordHasher::minimum()), AccountService::Settings{"game", "pass"}};
};

}  // namespace

TEST_F(ServerStop, AStopBeforeRunLetsGoOfThePort) {
    auto http = std::make_unique<HordeServer>(store, accounts);
    const int port = http->bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    ASSERT_FALSE(refused(port)) << "bound, the port takes connections";
    http->stop();
    EXPECT_TRUE(http->run()) << "a stop asked first is kept";
    EXPECT_TRUE(refused(port));
}

TEST_F(ServerStop, AServerBoundButNeverRunLetsGoOfThePortWhenItGoes) {
    auto http = std::make_unique<HordeServer>(store, accounts);
    const int port = http->bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    http.reset();
    EXPECT_TRUE(refused(port));
}

TEST_F(ServerStop, ASecondServerCannotTakeAPortInUseButARestartTakesItAtOnce) {
    auto first = std::make_unique<HordeServer>(store, accounts);
    const int port = first->bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    std::thread serving([&] { first->run(); });
    {
        // Two servers sharing a port would split the players between them unnoticed.
        HordeServer second(store, accounts);
        EXPECT_EQ(second.bind("127.0.0.1", port), -1);
    }
    ASSERT_FALSE(refused(port)) << "the first still serves";
    first->stop();
    serving.join();
    first.reset();
    HordeServer again(store, accounts);
    EXPECT_EQ(again.bind("127.0.0.1", port), port) << "the port is free again once its server has gone";
}
