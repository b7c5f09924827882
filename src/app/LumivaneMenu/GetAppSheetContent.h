#pragma once

#include "app/LumivaneMenu/GetAppPlatform.h"

#include <optional>
#include <string>

namespace lumivane {

std::string title(GetAppPlatform platform);

// The store pages of the companion apps; none has one yet.
namespace LumivaneAppStore {
inline const std::optional<std::string> iPhone;
inline const std::optional<std::string> watch;
std::optional<std::string> link(GetAppPlatform platform);
} // namespace LumivaneAppStore

// What the get-the-app sheet shows for one platform.
struct GetAppSheetContent {
    std::string title;
    std::string line;
    std::optional<std::string> qrLink;
    bool operator==(const GetAppSheetContent&) const = default;

    static std::string comingSoon();
    static GetAppSheetContent make(GetAppPlatform platform, const std::optional<std::string>& link);
};

// The notice Tell a Friend posts once the product's address is on the clipboard.
namespace LumivaneTellAFriend {
std::string noticeTitle();
std::string noticeMessage();
} // namespace LumivaneTellAFriend

} // namespace lumivane
