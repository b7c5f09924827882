#include "app/LumivaneMenu/GetAppSheetContent.h"

#include "app/Model/AppText.h"

namespace lumivane {

std::string title(GetAppPlatform platform) {
    return platform == GetAppPlatform::iPhone ? appText("Get Lumivane for Your Phone")
                                              : appText("Get Lumivane for Your Watch");
}

namespace LumivaneAppStore {
std::optional<std::string> link(GetAppPlatform platform) {
    return platform == GetAppPlatform::watch ? watch : iPhone;
}
} // namespace LumivaneAppStore

std::string GetAppSheetContent::comingSoon() {
    return appText("Coming soon to the App Store.");
}

GetAppSheetContent GetAppSheetContent::make(GetAppPlatform platform, const std::optional<std::string>& link) {
    if (!link)
        return GetAppSheetContent{lumivane::title(platform), comingSoon(), std::nullopt};
    return GetAppSheetContent{lumivane::title(platform),
                              platform == GetAppPlatform::watch
                                  ? appText("Scan this with your phone’s camera to get the watch app.")
                                  : appText("Scan this with your phone’s camera."),
                              link};
}

namespace LumivaneTellAFriend {
std::string noticeTitle() {
    return appText("Link copied");
}
std::string noticeMessage() {
    return appText("Paste it anywhere to tell a friend about Lumivane.");
}
} // namespace LumivaneTellAFriend

} // namespace lumivane
