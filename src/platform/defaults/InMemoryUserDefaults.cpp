#include "platform/defaults/InMemoryUserDefaults.h"

namespace lumivane {

std::optional<nlohmann::json> InMemoryUserDefaults::value(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void InMemoryUserDefaults::setValue(std::string_view key, const nlohmann::json& value) {
    {
        std::lock_guard lock(mutex_);
        const auto it = values_.find(key);
        if (it != values_.end() && it->second == value) return;
        values_[std::string(key)] = value;
    }
    didChange(key, value);
}

void InMemoryUserDefaults::remove(std::string_view key) {
    {
        std::lock_guard lock(mutex_);
        const auto it = values_.find(key);
        if (it == values_.end()) return;
        values_.erase(it);
    }
    didChange(key, std::nullopt);
}

} // namespace lumivane
