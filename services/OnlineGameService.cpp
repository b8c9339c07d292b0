#include "services/OnlineGameService.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <mutex>
#include <set>
#include <vector>

#include "engine/core/Log.h"
#include "services/CredentialStore.h"
#include "services/HttpWorker.h"
#include "services/PreferenceKeys.h"
#include "services/PreferenceStore.h"

namespace services {

namespace {

constexpr const char* kCreateOutbox =
    "CREATE TABLE IF NOT EXISTS game_service_outbox ("
    "id INTEGER PRIMARY KEY, kind TEXT NOT NULL, name TEXT NOT NULL, score INTEGER NOT NULL, "
    "replay BLOB, content TEXT NOT NULL DEFAULT '')";
// An outbox from before scores carried replays gains the columns; its waiting scores go without one (the
// server refuses them, and they are dropped).
constexpr const char* kHasReplays = "SELECT replay, content FROM game_service_outbox LIMIT 0";
constexpr const char* kAddReplays =
    "BEGIN; ALTER TABLE game_service_outbox ADD COLUMN replay BLOB; "
    "ALTER TABLE game_service_outbox ADD COLUMN content TEXT NOT NULL DEFAULT ''; COMMIT";
constexpr const char* kQueue = "INSERT INTO game_service_outbox (kind, name, score, replay, content) VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr const char* kWaiting = "SELECT id, kind, name, score FROM game_service_outbox ORDER BY id LIMIT 16";
constexpr const char* kReplayOf = "SELECT replay, content FROM game_service_outbox WHERE id = ?1";
constexpr const char* kAsGood =
    "SELECT COUNT(*) FROM game_service_outbox WHERE kind = 'score' AND name = ?1 AND score >= ?2 AND replay IS NOT NULL";
constexpr const char* kBeaten = "SELECT id FROM game_service_outbox WHERE kind = 'score' AND name = ?1 AND score < ?2";
constexpr const char* kDone = "DELETE FROM game_service_outbox WHERE id = ?1";
constexpr const char* kCount = "SELECT COUNT(*) FROM game_service_outbox";

/// Calls between two looks at the remembered login, and between two retries after a failed send (about a
/// second at the menu's frame rate).
constexpr int kLookEvery = 60;
/// Calls before a busy server (its verification queue full) is asked again: about half a minute.
constexpr int kBusyWait = 30 * 60;

/// The reason in a refusal's JSON ("message", else "error"), else the body as it came.
std::string refusalReason(const std::string& body) {
    const auto j = nlohmann::json::parse(body, nullptr, false);
    if (j.is_object()) {
        for (const char* key : {"message", "error"})
            if (j.contains(key) && j[key].is_string()) return j[key].get<std::string>();
    }
    return body.substr(0, 200);
}

}  // namespace

struct OnlineGameService::Impl {
    AccountClient::Settings settings;
    std::string base;
    std::optional<std::pair<std::string, std::string>> game;   ///< The id-pass, split.

    std::string user, password;     ///< The remembered login as last read.
    bool signedIn = false;
    bool checking = false;
    int untilLook = 0;
    int untilRetry = 0;

    struct Finished {
        enum Kind { Check, Send } kind;
        std::int64_t id;
        std::string user;
        HttpWorker::Result result;
    };
    std::mutex mutex;                 ///< Guards `finished`, filled by the worker.
    std::vector<Finished> finished;
    std::set<std::int64_t> inFlight;
    bool rejected = false;            ///< The server refused this login: no second try until it changes.
    bool work = true;                 ///< The outbox may hold items not yet sent: worth a look.
    std::uint64_t outboxStore = 0;    ///< The store (its serial) whose outbox table exists.
    std::function<std::vector<std::uint8_t>()> recording;
    std::string contentHash;
    // Last, so it goes first: its thread ends, and its queued work reports, while the rest still stands.
    HttpWorker http;

    explicit Impl(AccountClient::Settings s)
        : settings(std::move(s)), game(AccountClient::splitIdPass(settings.databaseIdPass)),
          http(settings.connectTimeout, settings.requestTimeout) {
        base = settings.serviceUrl;
        while (!base.empty() && base.back() == '/') base.pop_back();
    }

    HttpWorker::Fields account() const {
        return {{"databaseId", game->first}, {"databasePass", game->second}, {"playerUser", user}, {"playerPass", password}};
    }

