#include "no_audio/NoAudioVocabulary.h"

#include "core/base/RawValue.h"

namespace lumivane {

std::string_view rawValue(NoAudioMode mode) {
    switch (mode) {
    case NoAudioMode::room:
        return "room";
    case NoAudioMode::call:
        return "call";
    }
    return {};
}

std::string_view rawValue(NoAudioSource source) {
    switch (source) {
    case NoAudioSource::microphone:
        return "microphone";
    case NoAudioSource::callAudio:
        return "call_audio";
    }
    return {};
}

std::string_view rawValue(NoAudioCause cause) {
    switch (cause) {
    case NoAudioCause::microphoneSilent:
        return "microphone_silent";
    case NoAudioCause::microphoneFaint:
        return "microphone_faint";
    case NoAudioCause::callAudioBlocked:
        return "call_audio_blocked";
    }
    return {};
}

std::string_view rawValue(NoAudioEvent event) {
    switch (event) {
    case NoAudioEvent::microphoneChanged:
        return "microphone_changed";
    case NoAudioEvent::callAudioStarted:
        return "call_audio_started";
    case NoAudioEvent::callAudioBlocked:
        return "call_audio_blocked";
    case NoAudioEvent::keepRecording:
        return "keep_recording";
    }
    return {};
}

std::string_view rawValue(NoAudioClearReason reason) {
    switch (reason) {
    case NoAudioClearReason::soundArrived:
        return "sound_arrived";
    case NoAudioClearReason::sourceChanged:
        return "source_changed";
    case NoAudioClearReason::dismissed:
        return "dismissed";
    }
    return {};
}

std::optional<NoAudioMode> noAudioModeFromRaw(std::string_view raw) {
    return fromRawAmong(std::array{NoAudioMode::room, NoAudioMode::call}, raw);
}
std::optional<NoAudioSource> noAudioSourceFromRaw(std::string_view raw) {
    return fromRawAmong(allNoAudioSources, raw);
}
std::optional<NoAudioCause> noAudioCauseFromRaw(std::string_view raw) {
    return fromRawAmong(allNoAudioCauses, raw);
}
std::optional<NoAudioEvent> noAudioEventFromRaw(std::string_view raw) {
    return fromRawAmong(allNoAudioEvents, raw);
}
std::optional<NoAudioClearReason> noAudioClearReasonFromRaw(std::string_view raw) {
    return fromRawAmong(allNoAudioClearReasons, raw);
}

std::optional<NoAudioCause> noAudioCauseFromWire(const std::optional<std::string_view>& wire) {
    if (!wire)
        return std::nullopt;
    return noAudioCauseFromRaw(*wire);
}

NoAudioSource source(NoAudioCause cause) {
    return cause == NoAudioCause::callAudioBlocked ? NoAudioSource::callAudio : NoAudioSource::microphone;
}

} // namespace lumivane
