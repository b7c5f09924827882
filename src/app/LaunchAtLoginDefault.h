#pragma once

#include "platform/defaults/UserDefaults.h"

#include <filesystem>
#include <functional>
#include <string>

namespace lumivane {

// Registers an installed copy as a login item on its first launch, once per user account: later
// launches never register again, whether the first attempt worked or not, so a user who removed the
// entry keeps it removed.
namespace LaunchAtLoginDefault {

inline constexpr const char* appliedKey = "launchAtLogin.defaultApplied";

using DiagnosticsLine = std::function<void(const std::string& line, const std::string& category)>;

// Returns whether a registration ran and succeeded. `registerItem` throws on failure; the failure is
// logged under "app" and never retried.
bool applyOnce(UserDefaults& defaults, bool isAppBundle, const std::function<void()>& registerItem,
               const DiagnosticsLine& log);

// An installed copy runs as <prefix>/bin/<name> with its shared files in <prefix>/share/lumivane; a copy
// run from a build folder has no such files beside it.
bool isInstalledCopy(const std::filesystem::path& executable);

} // namespace LaunchAtLoginDefault
} // namespace lumivane
