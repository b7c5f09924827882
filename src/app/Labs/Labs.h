#pragma once

#include "core/concurrency/Clock.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The Settings window's tabs, in their order.
enum class SettingsTab { general, transcription, writing, profile, branding, labs };

std::string_view rawValue(SettingsTab tab);

namespace SettingsTabs {
// Every tab, leaving out Labs unless it is visible.
std::vector<SettingsTab> visible(bool labsVisible);
} // namespace SettingsTabs

// The texts of the Labs tab and its unlock line.
namespace LabsCopy {
std::string tabTitle();
std::string sectionTitle();
std::string sectionDetail();
std::string empty();
std::string thisMac();
std::string resetTitle();
std::string resetDetail();
std::string resetButton();
std::string turnOffTitle();
std::string turnOffDetail();
std::string turnOffButton();
std::string unlockedLine();
std::string lockedLine();
} // namespace LabsCopy

// The hidden gesture of release builds: seven modified clicks on the update line, each at most 1.5
// seconds after the one before, flip whether Labs is shown. The line that says so stays 4 seconds
// after its last change. A Linux desktop moves windows on Alt+click, so the gesture uses Ctrl+click.
class LabsUnlockGesture {
public:
    static constexpr int clicksToFlip = 7;
    static constexpr Duration maximumGap = std::chrono::milliseconds(1500);
    static constexpr Duration lineLifetime = std::chrono::seconds(4);

    // Release builds on a computer; elsewhere the gesture does nothing.
    explicit LabsUnlockGesture(bool isReleaseBuild) : enabled_(isReleaseBuild) {}

    // One modified click at `uptime`, with the stored unlocked state. Returns the new unlocked state on
    // every seventh click of a run, nothing otherwise; a returned state also sets the line.
    std::optional<bool> click(Duration uptime, bool unlocked);
    // The line shown at `uptime`, or nothing once 4 seconds have passed since it was set.
    std::optional<std::string> line(Duration uptime) const;

private:
    bool enabled_;
    int count_ = 0;
    std::optional<Duration> lastClick_;
    std::optional<std::string> line_;
    Duration lineSetAt_{};
};

} // namespace lumivane
