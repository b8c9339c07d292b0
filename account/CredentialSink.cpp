/*
 * Holds the process-wide credential sink, falling back to one that drops passwords and warns.
 */
#include "account/CredentialSink.h"

#include "engine/core/Log.h"

namespace account {

namespace {
CredentialSink* chosen = nullptr;
}

CredentialSink& CredentialSink::get() {
    static NoCredentialStorage none;
    return chosen ? *chosen : none;
}

void CredentialSink::set(CredentialSink* sink) { chosen = sink; }

void NoCredentialStorage::setPassword(std::string_view, std::string_view value) {
    // Forgetting a password loses nothing, so an empty value neither warns nor uses up the single
    // warning.
    if (value.empty() || warned_) return;
    warned_ = true;
    engine::Log::get().warning("no protected credential storage: the password is not remembered");
}

}  // namespace account
