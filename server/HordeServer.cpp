#include "server/HordeServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <charconv>
#include <thread>
#include <ctime>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include "server/FormCodec.h"
#include "server/LeaderboardPage.h"
#include "server/ServerLog.h"

namespace server {

namespace {

// Bounds the rows of one JSON leaderboard request, so a huge limit cannot make the server read and
// send a whole board.
constexpr int kMaxLimit = 100;

// Takes the text only when the whole of it is a number of at least 1: "25" gives 25 and "500"
// gives 100, while "", "0", "-3", "10x" and a number too large for int give the fallback.
// from_chars reports errors by value, so bad input needs no exception path.
int parseLimit(const std::string& text, int fallback) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1) return fallback;
    return std::min(value, kMaxLimit);
}

// The limit counts bytes, not characters. A NUL is refused because PostgresStore sends text
// parameters as C strings, which would end at it.
bool identifier(const std::string& id) {
    return !id.empty() && id.size() <= 128 && id.find('\0') == std::string::npos;
}

// Wall-clock seconds, because these times are stored and must keep their meaning after a restart,
// which a steady clock's would not.
std::int64_t unixNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

/// Characters of the URL-safe base64 of `bytes` without padding.
std::size_t base64Length(std::size_t bytes) { return sodium_base64_ENCODED_LEN(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING) - 1; }

/// `text` as URL-safe base64 without padding, decoded; none when it is not that.
std::optional<std::string> fromBase64(const std::string& text) {
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &length, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(length);
    return out;
}

nlohmann::ordered_json refusal(const char* error, const std::string& message) {
    return {{"ok", false}, {"error", error}, {"message", message}};
}

}  // namespace

struct HordeServer::Impl {
    ServerStore& store;
    AccountService& accounts;
    Settings settings;
    httplib::Server http;
    // A stop may come before the serving thread has begun to listen; the library would then miss it.
    std::atomic<bool> runStarted{false}, runEnded{false}, stopAsked{false};
    int listening = -1;   ///< The bound socket, once bound.

    std::unique_ptr<VerificationPool> pool;

    Impl(ServerStore& s, AccountService& a, Settings st) : store(s), accounts(a), settings(std::move(st)) {}

    std::size_t scoreBodyLimit() const { return base64Length(settings.maxReplayBytes) + settings.maxBodyBytes; }

    void json(httplib::Response& res, int status, const nlohmann::ordered_json& body) {
        res.status = status;
        res.set_content(body.dump(), "application/json");
    }

