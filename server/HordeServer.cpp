#include "server/HordeServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <charconv>
#include <thread>
#include <ctime>
#include <nlohmann/json.hpp>

#include "server/FormCodec.h"
#include "server/LeaderboardPage.h"
#include "server/ServerLog.h"

namespace server {

namespace {

constexpr int kMaxLimit = 100;

int parseLimit(const std::string& text, int fallback) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 1) return fallback;
    return std::min(value, kMaxLimit);
}

bool identifier(const std::string& id) {
    return !id.empty() && id.size() <= 128 && id.find('\0') == std::string::npos;
}

std::int64_t unixNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace

struct HordeServer::Impl {
    ServerStore& store;
    AccountService& accounts;
    Settings settings;
    httplib::Server http;
    // A stop may come before the serving thread has begun to listen; the library would then miss it.
    std::atomic<bool> runStarted{false}, runEnded{false}, stopAsked{false};
    int listening = -1;   ///< The bound socket, once bound.

    Impl(ServerStore& s, AccountService& a, Settings st) : store(s), accounts(a), settings(std::move(st)) {}

    std::string clientAddress(const httplib::Request& req) const {
        if (settings.trustForwardedFor) {
            const std::string forwarded = req.get_header_value("X-Forwarded-For");
            if (!forwarded.empty()) {
                // The proxy appends the address it saw last; earlier entries are the client's own claims.
                const auto comma = forwarded.rfind(',');
                std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
                const auto first = last.find_first_not_of(' ');
                return first == std::string::npos ? req.remote_addr : last.substr(first);
            }
        }
        return req.remote_addr;
    }

    using AccountCall = AccountService::Reply (AccountService::*)(const AccountService::Request&);

    void account(const char* path, AccountCall call, bool sendsData) {
        http.Post(path, [this, call, sendsData, path](const httplib::Request& req, httplib::Response& res) {
            const Form form = Form::parse(req.body);
            const std::string id = form.get("databaseId").value_or("");
            const std::string pass = form.get("databasePass").value_or("");
            const std::string user = form.get("playerUser").value_or("");
            const std::string password = form.get("playerPass").value_or("");
            const std::optional<std::string> data = sendsData ? form.get("playerData") : std::nullopt;
            const std::string address = clientAddress(req);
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
        user = form.get("playerUser").value_or("");
        const std::string password = form.get("playerPass").value_or("");
        const std::string address = clientAddress(req);
        AccountService::Request r{id, pass, user, password, nullptr, address};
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
        res.set_content(nlohmann::json{{"ok", false}, {"error", why}}.dump(), "application/json");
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
        http.Post("/api/score", [this](const httplib::Request& req, httplib::Response& res) {
            const Form form = Form::parse(req.body);
            std::string user;
            if (!authorised(req, res, form, user)) return;
            const std::string board = form.get("leaderboard").value_or("");
            const std::string text = form.get("score").value_or("");
            std::int64_t score = 0;
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), score);
            if (!identifier(board)) return badRequest(res, "leaderboard");
            if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return badRequest(res, "score");
            store.postScore(user, board, score, unixNow());
            res.set_content(R"({"ok":true})", "application/json");
            logEvent("info", "score", {{"user", user}, {"board", board}, {"score", text}});
        });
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
        http.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
            if (res.body.empty()) res.set_content("Error", "text/plain");
            if (res.status >= 400 && res.status != 404)
                logEvent("warn", "http", {{"path", req.path}, {"status", std::to_string(res.status)}});
        });
    }
};

HordeServer::HordeServer(ServerStore& store, AccountService& accounts)
    : HordeServer(store, accounts, Settings{}) {}

HordeServer::HordeServer(ServerStore& store, AccountService& accounts, Settings settings)
    : impl_(std::make_unique<Impl>(store, accounts, std::move(settings))) {
    impl_->http.set_tcp_nodelay(true);
    impl_->http.set_payload_max_length(impl_->settings.maxBodyBytes);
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

HordeServer::~HordeServer() {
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

bool HordeServer::run() {
    impl_->runStarted = true;
    if (impl_->stopAsked) {
        // The library closes its socket only when it stops a running server. Without this the bound
        // socket would go on taking connections that nobody answers: listen, and stop at once.
        std::atomic<bool> listenReturned{false};
        std::thread closer([this, &listenReturned] {
            while (!listenReturned && !impl_->http.is_running()) std::this_thread::yield();
            impl_->http.stop();
        });
        impl_->http.listen_after_bind();
        listenReturned = true;
        closer.join();
        impl_->runEnded = true;
        return true;
    }
    const bool served = impl_->http.listen_after_bind();
    impl_->runEnded = true;
    return served;
}

void HordeServer::stop() {
    impl_->stopAsked = true;
    if (!impl_->runStarted) return;
    while (!impl_->runEnded && !impl_->http.is_running()) std::this_thread::yield();
    impl_->http.stop();
}

}  // namespace server
