/*
 * Turns account calls into form posts and each outcome into a future holding a string. The public
 * calls differ only in the endpoint and in whether they send a data text; post does the rest,
 * checking the ID-PASS text and the address before it queues the request with a callback that
 * fulfils the promise. These failures arrive as a reply text rather than an exception, so callers
 * compare the string.
 */
#include "services/AccountClient.h"

#include "engine/core/Log.h"
#include "services/HttpWorker.h"

namespace services {

namespace {
constexpr const char* kFailed = "Error";
constexpr const char* kVersion = "1.1.0";
}  // namespace

struct AccountClient::Impl {
    Settings settings;
    HttpWorker http;
    // Members are initialised in order of declaration, so settings must stay above http: its
    // timeouts are read from the member after s has been moved from.
    explicit Impl(Settings s) : settings(std::move(s)), http(settings.connectTimeout, settings.requestTimeout) {}
};

AccountClient::AccountClient(Settings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {}
AccountClient::~AccountClient() = default;

std::optional<std::pair<std::string, std::string>> AccountClient::splitIdPass(std::string_view text) {
    const auto dash = text.find('-');
    // "7-abc" splits into "7" and "abc"; "7-a-b" is refused, so neither part may contain a dash.
    if (dash == std::string_view::npos || text.find('-', dash + 1) != std::string_view::npos) return std::nullopt;
    std::string id(text.substr(0, dash)), pass(text.substr(dash + 1));
    if (id.empty() || pass.empty()) return std::nullopt;
    return std::pair{std::move(id), std::move(pass)};
}

bool AccountClient::addressAllowed(std::string_view url) { return HttpWorker::addressAllowed(url); }

std::future<std::string> AccountClient::post(std::string_view endpoint, std::string_view name,
                                             std::string_view password, const std::string_view* data) {
    // Shared because a promise cannot be copied and must outlive this call; the callback's copy
    // keeps it alive until the reply is set.
    auto reply = std::make_shared<std::promise<std::string>>();
    auto future = reply->get_future();
    const auto idPass = splitIdPass(impl_->settings.databaseIdPass);
    // Trailing slashes are dropped so that a base ending in "/" does not give "//LoginUser".
    std::string base = impl_->settings.serviceUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    const std::string url = base + "/" + std::string(endpoint);
    if (!idPass) {
        reply->set_value(kFailed);
        return future;
    }
    if (!addressAllowed(url)) {
        engine::Log::get().warning("account service: refusing to send to " + url + " (plain HTTP only to loopback)");
        reply->set_value(kFailed);
        return future;
    }
    HttpWorker::Fields fields{{"databaseId", idPass->first},
                              {"databasePass", idPass->second},
                              {"playerUser", std::string(name)},
                              {"playerPass", std::string(password)}};
    // A null pointer leaves the field out, while a pointer to an empty text still sends playerData
    // with an empty value.
    if (data) fields.emplace_back("playerData", std::string(*data));
    fields.emplace_back("version", kVersion);
    impl_->http.post(url, fields, [reply](HttpWorker::Result r) {
        // A promise takes one value only, so this callback must run no more than once per request.
        const bool ok = r.delivered && r.status >= 200 && r.status < 300;
        reply->set_value(ok ? HttpWorker::unescape(r.body) : std::string(kFailed));
    });
    return future;
}

std::future<std::string> AccountClient::registerUser(std::string_view name, std::string_view password,
                                                     std::string_view data) {
    return post("RegisterUser", name, password, &data);
}
std::future<std::string> AccountClient::loginUser(std::string_view name, std::string_view password) {
    return post("LoginUser", name, password, nullptr);
}
std::future<std::string> AccountClient::getUserData(std::string_view name, std::string_view password) {
    return post("GetUserData", name, password, nullptr);
}
std::future<std::string> AccountClient::setUserData(std::string_view name, std::string_view password,
                                                    std::string_view data) {
    return post("SetUserData", name, password, &data);
}

}  // namespace services
