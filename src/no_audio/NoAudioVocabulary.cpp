#include "no_audio/NoAudioVocabulary.h"

namespace lumivane {

namespace {

template <typename Enum, std::size_t N>
std::optional<Enum> fromRaw(const std::array<Enum, N>& all, std::string_view raw) {
    for (const Enum value : all) {
        if (rawValue(value) == raw)
            return value;
    }
    return std::nullopt;
}

} // namespace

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
    return fromRaw(std::array{NoAudioMode::room, NoAudioMode::call}, raw);
}
std::optional<NoAudioSource> noAudioSourceFromRaw(std::string_view raw) {
    return fromRaw(allNoAudioSources, raw);
}
std::optional<NoAudioCause> noAudioCauseFromRaw(std::string_view raw) {
    return fromRaw(allNoAudioCauses, raw);
}
std::optional<NoAudioEvent> noAudioEventFromRaw(std::string_view raw) {
    return fromRaw(allNoAudioEvents, raw);
}
std::optional<NoAudioClearReason> noAudioClearReasonFromRaw(std::string_view raw) {
    return fromRaw(allNoAudioClearReasons, raw);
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
