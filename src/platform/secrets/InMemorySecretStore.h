#pragma once

#include "platform/secrets/SecretStore.h"

#include <map>
#include <mutex>
#include <utility>

namespace lumivane {

// Secrets held in memory only, for tests. A failure can be scripted for the next calls.
class InMemorySecretStore final : public SecretStore {
public:
    void store(std::string_view service, std::string_view account, std::string_view secret) override {
        std::lock_guard guard(mutex_);
        if (failure_) throw SecretStoreError(*failure_, "The secret store refused the request.");
        values_[{std::string(service), std::string(account)}] = std::string(secret);
    }
    std::optional<std::string> load(std::string_view service, std::string_view account) const override {
        std::lock_guard guard(mutex_);
        if (failure_) throw SecretStoreError(*failure_, "The secret store refused the request.");
        const auto found = values_.find({std::string(service), std::string(account)});
        if (found == values_.end()) return std::nullopt;
        return found->second;
    }
    void remove(std::string_view service, std::string_view account) override {
        std::lock_guard guard(mutex_);
        if (failure_) throw SecretStoreError(*failure_, "The secret store refused the request.");
        values_.erase({std::string(service), std::string(account)});
    }

    // Every call fails with this status until cleared with nullopt.
    void failWith(std::optional<int> status) {
        std::lock_guard guard(mutex_);
        failure_ = status;
    }
    // Puts raw bytes in place, as a damaged or foreign item would hold them.
    void putRaw(std::string_view service, std::string_view account, std::string bytes) {
        std::lock_guard guard(mutex_);
        values_[{std::string(service), std::string(account)}] = std::move(bytes);
    }
    std::size_t count() const {
        std::lock_guard guard(mutex_);
        return values_.size();
    }

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> values_;
    std::optional<int> failure_;
};

} // namespace lumivane
