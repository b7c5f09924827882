#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace lumivane {

// The words the silence watch speaks in. Raw values of causes and clear reasons are written to the
// diagnostics log when a notice is shown or cleared, so they never change.

enum class NoAudioMode { room, call };

enum class NoAudioSource { microphone, callAudio };

enum class NoAudioCause { microphoneSilent, microphoneFaint, callAudioBlocked };

enum class NoAudioEvent { microphoneChanged, callAudioStarted, callAudioBlocked, keepRecording };

enum class NoAudioClearReason { soundArrived, sourceChanged, dismissed };

std::string_view rawValue(NoAudioMode mode);
std::string_view rawValue(NoAudioSource source);
std::string_view rawValue(NoAudioCause cause);
std::string_view rawValue(NoAudioEvent event);
std::string_view rawValue(NoAudioClearReason reason);

// Exact, case-sensitive readers of the raw values.
std::optional<NoAudioMode> noAudioModeFromRaw(std::string_view raw);
std::optional<NoAudioSource> noAudioSourceFromRaw(std::string_view raw);
std::optional<NoAudioCause> noAudioCauseFromRaw(std::string_view raw);
std::optional<NoAudioEvent> noAudioEventFromRaw(std::string_view raw);
std::optional<NoAudioClearReason> noAudioClearReasonFromRaw(std::string_view raw);

// A cause read from its wire text; a missing text or one that is not exactly a raw value gives none.
std::optional<NoAudioCause> noAudioCauseFromWire(const std::optional<std::string_view>& wire);

// The source whose silence a cause reports.
NoAudioSource source(NoAudioCause cause);

inline constexpr std::array<NoAudioSource, 2> allNoAudioSources{NoAudioSource::microphone,
                                                                NoAudioSource::callAudio};
inline constexpr std::array<NoAudioCause, 3> allNoAudioCauses{
    NoAudioCause::microphoneSilent, NoAudioCause::microphoneFaint, NoAudioCause::callAudioBlocked};
inline constexpr std::array<NoAudioEvent, 4> allNoAudioEvents{
    NoAudioEvent::microphoneChanged, NoAudioEvent::callAudioStarted, NoAudioEvent::callAudioBlocked,
    NoAudioEvent::keepRecording};
inline constexpr std::array<NoAudioClearReason, 3> allNoAudioClearReasons{
    NoAudioClearReason::soundArrived, NoAudioClearReason::sourceChanged, NoAudioClearReason::dismissed};

} // namespace lumivane
