#include "core/Speakers/MeetingSpeakerLabeler.h"

#include "core/Speakers/SpeakerAttribution.h"
#include "core/Speakers/TranscriptSpeakerNames.h"
#include "core/base/TypeName.h"
#include "core/concurrency/Cancellation.h"

#include <algorithm>
#include <limits>
#include <set>
#include <system_error>

namespace lumivane {

namespace {

std::int64_t shifted(std::int64_t offset, std::int64_t value) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(offset, value, &sum))
        return sum;
    return value > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

} // namespace

MeetingSpeakerLabeler::MeetingSpeakerLabeler(MeetingCaptureMode captureMode,
                                             std::vector<SpeakerSpan> timeline,
                                             std::shared_ptr<SpeakerDiarizer> diarizer,
                                             std::optional<std::filesystem::path> audioURL,
                                             std::int64_t audioOffsetMilliseconds,
                                             std::int64_t fromMilliseconds, Diagnostics diagnostics)
    : captureMode(captureMode), timeline(std::move(timeline)), diarizer(std::move(diarizer)),
      audioURL(std::move(audioURL)), audioOffsetMilliseconds(audioOffsetMilliseconds),
      fromMilliseconds(fromMilliseconds), diagnostics(std::move(diagnostics)) {}

TranscriptDocument MeetingSpeakerLabeler::label(const TranscriptDocument& document,
                                                const RunContext& context) const {
    TranscriptDocument working = document;
    for (const auto& pass : roomPasses)
        working = pass.label(working, context);

    const std::string_view generic = captureMode == MeetingCaptureMode::inPerson
                                         ? TranscriptSpeakerNames::room
                                         : TranscriptSpeakerNames::them;
    const bool anythingToName =
        std::any_of(working.segments.begin(), working.segments.end(), [&](const auto& line) {
            return line.speaker == generic && line.startMilliseconds >= fromMilliseconds;
        });
    if (!anythingToName)
        return working;

    const SpeakerAttribution::Options options;
    std::vector<DiarizedTurn> turns;
    std::error_code error;
    if (diarizer && audioURL && std::filesystem::exists(*audioURL, error)) {
        try {
            for (const auto& turn : diarizer->diarize(*audioURL, context)) {
                const std::int64_t start = shifted(audioOffsetMilliseconds, turn.startMilliseconds);
                turns.emplace_back(start,
                                   std::max(shifted(audioOffsetMilliseconds, turn.endMilliseconds), start),
                                   turn.cluster);
            }
        } catch (const CancellationError&) {
            return working;
        } catch (const std::exception& failure) {
            if (diagnostics)
                diagnostics("Voice split failed, type=" + qualifiedTypeName(failure));
            turns.clear();
        } catch (...) {
            if (diagnostics)
                diagnostics("Voice split failed, type=unknown");
            turns.clear();
        }
    }

    const auto result =
        SpeakerAttribution::label(working, captureMode, timeline, turns, fromMilliseconds, options);
    if (diagnostics) {
        std::set<std::int64_t> voices;
        for (const auto& turn : turns)
            voices.insert(turn.cluster);
        diagnostics("Speaker names: lines=" + std::to_string(result.eligible) +
                    " fromApp=" + std::to_string(result.namedFromApp) +
                    " fromVoice=" + std::to_string(result.namedFromVoice) +
                    " spans=" + std::to_string(timeline.size()) + " voices=" + std::to_string(voices.size()));
    }
    return result.document;
}

std::vector<DiarizedTurn> FallbackSpeakerDiarizer::diarize(const std::filesystem::path& audio,
                                                           const RunContext& context) {
    try {
        return primary_->diarize(audio, context);
    } catch (const CancellationError&) {
        throw CancellationError();
    } catch (const std::exception& failure) {
        if (onFallback_)
            onFallback_(failure);
    }
    return fallback_->diarize(audio, context);
}

} // namespace lumivane
