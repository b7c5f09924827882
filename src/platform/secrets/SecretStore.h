#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumivane {

// A failure of the secret store, with the store's own error code (never the secret).
class SecretStoreError : public std::runtime_error {
public:
    SecretStoreError(int status, const std::string& description) : std::runtime_error(description), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// Passwords kept by the desktop's secret service, one per (service, account). Header-only, so that any
// module can take a SecretStore& without linking an implementation. Any thread may use it.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // Stores or replaces the secret. Throws SecretStoreError.
    virtual void store(std::string_view service, std::string_view account, std::string_view secret) = 0;
    // The stored secret; nothing when there is none. Throws SecretStoreError when the store cannot answer.
    virtual std::optional<std::string> load(std::string_view service, std::string_view account) const = 0;
    // Removes the secret; a missing one is no error. Throws SecretStoreError.
    virtual void remove(std::string_view service, std::string_view account) = 0;
};

} // namespace lumivane
