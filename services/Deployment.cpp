/*
 * Checks the installation's JSON settings against one fixed table of keys and keeps the result for
 * the whole process. Reading fills a local copy that is handed over only once the whole file has
 * passed, so a refused file changes no settings. `readOnce` guards the shared copy: a successful
 * load or a direct `set` turns it on, and later loads then do nothing.
 */
#include "services/Deployment.h"

#include <array>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace services {

namespace {

struct Key {
    const char* name;
    std::string DeploymentSettings::*field;
};

// A new setting needs a row here as well as its field: without the row, a file that holds the key
// is refused as unknown.
constexpr std::array<Key, 4> kKeys = {{
    {"merchUrl", &DeploymentSettings::merchUrl},
    {"storeUrl", &DeploymentSettings::storeUrl},
    {"accountServiceUrl", &DeploymentSettings::accountServiceUrl},
    {"databaseIdPass", &DeploymentSettings::databaseIdPass},
}};

std::string keyNames() {
    std::string names;
    for (const Key& k : kKeys) names += (names.empty() ? "" : ", ") + std::string(k.name);
    return names;
}

DeploymentSettings& processWide() {
    static DeploymentSettings settings;
    return settings;
}

bool readOnce = false;

}  // namespace

bool DeploymentSettings::read(const std::filesystem::path& file, DeploymentSettings& out, std::string& error) {
    const std::string where = file.string() + ": ";
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = where + "cannot read the deployment settings (keys " + keyNames() + ")";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::parse_error& e) {
        error = where + "not JSON: " + e.what();
        return false;
    }
    if (!doc.is_object()) {
        error = where + "expected an object with the keys " + keyNames();
        return false;
    }
    // Unknown keys are looked for before missing ones, so a file with "storeURL" for "storeUrl" is
    // told of the mistyped name, not of a missing key.
    for (const auto& [name, value] : doc.items()) {
        bool known = false;
        for (const Key& k : kKeys) known = known || name == k.name;
        if (!known) {
            error = where + "unknown key \"" + name + "\" (the keys: " + keyNames() + ")";
            return false;
        }
    }
    DeploymentSettings read;
    for (const Key& k : kKeys) {
        const auto it = doc.find(k.name);
        if (it == doc.end()) {
            error = where + "key \"" + k.name + "\" is missing";
            return false;
        }
        // The type test must come first, as `get_ref` throws on a value that is no string.
        if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
            error = where + "key \"" + k.name + "\": expected a non-empty text";
            return false;
        }
        read.*k.field = it->get<std::string>();
    }
    out = std::move(read);
    return true;
}

bool Deployment::load(const std::filesystem::path& file, std::string& error) {
    // A second call succeeds without opening `file`; after a failed one the flag is still off, so
    // loading can be tried again.
    if (readOnce) return true;
    DeploymentSettings settings;
    if (!DeploymentSettings::read(file, settings, error)) return false;
    processWide() = std::move(settings);
    readOnce = true;
    return true;
}

const DeploymentSettings& Deployment::get() { return processWide(); }

bool Deployment::loaded() { return readOnce; }

void Deployment::set(const DeploymentSettings& settings) {
    processWide() = settings;
    readOnce = true;
}

}  // namespace services
