// Verified scores end to end: the autopilot's run recorded by the real horde-sim, posted to the real
// horde-server, which re-simulates it with the game's engine and content. The true score is shown; the true
// replay with a higher number, a truncated replay, random bytes and a replay of other content are not, and
// the server goes on serving.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "replay/ReplayFormat.h"
#include "server/SqliteStore.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that can't be opened gives an empty string, not an error, so the caller has to check
    // for empty.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The same run claimed to be of other content: its header's hash changed, its frames as they were.
std::string ofOtherContent(const std::string& bytes) {
    const std::span<const std::uint8_t> in(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    replay::ParsedReplay parsed;
    std::string error;
    // Bytes that don't parse come back as an empty string, with the reason in error dropped.
    if (!replay::parseReplay(in, parsed, error)) return {};
    // encodeReplay takes a FrameWriter, so the frames are decoded and written again one by one
    // instead of being copied as bytes.
    replay::FrameReader reader(parsed.frameBytes, parsed.frames);
    replay::FrameWriter writer;
    engine::InputFrame frame;
    while (reader.next(frame, error)) writer.write(frame);
    // The same 64 characters are looked for later in the server's refusal, which must name the
    // hash it was sent.
    parsed.header.contentHash = std::string(64, 'f');
    const std::vector<std::uint8_t> out = replay::encodeReplay(parsed.header, writer);
    return {out.begin(), out.end()};
}

struct Posted {
    // Stays 0 when no reply came at all, so a lost connection fails the status checks below.
    int status = 0;
    nlohmann::json body;
};

}  // namespace

TEST(VerifiedScores, TheTrueScoreOfARecordedRunIsShownAndForgedOrBrokenReplaysAreNot) {
    testsupport::TempFolder dir("verified-scores");
    const fs::path run = dir / "run.hrpl";
    fs::create_directories(dir / "home");
    const std::string command = "XDG_DATA_HOME='" + (dir / "home").string() + "' '" + HORDE_SIM_BINARY +
                                "' bot --seconds 40 --seed 3 --record '" + run.string() + "' 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    // Each line read replaces the one before, so after the loop this holds only the last line
    // printed, the one parsed as the run's result.
    std::string out;
    char buffer[65536];
    while (fgets(buffer, sizeof buffer, p)) out = buffer;
    // pclose waits for the program to end, so the recording is read only after its writer has
    // exited.
    ASSERT_EQ(WEXITSTATUS(pclose(p)), 0) << out;
    // With exceptions off, text that isn't JSON becomes a discarded value; contains is then false
    // and the next check fails with the text shown.
    const auto result = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(result.contains("score")) << out;
    const std::int64_t score = result["score"].get<std::int64_t>();
    const std::string replay = readFile(run);
    ASSERT_FALSE(replay.empty());

    // Port 0 lets the system pick a free port, which is read back through port().
    testsupport::ServerProcess server({"--listen", "127.0.0.1:0", "--data", (dir / "server").string(), "--database-id",
                                       "game", "--database-pass", "pw", "--password-hash", "minimum"});
    ASSERT_GT(server.port(), 0);
    httplib::Client client("127.0.0.1", server.port());
    client.set_tcp_nodelay(true);
    // The claimed score travels as a field of its own beside the replay, so the two can be made to
    // disagree.
    auto post = [&](const std::string& user, std::int64_t claimed, const std::string& bytes) {
        const httplib::MultipartFormDataItems items{
            {"databaseId", "game", "", ""},         {"databasePass", "pw", "", ""},
            {"playerUser", user, "", ""},            {"playerPass", "secret", "", ""},
            {"leaderboard", "WorldLeaderBoard", "", ""}, {"score", std::to_string(claimed), "", ""},
            {"replay", bytes, "run.hrpl", "application/octet-stream"}};
        auto r = client.Post("/api/score", items);
        return r ? Posted{r->status, nlohmann::json::parse(r->body, nullptr, false)} : Posted{};
    };
    // One account per case, so that a name on the leaderboard tells which post was accepted.
    for (const char* user : {"anna", "bob", "cat", "dan", "eve"}) {
        auto r = client.Post("/RegisterUser", std::string("databaseId=game&databasePass=pw&playerUser=") + user +
                                                  "&playerPass=secret&playerData=1&version=1.1.0",
                             "application/x-www-form-urlencoded");
        ASSERT_TRUE(r);
        ASSERT_EQ(r->body, "Success");
    }

    const Posted truth = post("anna", score, replay);
    const Posted forged = post("bob", score + 1, replay);
    // The first half keeps the start of the file and loses the end of the run.
    const Posted truncated = post("cat", score, replay.substr(0, replay.size() / 2));
    // The fixed seed gives the same noise on every run.
    std::mt19937 random(7);
    std::string noise(replay.size(), '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const Posted garbage = post("dan", score, noise);
    const Posted other = post("eve", score, ofOtherContent(replay));

    ASSERT_EQ(truth.status, 202) << truth.body.dump();
    // A wrong claim is still accepted for checking; the verdict comes later, in the store.
    ASSERT_EQ(forged.status, 202) << forged.body.dump();
    EXPECT_EQ(garbage.status, 400) << "random bytes have no replay's header: " << garbage.body.dump();
    EXPECT_EQ(other.status, 409) << other.body.dump();
    EXPECT_EQ(other.body.value("error", ""), "content");
    EXPECT_NE(other.body.value("message", "").find(std::string(64, 'f')), std::string::npos) << other.body.dump();

    // Each decision lands in the store the server writes; wait for them as a player would, at most a minute.
    server::SqliteStore store(dir / "server" / "horde-server.sqlite3");
    // Index 0 is the true post and 1 the forged one; the truncated one becomes index 2 only if it
    // was accepted.
    std::vector<std::int64_t> decided{truth.body["id"].get<std::int64_t>(), forged.body["id"].get<std::int64_t>()};
    // A cut replay may be refused at once with 400 or accepted and rejected later; both count as
    // correct.
    if (truncated.status == 202) {
        decided.push_back(truncated.body["id"].get<std::int64_t>());
    } else {
        EXPECT_EQ(truncated.status, 400) << truncated.body.dump();
    }
    // One deadline covers all the posts together. If it passes, a state is still pending and the
    // checks below fail.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (std::int64_t id : decided)
        while (store.postState(id)->state == "pending" && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(store.postState(decided[0])->state, "verified") << store.postState(decided[0])->reason;
    EXPECT_EQ(store.postState(decided[1])->state, "rejected");
    // For a run that scored 120, the reason reads "replay gives 120, not 121".
    EXPECT_EQ(store.postState(decided[1])->reason,
              "replay gives " + std::to_string(score) + ", not " + std::to_string(score + 1));
    if (decided.size() == 3) {
        EXPECT_EQ(store.postState(decided[2])->state, "rejected") << store.postState(decided[2])->reason;
    }

    // The limit of 10 exceeds the five accounts, so a missing name was not cut off by it. Asking
    // for bob shows that a rejected post leaves him with a null rank.
    auto board = client.Get("/api/leaderboard?limit=10&player=bob");
    ASSERT_TRUE(board);
    EXPECT_EQ(board->body, R"({"leaderboard":"WorldLeaderBoard","player":{"player":"bob","rank":null},"top":[{"player":"anna","rank":1,"score":)" +
                               std::to_string(score) + "}]}");
    auto page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("<td>anna</td><td class=\"n\">" + std::to_string(score) + "</td>"), std::string::npos) << page->body;
    EXPECT_EQ(page->body.find("<td>bob</td>"), std::string::npos);
    auto health = client.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->body, "ok") << "the server goes on after every bad replay";
}
