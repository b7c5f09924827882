#include "no_audio/NoAudioCopy.h"

#include "core/base/RawValue.h"

namespace lumivane {

namespace {

// Replaces every placeholder in one pass, so a name that itself holds the placeholder is not expanded again.
std::string fillPhone(std::string_view text, std::string_view phoneName) {
    constexpr std::string_view placeholder = "{phone}";
    std::string filled;
    std::size_t at = 0;
    while (true) {
        const std::size_t found = text.find(placeholder, at);
        if (found == std::string_view::npos)
            break;
        filled.append(text.substr(at, found - at));
        filled.append(phoneName);
        at = found + placeholder.size();
    }
    filled.append(text.substr(at));
    return filled;
}

} // namespace

std::string_view rawValue(NoAudioFamily family) {
    switch (family) {
    case NoAudioFamily::desktop:
        return "desktop";
    case NoAudioFamily::phone:
        return "phone";
    case NoAudioFamily::watch:
        return "watch";
    case NoAudioFamily::watchRemote:
        return "watch_remote";
    }
    return {};
}

std::string_view rawValue(NoAudioAction action) {
    switch (action) {
    case NoAudioAction::switchMicrophone:
        return "switch_microphone";
    case NoAudioAction::openSettings:
        return "open_settings";
    case NoAudioAction::keepRecording:
        return "keep_recording";
    }
    return {};
}

std::optional<NoAudioFamily> noAudioFamilyFromRaw(std::string_view raw) {
    return fromRawAmong(allNoAudioFamilies, raw);
}
std::optional<NoAudioAction> noAudioActionFromRaw(std::string_view raw) {
    return fromRawAmong(allNoAudioActions, raw);
}

std::optional<std::string_view> NoAudioCopy::lineTemplate(NoAudioCause cause, NoAudioFamily family) {
    switch (cause) {
    case NoAudioCause::microphoneSilent:
        switch (family) {
        case NoAudioFamily::desktop:
            return "No sound from your microphone. Check that it is not muted.";
        case NoAudioFamily::phone:
            return "No sound from the microphone. Check that no other app is using it.";
        case NoAudioFamily::watch:
            return "No sound is coming in.";
        case NoAudioFamily::watchRemote:
            return "No sound reaches your {phone}.";
        }
        break;
    case NoAudioCause::microphoneFaint:
        switch (family) {
        case NoAudioFamily::desktop:
            return "Your microphone is very quiet. Check that the right one is chosen.";
        case NoAudioFamily::phone:
            return "The microphone is very quiet. Move your phone closer.";
        case NoAudioFamily::watch:
            return "It is very quiet. Move closer.";
        case NoAudioFamily::watchRemote:
            return "It is very quiet at your {phone}.";
        }
        break;
    case NoAudioCause::callAudioBlocked:
        if (family == NoAudioFamily::desktop)
            return "Call audio is silent. Check that Lumivane may record call audio.";
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> NoAudioCopy::line(NoAudioCause cause, NoAudioFamily family,
                                             std::string_view phoneName) {
    const auto text = lineTemplate(cause, family);
    if (!text)
        return std::nullopt;
    return fillPhone(*text, phoneName);
}

std::vector<NoAudioAction> NoAudioCopy::actions(NoAudioCause cause, NoAudioFamily family) {
    const bool microphone = source(cause) == NoAudioSource::microphone;
    switch (family) {
    case NoAudioFamily::desktop:
        if (microphone)
            return {NoAudioAction::switchMicrophone, NoAudioAction::openSettings,
                    NoAudioAction::keepRecording};
        return {NoAudioAction::openSettings, NoAudioAction::keepRecording};
    case NoAudioFamily::phone:
        if (microphone)
            return {NoAudioAction::openSettings, NoAudioAction::keepRecording};
        return {};
    case NoAudioFamily::watch:
    case NoAudioFamily::watchRemote:
        return {};
    }
    return {};
}

std::string NoAudioCopy::label(NoAudioAction action, NoAudioCause cause, NoAudioFamily family) {
    switch (action) {
    case NoAudioAction::switchMicrophone:
        return "Switch Microphone";
    case NoAudioAction::openSettings:
        if (family != NoAudioFamily::desktop)
            return "Open Settings";
        return cause == NoAudioCause::callAudioBlocked ? "Turn On" : "Sound Settings";
    case NoAudioAction::keepRecording:
        return "Keep Recording";
    }
    return {};
}

std::string NoAudioCopy::systemImage(NoAudioCause cause) {
    return cause == NoAudioCause::callAudioBlocked ? "speaker.slash" : "mic.slash";
}

std::string NoAudioCopy::macSettingsPath(NoAudioCause cause) {
    // On Linux call audio is the output's monitor: it is fixed in the sound settings, not a privacy panel.
    return cause == NoAudioCause::callAudioBlocked ? "Settings > Sound > Output" : "Settings > Sound > Input";
}

} // namespace lumivane
