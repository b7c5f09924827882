#include "app/EarlyVersions.h"

#include "app/BuildInfo.h"
#include "app/Model/AppText.h"

#include <vector>

namespace lumivane {

namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto at = text.find(separator, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

bool isNumber(std::string_view part) {
    if (part.empty())
        return false;
    for (char c : part)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

std::string_view rawValue(BuildChannel channel) {
    switch (channel) {
    case BuildChannel::release:
        return "release";
    case BuildChannel::beta:
        return "beta";
    case BuildChannel::internal:
        return "internal";
    }
    return "internal";
}

BuildChannel buildChannelFromRaw(std::string_view raw) {
    if (raw == "release")
        return BuildChannel::release;
    if (raw == "beta")
        return BuildChannel::beta;
    return BuildChannel::internal;
}

BuildChannel currentBuildChannel() {
    return buildChannelFromRaw(BuildInfo::channel);
}

namespace EarlyVersions {

std::string title() {
    return appText("Get early versions");
}

std::string explanation() {
    return appText("Early versions bring new features before they are released and can be less stable.");
}

std::optional<bool> savedChoice(const UserDefaults& defaults) {
    return defaults.boolean(key);
}

std::string detail(bool isUpdateConfigured, BuildChannel build) {
    if (build == BuildChannel::internal)
        return appText("This copy is installed by hand and does not update itself.");
    if (!isUpdateConfigured)
        return explanation() + appText(" This copy cannot check for updates yet, so your choice is saved for later.");
    if (build == BuildChannel::beta)
        return explanation() +
               appText(" You are on one now. Turn this off to stay on this version until the next final release.");
    return explanation();
}

std::string displayName(std::string_view version) {
    const auto dash = version.find('-');
    const std::string_view core = version.substr(0, dash);
    const auto parts = split(core, '.');
    if (parts.size() < 2 || parts.size() > 3)
        return std::string(version);
    for (auto part : parts)
        if (!isNumber(part))
            return std::string(version);
    std::string joined;
    const std::size_t kept = (parts.size() == 3 && parts[2] == "0") ? 2 : parts.size();
    for (std::size_t i = 0; i < kept; ++i) {
        if (i > 0)
            joined += '.';
        joined += parts[i];
    }
    if (dash == std::string_view::npos)
        return joined;
    const auto suffix = split(version.substr(dash + 1), '.');
    if (suffix.size() != 2 || suffix[0] != "beta" || !isNumber(suffix[1]))
        return std::string(version);
    return joined + " beta " + std::string(suffix[1]);
}

} // namespace EarlyVersions

namespace UpdateChannelPolicy {

std::set<std::string> allowedChannels(BuildChannel build, std::optional<bool> saved) {
    if (build == BuildChannel::internal)
        return {};
    const bool wantsBeta = saved ? *saved : build == BuildChannel::beta;
    if (wantsBeta)
        return {EarlyVersions::betaChannel};
    return {};
}

} // namespace UpdateChannelPolicy
} // namespace lumivane
