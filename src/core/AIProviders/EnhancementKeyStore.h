#pragma once

#include "platform/secrets/SecretStore.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumivane {

// The error of saving a key; what() is the message shown.
class EnhancementKeyStoreError : public std::runtime_error {
public:
    enum class Case { keychainFailure, emptyKey };
    static EnhancementKeyStoreError keychainFailure(int status);
    static EnhancementKeyStoreError emptyKey();

    Case which() const { return case_; }
    int status() const { return status_; }
    bool operator==(const EnhancementKeyStoreError& other) const {
        return case_ == other.case_ && status_ == other.status_;
    }

private:
    EnhancementKeyStoreError(Case which, int status, const std::string& description)
        : std::runtime_error(description), case_(which), status_(status) {}
    Case case_;
    int status_;
};

// The cloud providers' API keys, one secret per provider under the service "<prefix>.app.ai-enhancement"
// with the provider's raw value as account. Keys live in the secret store alone: never in a file, a log
// line or an error text.
class EnhancementKeyStore {
public:
    static constexpr const char* defaultPrefix = "org.lumivane";

    explicit EnhancementKeyStore(SecretStore& secrets, std::string prefix = defaultPrefix);

    std::string service() const { return prefix_ + ".app.ai-enhancement"; }

    // Trims the key; throws EnhancementKeyStoreError (emptyKey, or keychainFailure with the store's status).
    void save(std::string_view key, std::string_view account) const;
    // Any failure of the store, an empty or ill-formed secret: nothing.
    std::optional<std::string> load(std::string_view account) const;
    bool hasKey(std::string_view account) const { return load(account).has_value(); }
    // Failures are ignored; deleting a missing key does nothing.
    void deleteKey(std::string_view account) const;

private:
    SecretStore& secrets_;
    std::string prefix_;
};

} // namespace lumivane
