#include "app/LaunchAtLoginDefault.h"

#include <exception>
#include <system_error>

namespace lumivane::LaunchAtLoginDefault {

bool applyOnce(UserDefaults& defaults, bool isAppBundle, const std::function<void()>& registerItem,
               const DiagnosticsLine& log) {
    if (!isAppBundle)
        return false;
    if (defaults.boolean(appliedKey).value_or(false))
        return false;
    // Stored first: a registration that crashes or fails must not be tried again at the next launch.
    defaults.setBoolean(appliedKey, true);
    try {
        registerItem();
        return true;
    } catch (const std::exception& error) {
        if (log)
            log(std::string("launch at login default: ") + error.what(), "app");
        return false;
    }
}

bool isInstalledCopy(const std::filesystem::path& executable) {
    const auto folder = executable.parent_path();
    if (folder.filename() != "bin")
        return false;
    std::error_code error;
    return std::filesystem::is_directory(folder.parent_path() / "share" / "lumivane", error);
}

} // namespace lumivane::LaunchAtLoginDefault
