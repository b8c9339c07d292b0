/*
 * Adapts the network client and the protected credential store to the interfaces the account
 * screen calls, and publishes them process-wide. The setup function first makes sure the
 * deployment settings are loaded, takes the service address and database credentials from them,
 * then builds one object per service and hands each `set` a borrowed pointer. The adapters hold no
 * logic of their own: arguments and replies pass through unchanged.
 */
#include "account/OnlineServices.h"

#include <memory>

#include "account/AccountService.h"
#include "account/CredentialSink.h"
#include "services/AccountClient.h"
#include "services/CredentialStore.h"
#include "services/Deployment.h"
#include "services/GameService.h"
#include "services/LeaderboardClient.h"
#include "services/OnlineGameService.h"

namespace account {

namespace {

// The account screen's four calls, answered by the network client.
class NetworkAccountService : public AccountService {
public:
    explicit NetworkAccountService(services::AccountClient::Settings settings) : client_(std::move(settings)) {}
    std::future<std::string> registerUser(const std::string& name, const std::string& password,
                                          const std::string& data) override {
        return client_.registerUser(name, password, data);
    }
    std::future<std::string> loginUser(const std::string& name, const std::string& password) override {
        return client_.loginUser(name, password);
    }
    std::future<std::string> getUserData(const std::string& name, const std::string& password) override {
        return client_.getUserData(name, password);
    }
    std::future<std::string> setUserData(const std::string& name, const std::string& password,
                                         const std::string& data) override {
        return client_.setUserData(name, password, data);
    }

private:
    // Held by value, so each service object has a client to itself; one made by
    // `makeNetworkAccountService` shares none with the one `installOnlineServices` keeps.
    services::AccountClient client_;
};

// The remembered password, into the protected storage.
class ProtectedCredentialSink : public CredentialSink {
public:
    void setPassword(std::string_view name, std::string_view value) override {
        services::CredentialStore::get().setPassword(name, value);
    }
};

}  // namespace

std::unique_ptr<AccountService> makeNetworkAccountService(services::AccountClient::Settings settings) {
    return std::make_unique<NetworkAccountService>(std::move(settings));
}

bool installOnlineServices(const std::filesystem::path& settingsFile, std::string& error,
                           std::function<std::vector<std::uint8_t>()> recording, std::string contentHash) {
    // Settings already loaded are reused, and `settingsFile` is then ignored. A failed load
    // returns before any `set` below, so whichever services were in place stay.
    if (!services::Deployment::loaded() && !services::Deployment::load(settingsFile, error)) return false;
    const services::DeploymentSettings& d = services::Deployment::get();
    services::AccountClient::Settings settings;
    settings.serviceUrl = d.accountServiceUrl;
    settings.databaseIdPass = d.databaseIdPass;
    // The services live as long as the process: the account screen and the game service outlive every
    // scene, and their worker threads end when the program does.
    static std::unique_ptr<NetworkAccountService> accounts;
    static ProtectedCredentialSink credentials;
    static std::unique_ptr<services::OnlineGameService> game;
    static std::unique_ptr<services::LeaderboardClient> boards;
    // `settings` is copied here and for the two clients below, since all three need it; moving it
    // here could leave the later ones without an address.
    accounts = std::make_unique<NetworkAccountService>(settings);
    AccountService::set(accounts.get());
    CredentialSink::set(&credentials);
    game = std::make_unique<services::OnlineGameService>(settings);
    // Done before `set`, so the game service already has its replay source once it can be reached
    // through `GameService`. Both arguments are moved from and must not be used afterwards.
    game->setReplaySource(std::move(recording), std::move(contentHash));
    services::GameService::set(game.get());
    boards = std::make_unique<services::LeaderboardClient>(settings);
    services::LeaderboardClient::set(boards.get());
    return true;
}

}  // namespace account
