/*
 * Keeps named secrets as items in the session's Secret Service through libsecret's blocking calls.
 * connect() probes the service once, and the object it returns holds no connection: each later
 * call reaches the bus again, with the same schema and the name as lookup key. Failures after the
 * probe are logged and come back as false or an empty string.
 */
#include "services/SecretServiceCredentialStore.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <string>

#include "engine/core/Log.h"

namespace services {

namespace {

const SecretSchema* schema() {
    // The null name ends the attribute list. SECRET_SCHEMA_NONE makes lookups match the schema
    // name as well as the "name" attribute.
    static const SecretSchema s = {"org.horde.Credential",
                                   SECRET_SCHEMA_NONE,
                                   {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

// Takes ownership of `error` and frees it, so callers must not touch it afterwards; null is
// accepted.
void logFailure(const char* what, GError* error) {
    // The message names the operation and the bus's reason; never the value.
    engine::Log::get().error(std::string("credentials: ") + what + ": " + (error ? error->message : "unknown error"));
    if (error) g_error_free(error);
}

}  // namespace

std::unique_ptr<SecretServiceCredentialStore> SecretServiceCredentialStore::connect() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) return nullptr;
    GError* error = nullptr;
    // Loading the collections makes the service answer, so a bus without a Secret Service says no here.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    if (!service) {
        if (error) g_error_free(error);
        return nullptr;
    }
    // Only the answer mattered, so the probe's reference is dropped.
    g_object_unref(service);
    return std::make_unique<SecretServiceCredentialStore>();
}

bool SecretServiceCredentialStore::setPassword(std::string_view name, std::string_view value) {
    const std::string n(name);
    GError* error = nullptr;
    if (value.empty()) {
        secret_password_clear_sync(schema(), nullptr, &error, "name", n.c_str(), nullptr);
        // The clear call also returns false when nothing matched, so only `error` marks a failure;
        // forgetting an unknown name succeeds.
        if (error) {
            logFailure("cannot forget a secret", error);
            return false;
        }
        return true;
    }
    const std::string v(value);
    const std::string label = "Horde: " + n;
    if (!secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), v.c_str(), nullptr, &error,
                                    "name", n.c_str(), nullptr)) {
        logFailure("cannot store a secret", error);
        return false;
    }
    return true;
}

std::string SecretServiceCredentialStore::password(std::string_view name) {
    const std::string n(name);
    GError* error = nullptr;
    gchar* value = secret_password_lookup_sync(schema(), nullptr, &error, "name", n.c_str(), nullptr);
    // A missing item is null without an error, so it gives "" and no log line.
    if (error) {
        logFailure("cannot read a secret", error);
        return "";
    }
    std::string out = value ? value : "";
    secret_password_free(value);
    return out;
}

}  // namespace services
