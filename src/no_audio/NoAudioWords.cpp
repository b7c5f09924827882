#include "no_audio/NoAudioWords.h"

namespace lumivane {

std::optional<std::string> NoAudioWords::line(NoAudioCause cause, NoAudioFamily family) {
    // The remote watch's keys carry the phone's fixed name.
    const auto english = NoAudioCopy::line(cause, family, NoAudioCopy::applePhoneName);
    if (!english)
        return std::nullopt;
    return noAudioLocalizedText(*english);
}

std::string NoAudioWords::macSettingsPath(NoAudioCause cause) {
    return noAudioLocalizedText(NoAudioCopy::macSettingsPath(cause));
}

std::string NoAudioWords::label(NoAudioAction action, NoAudioCause cause, NoAudioFamily family) {
    return noAudioLocalizedText(NoAudioCopy::label(action, cause, family));
}

std::optional<std::string> NoAudioWords::line(NoAudioCause cause, NoAudioFamily family,
                                              const NoAudioLocalizationBundle& bundle) {
    const auto english = NoAudioCopy::line(cause, family, NoAudioCopy::applePhoneName);
    if (!english)
        return std::nullopt;
    return bundle.text(*english);
}

std::string NoAudioWords::macSettingsPath(NoAudioCause cause, const NoAudioLocalizationBundle& bundle) {
    return bundle.text(NoAudioCopy::macSettingsPath(cause));
}

std::string NoAudioWords::label(NoAudioAction action, NoAudioCause cause, NoAudioFamily family,
                                const NoAudioLocalizationBundle& bundle) {
    return bundle.text(NoAudioCopy::label(action, cause, family));
}

} // namespace lumivane
