#pragma once

#include "no_audio/Localization.h"
#include "no_audio/NoAudioCopy.h"

#include <optional>
#include <string>

namespace lumivane {

// The notice's texts in the current language, looked up by their English wording.
struct NoAudioWords {
    NoAudioWords() = delete;

    static std::optional<std::string> line(NoAudioCause cause, NoAudioFamily family);
    static std::string macSettingsPath(NoAudioCause cause);
    static std::string label(NoAudioAction action, NoAudioCause cause, NoAudioFamily family);

    static std::optional<std::string> line(NoAudioCause cause, NoAudioFamily family,
                                           const NoAudioLocalizationBundle& bundle);
    static std::string macSettingsPath(NoAudioCause cause, const NoAudioLocalizationBundle& bundle);
    static std::string label(NoAudioAction action, NoAudioCause cause, NoAudioFamily family,
                             const NoAudioLocalizationBundle& bundle);
};

} // namespace lumivane
