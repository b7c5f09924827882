#include "platform/secrets/SystemSecretStore.h"

#include <libsecret/secret.h>

#include <memory>
#include <string>

namespace lumivane {

namespace {

const SecretSchema* schema() {
    static const SecretSchema value = {
        "org.lumivane.Password",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &value;
}

[[noreturn]] void fail(GError* error) {
    const int code = error ? error->code : -1;
    const std::string message = error && error->message ? error->message : "The secret service did not answer.";
    if (error) g_error_free(error);
    throw SecretStoreError(code, message);
}

} // namespace

void SystemSecretStore::store(std::string_view service, std::string_view account, std::string_view secret) {
    const std::string serviceText(service), accountText(account), secretText(secret);
    const std::string label = serviceText + " (" + accountText + ")";
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                       secretText.c_str(), nullptr, &error, "service",
                                                       serviceText.c_str(), "account", accountText.c_str(), nullptr);
    if (!stored || error) fail(error);
}

std::optional<std::string> SystemSecretStore::load(std::string_view service, std::string_view account) const {
    const std::string serviceText(service), accountText(account);
    GError* error = nullptr;
    gchar* value = secret_password_lookup_sync(schema(), nullptr, &error, "service", serviceText.c_str(), "account",
                                               accountText.c_str(), nullptr);
    if (error) fail(error);
    if (!value) return std::nullopt;
    std::string secret(value);
    secret_password_free(value);
    return secret;
}

void SystemSecretStore::remove(std::string_view service, std::string_view account) {
    const std::string serviceText(service), accountText(account);
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "service", serviceText.c_str(), "account",
                               accountText.c_str(), nullptr);
    if (error) fail(error);
}

} // namespace lumivane
