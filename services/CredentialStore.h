#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace services {

// Where the game keeps secrets (the remembered account password, "PASSWORD"): never the plain preference
// store, never a log line. The process-wide store is chosen at first use: the desktop's Secret Service
// when one answers on the session bus, otherwise a sealed file in the user's data folder. The choice is
// logged (which kind, never a value). Main thread only.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    /// Stores `value` under `name`, replacing what was there; an empty value forgets it. False when it
    /// could not be saved (the reason is logged).
    virtual bool setPassword(std::string_view name, std::string_view value) = 0;
    /// The value under `name`; "" when there is none or it cannot be read.
    virtual std::string password(std::string_view name) = 0;
    /// "secret-service" or "sealed-file", for the log and tests.
    virtual const char* kind() const = 0;

    /// The process-wide store: the one given to `set`, else the one chosen at first use.
    static CredentialStore& get();
    /// Makes `store` (borrowed) the process-wide one; null chooses again at next use. For tests.
    static void set(CredentialStore* store);
};

// Secrets sealed with libsodium's secretbox (XSalsa20-Poly1305) in `folder`/credentials.sealed, under a
// random 32-byte key in `folder`/credentials.key. Both files are the user's alone (mode 0600) and are
// replaced whole (written aside, synced, renamed), so a crash leaves the old or the new file. A sealed
// entry that does not open (a changed key, a damaged file) reads as "".
class SealedFileCredentialStore : public CredentialStore {
public:
    explicit SealedFileCredentialStore(std::filesystem::path folder);
    bool setPassword(std::string_view name, std::string_view value) override;
    std::string password(std::string_view name) override;
    const char* kind() const override { return "sealed-file"; }

    const std::filesystem::path& folder() const { return folder_; }

private:
    bool key(unsigned char* out, bool create, std::string& error);
    std::filesystem::path folder_;
};

}  // namespace services