    void report(Finished f) {
        std::lock_guard lock(mutex);
        finished.push_back(std::move(f));
    }

    void look() {
        PreferenceStore& store = PreferenceStore::instance();
        std::string name = store.getString(keys::Username);
        if (name != user) {
            user = std::move(name);
            password = user.empty() ? std::string() : CredentialStore::get().password("PASSWORD");
            signedIn = false;
            rejected = false;
        }
        // A refused login is not tried again and again: each try would count against the account.
        if (signedIn || checking || rejected || user.empty() || !game) return;
        if (password.empty()) password = CredentialStore::get().password("PASSWORD");
        if (password.empty()) return;
        checking = true;
        HttpWorker::Fields fields = account();
        fields.emplace_back("version", "1.1.0");
        const std::string who = user;
        http.post(base + "/LoginUser", fields, [this, who](HttpWorker::Result r) { report({Finished::Check, 0, who, std::move(r)}); });
    }

    /// The outbox table in the store now open, made once per store rather than asked every frame.
    bool outbox(PreferenceStore& store) {
        if (outboxStore == store.serial()) return true;
        if (!store.execute(kCreateOutbox)) return false;
        if (!store.statement(kHasReplays).prepared() && !store.execute(kAddReplays)) {
            store.execute("ROLLBACK");
            return false;
        }
        outboxStore = store.serial();
        work = true;
        return true;
    }

    void send(PreferenceStore& store) {
        // Asked every frame: the outbox is read only when something may wait in it.
        if (!work || !signedIn || untilRetry > 0) return;
        work = false;
        SqlStatement q = store.statement(kWaiting);
        while (q.step() == SQLITE_ROW) {
            const std::int64_t id = q.integer(0);
            if (inFlight.count(id)) continue;
            const std::string kind = q.text(1);
            HttpWorker::Fields fields = account();
            std::string path;
            if (kind == "unlock") {
                path = "/api/unlock";
                fields.emplace_back("achievement", q.text(2));
            } else {
                path = "/api/score";
                fields.emplace_back("leaderboard", q.text(2));
                fields.emplace_back("score", std::to_string(q.integer(3)));
                SqlStatement replay = store.statement(kReplayOf);
                replay.bind(1, id);
                if (replay.step() == SQLITE_ROW) {
                    const std::vector<std::uint8_t> bytes = replay.bytes(0);
                    fields.emplace_back("replay", std::string(bytes.begin(), bytes.end()));
                    fields.emplace_back("content", replay.text(1));
                }
            }
            inFlight.insert(id);
            const std::string who = user;
            auto done = [this, id, who](HttpWorker::Result r) { report({Finished::Send, id, who, std::move(r)}); };
            // A replay goes as its bytes in a multipart body, a third smaller than base64 in a form.
            if (kind == "unlock") http.post(base + path, fields, std::move(done));
            else http.postParts(base + path, fields, std::move(done));
        }
    }

    void take(PreferenceStore& store) {
        std::vector<Finished> done;
        {
            std::lock_guard lock(mutex);
            done.swap(finished);
        }
        for (Finished& f : done) {
            if (f.kind == Finished::Check) {
                if (f.user != user) continue;   // the login changed meanwhile; a newer check runs
                checking = false;
                const bool accepted = f.result.delivered && f.result.status == 200 &&
                                      HttpWorker::unescape(f.result.body) == "Success";
                if (accepted != signedIn) {
                    engine::Log::get().info(accepted ? "game service: signed in as " + user
                                                     : "game service: not signed in (the server did not accept the login)");
                }
                if (accepted) work = true;
                signedIn = accepted;
                rejected = f.result.delivered && !accepted;
                continue;
            }
            inFlight.erase(f.id);
            work = true;   // sent or not, the next look at the outbox has something to do
            const long status = f.result.delivered ? f.result.status : 0;
            // 202: a score taken for verification. 400 (malformed), 409 (a replay of other content) and 413
            // (a replay over the server's limit) would be refused forever.
            if (status == 200 || status == 202 || status == 400 || status == 409 || status == 413) {
                if (status >= 400)
                    engine::Log::get().warning("game service: the server refused a queued item for good (" +
                                               refusalReason(f.result.body) + "); dropped");
                SqlStatement del = store.statement(kDone);
                del.bind(1, f.id);
                if (del.step() != SQLITE_DONE) engine::Log::get().error("game service: cannot clear a sent item: " + store.lastError());
            } else if (status == 401 || status == 403) {
                signedIn = false;
            } else if (status == 503) {
                untilRetry = kBusyWait;   // the server's verification queue is full: no hurry
            } else {
                untilRetry = kLookEvery;   // no network or a busy server: the outbox waits
            }
        }
    }

