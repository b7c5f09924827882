#pragma once

namespace lumivane {

// Opens the desktop's sound settings on the page of input devices, where a silent or faint microphone
// is put right.
class SoundSettingsOpener {
public:
    virtual ~SoundSettingsOpener() = default;
    // False when this desktop has no sound settings program to open; the caller then tells the user.
    virtual bool openSoundInputSettings() = 0;
};

} // namespace lumivane