    void score(const httplib::Request& req, httplib::Response& res) {
        // The game sends a score as multipart/form-data with the replay's bytes as a part; a url-encoded
        // form (which the HTTP library takes only up to 8 KiB) carries the replay as base64.
        const bool multipart = req.is_multipart_form_data();
        std::vector<std::pair<std::string, std::string>> parts;
        if (multipart)
            for (const auto& [name, part] : req.files) parts.emplace_back(name, part.content);
        const Form form = multipart ? Form::of(std::move(parts)) : Form::parse(req.body);
        std::string user;
        if (!authorised(req, res, form, user)) return;
        const std::string board = form.get("leaderboard").value_or("");
        const std::string text = form.get("score").value_or("");
        std::int64_t score = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), score);
        if (!identifier(board)) return badRequest(res, "leaderboard");
        if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return badRequest(res, "score");
        auto refuse = [&](int status, const char* error, const std::string& message, nlohmann::ordered_json extra = {}) {
            nlohmann::ordered_json body = refusal(error, message);
            if (extra.is_object()) body.update(extra);
            json(res, status, body);
            logEvent("warn", "score-refused", {{"user", user}, {"board", board}, {"score", text},
                                               {"status", std::to_string(status)}, {"reason", message}});
        };
        if (!pool) {
            res.set_header("Retry-After", std::to_string(settings.busyRetryAfter.count()));
            return refuse(503, "no verifier", "this server has no content to verify replays with, so it takes no scores");
        }
        const std::optional<std::string> sent = form.get("replay");
        if (!sent || sent->empty()) return refuse(400, "replay", "a score needs the replay of its run");
        if (sent->size() > (multipart ? settings.maxReplayBytes : base64Length(settings.maxReplayBytes)))
            return refuse(413, "replay too large", "replays are limited to " + std::to_string(settings.maxReplayBytes) + " bytes",
                          {{"limit", settings.maxReplayBytes}});
        const std::optional<std::string> replay = multipart ? sent : fromBase64(*sent);
        if (!replay) return refuse(400, "replay", "the replay is not URL-safe base64 without padding");
        // The replay's own header says best what it was recorded with; the client's word serves otherwise.
        std::string content = form.get("content").value_or("");
        if (const auto& read = pool->verifier().contentOf) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(replay->data());
            const std::optional<std::string> carried = read(std::span<const std::uint8_t>(bytes, replay->size()));
            if (!carried) return refuse(400, "replay", "the replay is malformed: its header cannot be read");
            content = *carried;
        }
        const std::string& ours = pool->verifier().contentHash;
        if (content.size() > 128) content = content.substr(0, 128) + "...";   // said back and logged: kept short
        if (content != ours)
            return refuse(409, "content",
                          content.empty() ? "the replay's content hash is missing; this server runs content " + ours
                                          : "the replay was recorded with content " + content +
                                                ", but this server verifies runs of content " + ours +
                                                "; scores are taken from the game of the server's version only",
                          {{"expected", ours}, {"content", content}});
        // Nothing to verify when the player's verified best is as good already.
        if (const auto best = store.rankOf(board, user); best && best->score >= score) {
            json(res, 200, {{"ok", true}, {"status", "not better"}, {"best", best->score}});
            logEvent("info", "score", {{"user", user}, {"board", board}, {"score", text}, {"status", "not better"}});
            return;
        }
        // A post repeated (a client that did not hear the first reply) is not verified twice.
        if (const auto waiting = store.pendingBest(board, user); waiting && *waiting >= score) {
            json(res, 202, {{"ok", true}, {"status", "pending"}, {"waiting", *waiting}});
            logEvent("info", "score", {{"user", user}, {"board", board}, {"score", text}, {"status", "already pending"}});
            return;
        }
        std::int64_t id = 0;
        const auto offered = pool->offer([&] { return id = store.addPendingScore(user, board, score, *replay, unixNow()); });
        switch (offered) {
            case VerificationPool::Offer::Busy:
                res.set_header("Retry-After", std::to_string(settings.busyRetryAfter.count()));
                return refuse(503, "busy", "the server is verifying too many runs; try again later");
            case VerificationPool::Offer::NotKept:
                return refuse(401, "not authorised", "no such account");
            case VerificationPool::Offer::Queued: break;
        }
        json(res, 202, {{"ok", true}, {"status", "pending"}, {"id", id}});
        logEvent("info", "score", {{"user", user}, {"board", board}, {"score", text}, {"status", "pending"},
                                   {"id", std::to_string(id)}, {"replay", std::to_string(replay->size())}});
    }

    // The address handed to the account service and written to the log. It is the socket's peer
    // unless the header is trusted and its last entry is not blank.
    std::string clientAddress(const httplib::Request& req) const {
        if (settings.trustForwardedFor) {
            const std::string forwarded = req.get_header_value("X-Forwarded-For");
            if (!forwarded.empty()) {
                // The proxy appends the address it saw last; earlier entries are the client's own claims.
                const auto comma = forwarded.rfind(',');
                // From "a, b" this takes " b", and the search below skips the space to give "b". A
                // trailing comma leaves nothing to find, and the peer's address is used.
                std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
                const auto first = last.find_first_not_of(' ');
                return first == std::string::npos ? req.remote_addr : last.substr(first);
            }
        }
        return req.remote_addr;
    }

    using AccountCall = AccountService::Reply (AccountService::*)(const AccountService::Request&);

    // Registers one POST route whose handler calls the given member of the account service. The
    // handler keeps path as a bare pointer, so it must outlive the server, as the string literals
    // in routes do.
    void account(const char* path, AccountCall call, bool sendsData) {
        http.Post(path, [this, call, sendsData, path](const httplib::Request& req, httplib::Response& res) {
            const Form form = Form::parse(req.body);
            // An absent field becomes an empty text, so the account service sees missing and empty
            // credentials alike.
            const std::string id = form.get("databaseId").value_or("");
            const std::string pass = form.get("databasePass").value_or("");
            const std::string user = form.get("playerUser").value_or("");
            const std::string password = form.get("playerPass").value_or("");
            const std::optional<std::string> data = sendsData ? form.get("playerData") : std::nullopt;
            const std::string address = clientAddress(req);
            // The data goes in as a pointer into the local optional, which must therefore live
            // until the call returns. Null means that the route takes no data or the field was
            // absent; "playerData=" gives a pointer to an empty text instead.
            AccountService::Request r{id, pass, user, password, data ? &*data : nullptr, address};
            const AccountService::Reply reply = (accounts.*call)(r);
            res.status = reply.status;
            res.set_content(percentEncode(reply.text), "text/plain; charset=utf-8");
            // The reply of a data load is the data text itself: log only what kind of reply it was.
            const bool protocolWord = reply.text == "Success" || reply.text == "UserError" ||
                                      reply.text == "PassError" || reply.text == "Error";
            logEvent("info", "account", {{"path", path}, {"user", user}, {"addr", address},
                                         {"status", std::to_string(reply.status)},
                                         {"reply", protocolWord ? reply.text : "data"}});
        });
    }

    // The achievements and scores of an account are written only with its password, as the protocol's
    // calls are; a refusal says why in JSON.
    bool authorised(const httplib::Request& req, httplib::Response& res, const Form& form, std::string& user) {
        const std::string id = form.get("databaseId").value_or("");
        const std::string pass = form.get("databasePass").value_or("");
        // Handed back to the caller through the reference, and set before the check because the
        // log line of a refusal needs it too.
        user = form.get("playerUser").value_or("");
        const std::string password = form.get("playerPass").value_or("");
        const std::string address = clientAddress(req);
        AccountService::Request r{id, pass, user, password, nullptr, address};
        // The cases set only the status; the code after the switch writes the same body for each
        // refusal, so an unknown account and a wrong password get identical answers. On false the
        // response is complete and the caller must return without touching it.
        switch (accounts.authenticate(r)) {
            case AccountService::Auth::Ok: return true;
            case AccountService::Auth::Locked: res.status = 429; break;
            case AccountService::Auth::Refused: res.status = 403; break;
            case AccountService::Auth::NoAccount:
            case AccountService::Auth::WrongPassword: res.status = 401; break;
        }
        res.set_content(R"({"ok":false,"error":"not authorised"})", "application/json");
        logEvent("warn", "refused", {{"path", req.path}, {"user", user}, {"addr", address},
                                     {"status", std::to_string(res.status)}});
        return false;
    }

    static void badRequest(httplib::Response& res, const char* why) {
        res.status = 400;
        res.set_content(nlohmann::ordered_json{{"ok", false}, {"error", why}}.dump(), "application/json");
    }

    void routes() {
        account("/RegisterUser", &AccountService::registerUser, true);
        account("/LoginUser", &AccountService::loginUser, false);
        account("/GetUserData", &AccountService::getUserData, false);
        account("/SetUserData", &AccountService::setUserData, true);

        http.Post("/api/unlock", [this](const httplib::Request& req, httplib::Response& res) {
            const Form form = Form::parse(req.body);
            std::string user;
            if (!authorised(req, res, form, user)) return;
            const std::string achievement = form.get("achievement").value_or("");
            if (!identifier(achievement)) return badRequest(res, "achievement");
            store.unlock(user, achievement, unixNow());
            res.set_content(R"({"ok":true})", "application/json");
            logEvent("info", "unlock", {{"user", user}, {"achievement", achievement}});
        });
        http.Post("/api/score", [this](const httplib::Request& req, httplib::Response& res) { score(req, res); });
        http.Get("/api/achievements", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string player = req.get_param_value("player");
            if (player.empty()) return badRequest(res, "player");
            nlohmann::json list = nlohmann::json::array();
            for (const auto& a : store.achievements(player)) list.push_back({{"id", a.id}, {"unlockedAt", a.unlockedAt}});
            res.set_content(nlohmann::json{{"player", player}, {"achievements", list}}.dump(), "application/json");
        });
        http.Get("/api/leaderboard", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string board = req.has_param("board") ? req.get_param_value("board") : settings.leaderboard;
            const int limit = parseLimit(req.get_param_value("limit"), 10);
            nlohmann::json top = nlohmann::json::array();
            for (const auto& s : store.topScores(board, limit))
                top.push_back({{"rank", s.rank}, {"player", s.player}, {"score", s.score}});
            nlohmann::json body{{"leaderboard", board}, {"top", top}};
            const std::string player = req.get_param_value("player");
            if (!player.empty()) {
                const auto mine = store.rankOf(board, player);
                body["player"] = mine ? nlohmann::json{{"player", player}, {"rank", mine->rank}, {"score", mine->score}}
                                      : nlohmann::json{{"player", player}, {"rank", nullptr}};
                // A better score of theirs that waits for its replay's verdict, so the game can say so.
                if (const auto waiting = store.pendingBest(board, player); waiting && (!mine || *waiting > mine->score))
                    body["player"]["verifying"] = *waiting;
            }
            res.set_content(body.dump(), "application/json");
        });
        http.Get("/", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(leaderboardPage(store, settings.leaderboard, 20), "text/html; charset=utf-8");
        });
        http.Get("/health", [this](const httplib::Request&, httplib::Response& res) {
            store.totals();  // throws, and so answers 500, when the store does not answer
            res.set_content("ok", "text/plain");
        });
        http.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "unknown";
            try {
                std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            logEvent("error", "failure", {{"path", req.path}, {"what", what}});
            res.status = 500;
            res.set_content(percentEncode("Error"), "text/plain");
        });
        // A score's body may carry a replay; every other body keeps the small limit.
        http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            const std::size_t limit = req.path == "/api/score" ? scoreBodyLimit() : settings.maxBodyBytes;
            if (req.get_header_value<std::uint64_t>("Content-Length") <= limit) return httplib::Server::HandlerResponse::Unhandled;
            res.status = 413;
            return httplib::Server::HandlerResponse::Handled;
        });
        http.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
            // Called for a handler's own refusals too: only a reply without a body is written here.
            if (res.status == 413 && req.path == "/api/score" && res.body.empty()) {
                auto body = refusal("replay too large", "replays are limited to " + std::to_string(settings.maxReplayBytes) + " bytes");
                body["limit"] = settings.maxReplayBytes;
                res.set_content(body.dump(), "application/json");
            }
            if (res.body.empty()) res.set_content("Error", "text/plain");
            if (res.status >= 400 && res.status != 404)
                logEvent("warn", "http", {{"path", req.path}, {"status", std::to_string(res.status)}});
        });
    }
};

