#pragma once

#include "platform/defaults/UserDefaults.h"

#include <map>
#include <mutex>

namespace lumivane {

// Settings held in memory only, for tests and for processes that must not touch the user's settings.
class InMemoryUserDefaults final : public UserDefaults {
public:
    std::optional<nlohmann::json> value(std::string_view key) const override;
    void setValue(std::string_view key, const nlohmann::json& value) override;
    void remove(std::string_view key) override;

private:
    mutable std::mutex mutex_;
    std::map<std::string, nlohmann::json, std::less<>> values_;
};

} // namespace lumivane
