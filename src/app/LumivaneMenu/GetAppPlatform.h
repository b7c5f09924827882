#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// The companion apps the application menu offers.
enum class GetAppPlatform { iPhone, watch };

inline std::string_view rawValue(GetAppPlatform platform) {
    return platform == GetAppPlatform::iPhone ? "iPhone" : "watch";
}

inline std::optional<GetAppPlatform> getAppPlatformFromRaw(std::string_view raw) {
    if (raw == "iPhone")
        return GetAppPlatform::iPhone;
    if (raw == "watch")
        return GetAppPlatform::watch;
    return std::nullopt;
}

} // namespace lumivane
