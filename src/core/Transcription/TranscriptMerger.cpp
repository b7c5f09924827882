#include "core/Transcription/TranscriptMerger.h"

#include "core/text/UnicodeText.h"

#include <algorithm>
#include <cmath>

namespace lumivane::TranscriptMerger {

std::vector<TranscriptSegment> merge(const std::vector<std::vector<TranscriptSegment>>& lists) {
    std::vector<TranscriptSegment> all;
    for (const auto& list : lists)
        for (const auto& segment : list)
            if (!segment.text.empty()) all.push_back(segment);
    std::stable_sort(all.begin(), all.end(), [](const TranscriptSegment& a, const TranscriptSegment& b) {
        if (a.startMilliseconds != b.startMilliseconds) return a.startMilliseconds < b.startMilliseconds;
        if (a.channel != b.channel) return a.channel == AudioChannel::microphone;
        return a.endMilliseconds < b.endMilliseconds;
    });
    return all;
}

std::vector<TranscriptSegment> offset(const std::vector<TranscriptSegment>& segments, int64_t offsetMilliseconds) {
    std::vector<TranscriptSegment> shifted;
    shifted.reserve(segments.size());
    for (auto segment : segments) {
        segment.startMilliseconds += offsetMilliseconds;
        segment.endMilliseconds += offsetMilliseconds;
        segment.text = text::trimmed(segment.text);
        shifted.push_back(std::move(segment));
    }
    return shifted;
}

std::vector<TranscriptSegment> appendingResumedPart(const std::vector<TranscriptSegment>& part,
                                                    const std::vector<TranscriptSegment>& existing,
                                                    int64_t offsetMilliseconds) {
    auto combined = existing;
    for (auto& segment : offset(merge({part}), std::max<int64_t>(offsetMilliseconds, 0))) combined.push_back(std::move(segment));
    return combined;
}

int64_t endMilliseconds(const std::vector<TranscriptSegment>& segments) {
    if (segments.empty()) return 0;
    int64_t end = segments.front().endMilliseconds;
    for (const auto& segment : segments) end = std::max(end, segment.endMilliseconds);
    return end;
}

namespace {
int64_t milliseconds(double seconds) {
    if (!(std::isfinite(seconds) && seconds > 0)) return 0;
    const double rounded = std::round(seconds * 1000);
    constexpr double limit = 2305843009213693952.0; // 2^61
    if (rounded >= limit) return 2305843009213693951LL;
    return static_cast<int64_t>(rounded);
}
} // namespace

int64_t resumedPartOffsetMilliseconds(int64_t existingEndMilliseconds, Instant meetingStartedAt,
                                      std::optional<Instant> previousEndedAt, Instant partStartedAt,
                                      std::optional<int64_t> previousAudioDurationMilliseconds) {
    const int64_t base = std::max<int64_t>(existingEndMilliseconds, 0);
    if (!previousEndedAt) {
        return previousAudioDurationMilliseconds ? std::max(base, *previousAudioDurationMilliseconds) : base;
    }
    return std::max(base, milliseconds(*previousEndedAt - meetingStartedAt)) +
           milliseconds(partStartedAt - *previousEndedAt);
}

} // namespace lumivane::TranscriptMerger
