#include "core/ConnectAIApp/MCPConnections.h"

#include "core/KeepOnDevice/MCPKeptMeetingsSetting.h"
#include "core/Localization/Localization.h"
#include "core/base/AtomicFile.h"
#include "core/json/JSONWriter.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>
#include <vector>

namespace lumivane {

std::set<MCPClientApp> MCPConnections::apps(const std::filesystem::path& file) {
    std::set<MCPClientApp> result;
    try {
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return result;
        if (static_cast<std::uintmax_t>(info.st_size) > sizeLimit) return result;
        auto bytes = readRegularFile(file);
        if (!bytes || bytes->size() > sizeLimit) return result;
        auto value = nlohmann::json::parse(*bytes, nullptr, false);
        if (value.is_discarded() || !value.is_object()) return result;
        auto version = value.find("version");
        if (version == value.end() || !version->is_number()) return result;
        double versionNumber = version->get<double>();
        if (!std::isfinite(versionNumber) || std::trunc(versionNumber) != 1) return result;
        auto list = value.find("apps");
        if (list == value.end() || !list->is_array()) return result;
        for (const auto& element : *list)
            if (!element.is_string()) return result;
        for (const auto& element : *list) {
            auto app = mcp_client_app::fromRaw(element.get<std::string>());
            if (app && *app != MCPClientApp::lumiVaneTest) result.insert(*app);
        }
    } catch (...) {
        result.clear();
    }
    return result;
}

void MCPConnections::write(const std::set<MCPClientApp>& apps, const std::filesystem::path& file) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        throw FileError("Cannot write the AI app connections over " + file.string(), EACCES);
    createPrivateDirectories(file.parent_path());
    std::vector<std::string> raw;
    for (MCPClientApp app : apps)
        if (app != MCPClientApp::lumiVaneTest) raw.emplace_back(mcp_client_app::rawValue(app));
    std::sort(raw.begin(), raw.end());
    nlohmann::json object{{"apps", raw}, {"version", 1}};
    writeFileAtomically(file, writeJSON(object, JSONWriteOptions::library()), 0600);
}

MCPAccessDecision MCPAccess::decide(const std::optional<MCPClientApp>& app,
                                    const std::optional<std::filesystem::path>& connectionsURL,
                                    const std::optional<std::filesystem::path>& keptSettingURL) {
    if (!app || *app == MCPClientApp::lumiVaneTest || !connectionsURL) return MCPAccessNotConnected{};
    if (!MCPConnections::apps(*connectionsURL).count(*app)) return MCPAccessNotConnected{};
    bool readsKept = keptSettingURL ? MCPKeptMeetingsSetting::readsKeptMeetings(*keptSettingURL) : false;
    return MCPAccessGrant{*app, readsKept};
}

const std::string& MCPAccess::notConnectedMessage() {
    static const std::string message = L("Lumivane is not connected to this app. To connect it, open Lumivane, "
                                         "then Settings, then Connect your AI app.");
    return message;
}

} // namespace lumivane
