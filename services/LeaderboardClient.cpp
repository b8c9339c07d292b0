/*
 * Asks the server for rankings and achievements by GET and hands the parsed replies back through
 * futures. Each request shares a promise with its completion callback, which parses a delivered
 * 200 reply and turns any other outcome into a default result with `ok` false. The callbacks hold
 * only that promise and call static parsers, so they touch no client state.
 */
#include "services/LeaderboardClient.h"

#include <nlohmann/json.hpp>

#include "services/HttpWorker.h"

namespace services {

namespace {

// Not owned, and the destructor does not clear it: call `set(nullptr)` before destroying the
// installed client.
LeaderboardClient* installed = nullptr;

// Accepts 3 but not 3.0, which the JSON library stores as floating point.
bool integer(const nlohmann::json& v) { return v.is_number_integer(); }

}  // namespace

struct LeaderboardClient::Impl {
    std::string base;
    HttpWorker http;

    // Request paths begin with a slash, so trailing ones are cut here: "host//" becomes "host",
    // giving "host/api/leaderboard".
    explicit Impl(const AccountClient::Settings& s) : base(s.serviceUrl), http(s.connectTimeout, s.requestTimeout) {
        while (!base.empty() && base.back() == '/') base.pop_back();
    }
};

LeaderboardClient::LeaderboardClient(AccountClient::Settings settings) : impl_(std::make_unique<Impl>(settings)) {}

LeaderboardClient::~LeaderboardClient() = default;

std::future<LeaderboardClient::TopScores> LeaderboardClient::topScores(std::string_view board, int limit, std::string_view player) {
    // Shared because `std::function` needs a copyable callable and a promise can only be moved.
    auto promise = std::make_shared<std::promise<TopScores>>();
    auto future = promise->get_future();
    HttpWorker::Fields query{{"board", std::string(board)}, {"limit", std::to_string(limit)}};
    if (!player.empty()) query.emplace_back("player", std::string(player));
    impl_->http.get(impl_->base + "/api/leaderboard", query, [promise](HttpWorker::Result r) {
        promise->set_value(r.delivered && r.status == 200 ? parseTopScores(r.body) : TopScores{});
    });
    return future;
}

std::future<LeaderboardClient::Achievements> LeaderboardClient::achievements(std::string_view player) {
    auto promise = std::make_shared<std::promise<Achievements>>();
    auto future = promise->get_future();
    impl_->http.get(impl_->base + "/api/achievements", {{"player", std::string(player)}}, [promise](HttpWorker::Result r) {
        promise->set_value(r.delivered && r.status == 200 ? parseAchievements(r.body) : Achievements{});
    });
    return future;
}

LeaderboardClient::TopScores LeaderboardClient::parseTopScores(std::string_view json) {
    // With exceptions off, malformed text gives a discarded value, which fails the `is_object`
    // test below.
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (!doc.is_object() || !doc.contains("top") || !doc["top"].is_array()) return {};
    auto row = [](const nlohmann::json& v) -> std::optional<ScoreRow> {
        if (!v.is_object() || !v.contains("player") || !v["player"].is_string()) return std::nullopt;
        if (!v.contains("rank") || !integer(v["rank"]) || !v.contains("score") || !integer(v["score"])) return std::nullopt;
        return ScoreRow{v["rank"].get<std::int64_t>(), v["player"].get<std::string>(), v["score"].get<std::int64_t>()};
    };
    TopScores out;
    for (const nlohmann::json& v : doc["top"]) {
        auto r = row(v);
        // One bad row rejects the whole reply, so a caller never sees a ranking with gaps.
        if (!r) return {};
        out.top.push_back(std::move(*r));
    }
    // A player without a score comes back with a null rank: no row of theirs.
    if (doc.contains("player")) {
        // Unlike in the list, a row that does not parse here only leaves `mine` empty.
        out.mine = row(doc["player"]);
        const nlohmann::json& p = doc["player"];
        // Read apart from the row: a null rank with "verifying" 900 gives no `mine` but
        // `verifying` 900.
        if (p.is_object() && p.contains("verifying") && integer(p["verifying"])) out.verifying = p["verifying"].get<std::int64_t>();
    }
    out.ok = true;
    return out;
}

LeaderboardClient::Achievements LeaderboardClient::parseAchievements(std::string_view json) {
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (!doc.is_object() || !doc.contains("achievements") || !doc["achievements"].is_array()) return {};
    Achievements out;
    for (const nlohmann::json& v : doc["achievements"]) {
        if (!v.is_object() || !v.contains("id") || !v["id"].is_string()) return {};
        out.unlocked.push_back(v["id"].get<std::string>());
    }
    out.ok = true;
    return out;
}

LeaderboardClient* LeaderboardClient::get() { return installed; }

void LeaderboardClient::set(LeaderboardClient* client) { installed = client; }

}  // namespace services
