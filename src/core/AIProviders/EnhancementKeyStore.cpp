#include "core/AIProviders/EnhancementKeyStore.h"

#include "core/AIProviders/AILocalization.h"
#include "core/base/Text.h"

namespace lumivane {

EnhancementKeyStoreError EnhancementKeyStoreError::keychainFailure(int status) {
    // The Keychain is the desktop's keyring here.
    std::string text = aiText("The key could not be stored in your keyring (error %d).");
    if (const auto at = text.find("%d"); at != std::string::npos) text.replace(at, 2, std::to_string(status));
    return {Case::keychainFailure, status, text};
}

EnhancementKeyStoreError EnhancementKeyStoreError::emptyKey() {
    return {Case::emptyKey, 0, aiText("The API key is empty.")};
}

EnhancementKeyStore::EnhancementKeyStore(SecretStore& secrets, std::string prefix)
    : secrets_(secrets), prefix_(std::move(prefix)) {}

void EnhancementKeyStore::save(std::string_view key, std::string_view account) const {
    const std::string trimmed = trimmedWhitespaceAndNewlines(key);
    if (trimmed.empty()) throw EnhancementKeyStoreError::emptyKey();
    try {
        secrets_.store(service(), account, trimmed);
    } catch (const SecretStoreError& error) {
        throw EnhancementKeyStoreError::keychainFailure(error.status());
    }
}

std::optional<std::string> EnhancementKeyStore::load(std::string_view account) const {
    try {
        auto value = secrets_.load(service(), account);
        if (!value || value->empty() || !isValidUTF8(*value)) return std::nullopt;
        return value;
    } catch (...) {
        return std::nullopt;
    }
}

void EnhancementKeyStore::deleteKey(std::string_view account) const {
    try {
        secrets_.remove(service(), account);
    } catch (...) {
    }
}

} // namespace lumivane
