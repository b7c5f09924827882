#pragma once

#include "platform/soundsettings/SoundSettingsOpener.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// Starts the sound settings of the desktop in use, found on the search path: GNOME's
// "gnome-control-center sound", KDE's "systemsettings kcm_pulseaudio", or "pavucontrol" on its input
// tab. The program runs as a child of its own, without a shell, and is reaped when it ends.
class SystemSoundSettingsOpener final : public SoundSettingsOpener {
public:
    // `searchPath` and `currentDesktop` default to $PATH and $XDG_CURRENT_DESKTOP.
    explicit SystemSoundSettingsOpener(std::optional<std::string> searchPath = std::nullopt,
                                       std::optional<std::string> currentDesktop = std::nullopt);

    bool openSoundInputSettings() override;

    // The program and its arguments that would be started; none when no candidate is installed.
    std::optional<std::vector<std::string>> command() const;

private:
    std::optional<std::filesystem::path> find(const std::string& program) const;

    std::string searchPath_;
    std::string currentDesktop_;
};

} // namespace lumivane
