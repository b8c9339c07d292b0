#pragma once
#include <memory>

#include "services/CredentialStore.h"

namespace services {

// Secrets in the desktop's Secret Service (the login keyring), through libsecret, as items of the schema
// "org.horde.Credential" with one attribute, the secret's name. Borrows the session bus; owns nothing.
class SecretServiceCredentialStore : public CredentialStore {
public:
    /// A store when a Secret Service answers on the session bus; null when there is no session bus (no
    /// DBUS_SESSION_BUS_ADDRESS: nothing is started to find one) or no service on it.
    static std::unique_ptr<SecretServiceCredentialStore> connect();
    bool setPassword(std::string_view name, std::string_view value) override;
    std::string password(std::string_view name) override;
    const char* kind() const override { return "secret-service"; }
};

}  // namespace services