    void queue(std::string_view kind, std::string_view name, std::int64_t score,
               const std::vector<std::uint8_t>& replay = {}) {
        PreferenceStore& store = PreferenceStore::instance();
        if (!outbox(store)) {
            engine::Log::get().error("game service: cannot keep the outbox: " + store.lastError());
            return;
        }
        if (kind == "score") {
            // The server keeps each player's best: a score no better than one waiting is not worth its
            // replay, and waiting ones it beats (and that are not on their way) go.
            SqlStatement asGood = store.statement(kAsGood);
            asGood.bind(1, name);
            asGood.bind(2, score);
            if (asGood.step() == SQLITE_ROW && asGood.integer(0) > 0) return;
            std::vector<std::int64_t> beaten;
            SqlStatement lower = store.statement(kBeaten);
            lower.bind(1, name);
            lower.bind(2, score);
            while (lower.step() == SQLITE_ROW)
                if (!inFlight.count(lower.integer(0))) beaten.push_back(lower.integer(0));
            for (std::int64_t id : beaten) {
                SqlStatement del = store.statement(kDone);
                del.bind(1, id);
                del.step();
            }
        }
        work = true;
        SqlStatement put = store.statement(kQueue);
        put.bind(1, kind);
        put.bind(2, name);
        put.bind(3, score);
        put.bindBytes(4, replay);
        put.bind(5, contentHash);
        if (put.step() != SQLITE_DONE) engine::Log::get().error("game service: cannot queue: " + store.lastError());
    }
};

OnlineGameService::OnlineGameService(AccountClient::Settings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {
    if (!impl_->game) engine::Log::get().warning("game service: the deployment's id-pass is not ID-PASS; playing offline");
}

OnlineGameService::~OnlineGameService() = default;

void OnlineGameService::UnlockAchievement(std::string_view id) {
    const bool before = isUnlocked(id);
    OfflineGameService::UnlockAchievement(id);
    // An unlock the server has had already changes nothing there; one queue entry per first unlock here,
    // and every call while nothing is queued would only repeat it.
    if (!before) impl_->queue("unlock", id, 0);
    pump();
}

void OnlineGameService::PostScore(std::string_view leaderboard, std::int64_t score) {
    OfflineGameService::PostScore(leaderboard, score);
    std::vector<std::uint8_t> replay = impl_->recording ? impl_->recording() : std::vector<std::uint8_t>();
    if (replay.empty()) {
        engine::Log::get().warning("game service: a score without the replay of its run cannot be verified; kept here only");
    } else if (replay.size() > kMaxReplayBytes) {
        engine::Log::get().warning("game service: the run's replay of " + std::to_string(replay.size()) +
                                   " bytes is over the limit of " + std::to_string(kMaxReplayBytes) + "; the score is kept here only");
    } else {
        impl_->queue("score", leaderboard, score, replay);
    }
    pump();
}

void OnlineGameService::setReplaySource(std::function<std::vector<std::uint8_t>()> recording, std::string contentHash) {
    impl_->recording = std::move(recording);
    impl_->contentHash = std::move(contentHash);
}

bool OnlineGameService::IsPlayerSignedIn() {
    pump();
    return impl_->signedIn;
}

void OnlineGameService::pump() {
    PreferenceStore& store = PreferenceStore::instance();
    if (!impl_->game) return;
    impl_->take(store);
    if (impl_->untilLook > 0) --impl_->untilLook;
    if (impl_->untilRetry > 0) --impl_->untilRetry;
    if (impl_->untilLook == 0) {
        impl_->untilLook = kLookEvery;
        impl_->look();
    }
    if (!impl_->outbox(store)) return;
    impl_->send(store);
}

int OnlineGameService::pending() {
    PreferenceStore& store = PreferenceStore::instance();
    if (!impl_->outbox(store)) return 0;
    SqlStatement q = store.statement(kCount);
    return q.step() == SQLITE_ROW ? static_cast<int>(q.integer(0)) : 0;
}

}  // namespace services
