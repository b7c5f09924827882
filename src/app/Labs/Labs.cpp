#include "app/Labs/Labs.h"

#include "app/Model/AppText.h"

namespace lumivane {

std::string_view rawValue(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general:
        return "general";
    case SettingsTab::transcription:
        return "transcription";
    case SettingsTab::writing:
        return "writing";
    case SettingsTab::profile:
        return "profile";
    case SettingsTab::branding:
        return "branding";
    case SettingsTab::labs:
        return "labs";
    }
    return "general";
}

namespace SettingsTabs {
std::vector<SettingsTab> visible(bool labsVisible) {
    std::vector<SettingsTab> tabs{SettingsTab::general, SettingsTab::transcription, SettingsTab::writing,
                                  SettingsTab::profile, SettingsTab::branding};
    if (labsVisible)
        tabs.push_back(SettingsTab::labs);
    return tabs;
}
} // namespace SettingsTabs

namespace LabsCopy {
std::string tabTitle() { return appText("Labs"); }
std::string sectionTitle() { return appText("Early features"); }
std::string sectionDetail() { return appText("They can have rough edges. Each choice is for this computer only"); }
std::string empty() { return appText("Nothing to try right now"); }
std::string thisMac() { return appText("This computer"); }
std::string resetTitle() { return appText("Use the defaults"); }
std::string resetDetail() { return appText("Clears every choice above on this computer"); }
std::string resetButton() { return appText("Reset"); }
std::string turnOffTitle() { return appText("Turn off Labs"); }
std::string turnOffDetail() { return appText("Hides this tab again. Your choices are kept"); }
std::string turnOffButton() { return appText("Turn Off"); }
std::string unlockedLine() { return appText("Labs is on. It is in Settings."); }
std::string lockedLine() { return appText("Labs is off."); }
} // namespace LabsCopy

std::optional<bool> LabsUnlockGesture::click(Duration uptime, bool unlocked) {
    if (!enabled_)
        return std::nullopt;
    if (lastClick_ && uptime - *lastClick_ <= maximumGap)
        count_ += 1;
    else
        count_ = 1;
    lastClick_ = uptime;
    if (count_ < clicksToFlip)
        return std::nullopt;
    count_ = 0;
    lastClick_.reset();
    const bool nowUnlocked = !unlocked;
    line_ = nowUnlocked ? LabsCopy::unlockedLine() : LabsCopy::lockedLine();
    lineSetAt_ = uptime;
    return nowUnlocked;
}

std::optional<std::string> LabsUnlockGesture::line(Duration uptime) const {
    if (!line_ || uptime - lineSetAt_ >= lineLifetime)
        return std::nullopt;
    return line_;
}

} // namespace lumivane
