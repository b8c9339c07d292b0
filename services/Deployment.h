#pragma once
#include <filesystem>
#include <string>

namespace services {

// The settings of one installation of the game: the addresses and identifiers of the outside services it
// talks to, from one JSON file installed with the content (content/deployment.json). The repository's
// file holds development defaults good only for a local server; an installation replaces the file. Every
// key is required and nothing else may stand in the file, so a mistyped key is found at start, not when
// a player first presses the button that needs it.
struct DeploymentSettings {
    std::string merchUrl;            ///< Web address of the merchandise page [http or https].
    std::string storeUrl;            ///< Web address of the game's store page [http or https].
    std::string accountServiceUrl;   ///< Base address of the account service (horde-server).
    std::string databaseIdPass;      ///< The "id-pass" text the account service asks for; never logged.

    /// Reads `file`. False with one line naming the file and, when the fault is in one, the key: a file
    /// that cannot be read, is not JSON or not an object, lacks a key, has a key that is no text or
    /// empty, or has a key it does not know.
    static bool read(const std::filesystem::path& file, DeploymentSettings& out, std::string& error);
};

// The process-wide settings, read once at start (installGameContent) and only read afterwards. Main
// thread only.
class Deployment {
public:
    Deployment() = delete;

    /// Reads `file` into the process-wide settings unless they have been read already; false with the
    /// reason (the settings then stay empty, so nothing is opened or sent anywhere).
    static bool load(const std::filesystem::path& file, std::string& error);
    /// The settings read by `load`; all empty before it or after a failed one.
    static const DeploymentSettings& get();
    /// Whether a `load` has succeeded.
    static bool loaded();
    /// Sets the process-wide settings directly. For tests.
    static void set(const DeploymentSettings& settings);
};

}  // namespace services