// A separate overload instead of a default argument, because the member initialisers of a nested
// struct cannot be used in one while the enclosing class is incomplete.
HordeServer::HordeServer(ServerStore& store, AccountService& accounts)
    : HordeServer(store, accounts, Settings{}) {}

HordeServer::HordeServer(ServerStore& store, AccountService& accounts, ReplayVerifier verifier, Settings settings)
    : HordeServer(store, accounts, std::move(settings)) {
    VerificationPool::Settings pool = impl_->settings.verification;
    pool.maxReplayBytes = impl_->settings.maxReplayBytes;
    impl_->pool = std::make_unique<VerificationPool>(store, std::move(verifier), pool);
}

HordeServer::HordeServer(ServerStore& store, AccountService& accounts, Settings settings)
    : impl_(std::make_unique<Impl>(store, accounts, std::move(settings))) {
    impl_->http.set_tcp_nodelay(true);
    impl_->http.set_payload_max_length(std::max(impl_->settings.maxBodyBytes, impl_->scoreBodyLimit()));
    impl_->http.set_read_timeout(impl_->settings.readTimeout);
    // A kept-alive connection holds a worker while it waits for its next request: enough workers for many
    // players at once, and connections that let go of them soon.
    impl_->http.new_task_queue = [] { return new httplib::ThreadPool(64); };
    impl_->http.set_keep_alive_max_count(1000);
    impl_->http.set_keep_alive_timeout(2);
    // The library binds with SO_REUSEPORT, which lets a second server take the same port unnoticed; only
    // SO_REUSEADDR here (a restart binds at once over the old connections), and the socket kept so that its
    // queue of waiting connections can be made long enough (see bind).
    impl_->http.set_socket_options([impl = impl_.get()](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        impl->listening = sock;
    });
    impl_->routes();
}

