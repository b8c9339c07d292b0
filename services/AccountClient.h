#pragma once
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace services {

// The game's client of the account service: four form posts (RegisterUser, LoginUser, GetUserData,
// SetUserData), each answered with the service's reply text, percent-decoded. Requests run one after
// another on the client's own HttpWorker thread, so no frame waits; each call returns at once with a
// future that a routine polls frame by frame.
//
// A failed request answers "Error": a database identifier-password text that is missing, empty, "0" or
// not of the form ID-PASS (answered at once, nothing sent), an address the client will not use (plain
// HTTP to anything but a loopback address), a refused connection, a timeout, or a status other than 2xx.
// The destructor fails what is still queued and ends the request in flight.
class AccountClient {
public:
    struct Settings {
        std::string serviceUrl;      ///< Base address of the service, e.g. http://127.0.0.1:8080
        std::string databaseIdPass;  ///< The game's identifier and password at the service, as ID-PASS.
        std::chrono::milliseconds connectTimeout{5000};   ///< Most time to connect [> 0].
        std::chrono::milliseconds requestTimeout{15000};  ///< Most time for a whole request [> 0].
    };

    explicit AccountClient(Settings settings);
    ~AccountClient();
    AccountClient(const AccountClient&) = delete;
    AccountClient& operator=(const AccountClient&) = delete;

    std::future<std::string> registerUser(std::string_view name, std::string_view password, std::string_view data);
    std::future<std::string> loginUser(std::string_view name, std::string_view password);
    std::future<std::string> getUserData(std::string_view name, std::string_view password);
    std::future<std::string> setUserData(std::string_view name, std::string_view password, std::string_view data);

    /// The identifier and password of an ID-PASS text: exactly two non-empty parts around one "-".
    static std::optional<std::pair<std::string, std::string>> splitIdPass(std::string_view text);
    /// Whether the client may send to `url`: HTTPS anywhere, plain HTTP only to a loopback address.
    static bool addressAllowed(std::string_view url);

private:
    std::future<std::string> post(std::string_view endpoint, std::string_view name, std::string_view password,
                                  const std::string_view* data);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace services
