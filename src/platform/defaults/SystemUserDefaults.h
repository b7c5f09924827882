#pragma once

#include "platform/defaults/UserDefaults.h"

#include <filesystem>
#include <functional>
#include <mutex>

namespace lumivane {

// Settings in one JSON file, $XDG_CONFIG_HOME/lumivane/defaults.json (0600, folder 0700): an object
// of dotted keys. Every change re-reads the file and replaces it atomically under an advisory lock,
// so the application and the MCP server do not undo each other's changes. An unreadable or damaged
// file reads as empty and is replaced by the next change.
class SystemUserDefaults final : public UserDefaults {
public:
    explicit SystemUserDefaults(std::filesystem::path file = defaultFile());
    static std::filesystem::path defaultFile();

    std::optional<nlohmann::json> value(std::string_view key) const override;
    void setValue(std::string_view key, const nlohmann::json& value) override;
    void remove(std::string_view key) override;

    static constexpr std::size_t maximumFileBytes = 16 * 1024 * 1024;

private:
    nlohmann::json readAll() const;
    void change(const std::function<void(nlohmann::json&)>& edit);

    std::filesystem::path file_;
    mutable std::mutex mutex_;
};

} // namespace lumivane