// A thread inside run still writes runEnded after listening ends, so it must be joined before the
// server is destroyed.
HordeServer::~HordeServer() {
    // Sets stopAsked even when nothing runs, which sends the run call below down its stopped path.
    stop();
    if (!impl_->runStarted) run();   // bound but never served: run's stopped path closes the socket
}

int HordeServer::bind(const std::string& host, int port) {
    const int bound = port == 0 ? impl_->http.bind_to_any_port(host) : impl_->http.bind_to_port(host, port) ? port : -1;
    // The library listens with a queue of 5 connections not yet accepted. When more players connect at
    // once than the accepting thread takes in, the kernel drops the handshakes past the queue: those
    // clients' first requests went unanswered (a read failing after a second of retried handshakes), the
    // answers the load test lost on a busy machine. Listening again on a listening socket only changes the
    // length of that queue: to the system's largest.
    if (bound > 0 && impl_->listening >= 0 && ::listen(impl_->listening, SOMAXCONN) != 0) return -1;
    return bound;
}

// Serves once per object: the flags are not cleared, so a run after a stop returns at once.
bool HordeServer::run() {
    // Set before stopAsked is read, while stop sets stopAsked before it reads runStarted.
    // Whichever way the two threads interleave, at least one sees the other's flag, so a stop
    // cannot be lost. Swapping either pair would break this.
    impl_->runStarted = true;
    if (impl_->stopAsked) {
        // The library closes its socket only when it stops a running server. Without this the bound
        // socket would go on taking connections that nobody answers: listen, and stop at once.
        std::atomic<bool> listenReturned{false};
        // A second thread is needed because listen_after_bind blocks this one. The flag ends the
        // spin when listening fails and is_running does not become true.
        std::thread closer([this, &listenReturned] {
            while (!listenReturned && !impl_->http.is_running()) std::this_thread::yield();
            impl_->http.stop();
        });
        impl_->http.listen_after_bind();
        // Must come before the join, or a failed listen would leave the closer spinning and this
        // thread waiting for it.
        listenReturned = true;
        closer.join();
        impl_->runEnded = true;
        return true;
    }
    const bool served = impl_->http.listen_after_bind();
    // Releases a stop that is still spinning because listening failed or ended before it looked.
    impl_->runEnded = true;
    return served;
}

VerificationPool* HordeServer::verification() { return impl_->pool.get(); }

// Before run has started, the flag alone is enough, as run checks it. Afterwards this waits until
// the library really listens or run is over, since http.stop has no effect on a server that is not
// yet running.
void HordeServer::stop() {
    impl_->stopAsked = true;
    if (!impl_->runStarted) return;
    while (!impl_->runEnded && !impl_->http.is_running()) std::this_thread::yield();
    impl_->http.stop();
}

}  // namespace server
