#pragma once

#include "platform/soundsettings/SoundSettingsOpener.h"

namespace lumivane {

// Counts the requests to open the sound settings and answers as it is told.
class RecordingSoundSettingsOpener final : public SoundSettingsOpener {
public:
    explicit RecordingSoundSettingsOpener(bool installed = true) : installed(installed) {}
    bool openSoundInputSettings() override {
        ++opened;
        return installed;
    }

    bool installed;
    int opened = 0;
};

} // namespace lumivane
