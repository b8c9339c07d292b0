#pragma once
// Connects the game to the outside services the deployment settings name: the account screen's service
// becomes the network client of services::AccountClient, its remembered password goes to the protected
// credential storage, and the achievements and leaderboard go to horde-server through the online game
// service. The programs call it once at start; tests keep the offline services or doubles.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <memory>

#include "account/AccountService.h"
#include "services/AccountClient.h"

namespace account {

/// The account screen's service answered over the network by a client with `settings`.
std::unique_ptr<AccountService> makeNetworkAccountService(services::AccountClient::Settings settings);

/// Reads the deployment settings from `settingsFile` (unless read already), then installs the
/// network account service, the protected credential sink and the online game service. False with the
/// reason when the settings cannot be read; the offline services then stay. `recording` gives the replay
/// of the run being played and `contentHash` the hash of the content it runs, sent with every score (the
/// server ranks a score only when its replay gives it); without them scores stay on this machine.
bool installOnlineServices(const std::filesystem::path& settingsFile, std::string& error,
                           std::function<std::vector<std::uint8_t>()> recording = {}, std::string contentHash = {});

}  // namespace account
