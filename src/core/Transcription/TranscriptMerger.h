#pragma once

#include "core/Models/TranscriptDocument.h"
#include "core/base/Instant.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace lumivane {

// Puts transcript lines on one timeline: channels merged, parts shifted, resumed parts appended.
namespace TranscriptMerger {

// Concatenates, drops lines with empty text, and sorts stably by start, microphone before system,
// then end.
std::vector<TranscriptSegment> merge(const std::vector<std::vector<TranscriptSegment>>& lists);
// Shifts every line by `offsetMilliseconds` (nothing clamped) and trims its text.
std::vector<TranscriptSegment> offset(const std::vector<TranscriptSegment>& segments, int64_t offsetMilliseconds);
// The existing lines unchanged, then the part merged and shifted by the offset (raised to 0).
std::vector<TranscriptSegment> appendingResumedPart(const std::vector<TranscriptSegment>& part,
                                                    const std::vector<TranscriptSegment>& existing,
                                                    int64_t offsetMilliseconds);
// The largest end; 0 for no lines.
int64_t endMilliseconds(const std::vector<TranscriptSegment>& segments);
// Where a resumed part begins on the meeting's clock: after the later of the transcript's end and the
// previous part's end, plus the pause between the parts.
int64_t resumedPartOffsetMilliseconds(int64_t existingEndMilliseconds, Instant meetingStartedAt,
                                      std::optional<Instant> previousEndedAt, Instant partStartedAt,
                                      std::optional<int64_t> previousAudioDurationMilliseconds);

} // namespace TranscriptMerger
} // namespace lumivane
