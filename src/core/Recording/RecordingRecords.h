#pragma once

#include "core/Models/MeetingMetadata.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace lumivane {

// The records and file names a recording moves through, as plain rules.
namespace RecordingRecords {

// A new record of the same meeting that keeps what the user and the start chose (identity, title, start,
// template, mode, folder, consent, event, title flags, keep-on-this-computer, call upgrade, pin, language,
// prep) in `status`, with no end and every other field as a new record has it.
MeetingMetadata carried(const MeetingMetadata& record, MeetingStatus status);

// The first free pause segment beside the two channel files: "<stem>.resume.wav", then
// "<stem>.resume-2.wav", "<stem>.resume-3.wav" …, in the microphone file's folder. A pair is free when
// neither file nor either hidden chunk folder exists.
std::pair<std::filesystem::path, std::filesystem::path> unusedPauseSegmentURLs(const std::filesystem::path& microphone,
                                                                               const std::filesystem::path& system);

// The hidden chunk folders the silence watch reads: the microphone's, and the call audio's in a conversation.
std::vector<std::filesystem::path> silenceChunkDirectories(const std::filesystem::path& microphone,
                                                           const std::filesystem::path& system,
                                                           MeetingCaptureMode mode);

// A stored number of minutes as the silence watch takes it: at least 1.
std::int64_t atLeastOneMinute(std::optional<std::int64_t> stored, std::int64_t fallback);

// Seconds as whole milliseconds, halves away from zero.
std::int64_t roundedMilliseconds(double seconds);

// The recorded audio of a stopped capture: the longer channel file when one can be read, else the
// capture's own span, never below 0.
double recordedSecondsAtStop(std::optional<double> measured, Instant startedAt, Instant endedAt);

} // namespace RecordingRecords

} // namespace lumivane
