#pragma once
#include <string_view>

namespace account {

// Where the account screen puts the remembered password: the platform's protected credential storage,
// never the plain preference store. The screen only writes (a login is remembered, or forgotten with "");
// nothing in the game reads the password back. Main thread only.
class CredentialSink {
public:
    virtual ~CredentialSink() = default;

    /// Stores `value` under `name` ("PASSWORD"); "" forgets it.
    virtual void setPassword(std::string_view name, std::string_view value) = 0;

    /// The process-wide sink: the one given to `set`, else one that keeps nothing.
    static CredentialSink& get();
    /// Makes `sink` (borrowed; it must outlive its use) the process-wide one; null puts back the sink
    /// that keeps nothing.
    static void set(CredentialSink* sink);
};

// No protected storage: the password is dropped rather than kept anywhere in the clear. Says so once.
class NoCredentialStorage : public CredentialSink {
public:
    void setPassword(std::string_view name, std::string_view value) override;

private:
    bool warned_ = false;
};

}  // namespace account
