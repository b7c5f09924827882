#pragma once

#include "core/Models/MeetingMetadata.h"
#include "core/Models/TranscriptDocument.h"
#include "core/Speakers/DiarizedTurn.h"
#include "core/Speakers/SpeakerTimeline.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// Names the lines of the other side of a call (or of a room) that still carry the generic label, from
// the names the meeting app showed while they spoke and from the voice clusters of a diarizer. App names
// win; a voice cluster mostly named one way passes that name on; a short unnamed line between two lines
// of one name takes it; remaining voices are numbered.
struct SpeakerAttribution {
    SpeakerAttribution() = delete;

    struct Options {
        std::int64_t leadMilliseconds = 700;
        std::int64_t trailMilliseconds = 300;
        double minimumCoverage = 0.3;
        std::int64_t minimumOverlapMilliseconds = 1200;
        double crosstalkRatio = 0.8;
        double clusterAgreement = 0.7;
        std::int64_t minimumClusterNamedMilliseconds = 2000;
        std::int64_t bridgeGapMilliseconds = 2500;
        double minimumTurnCoverage = 0.3;

        bool operator==(const Options&) const = default;
    };

    struct Result {
        TranscriptDocument document;
        std::int64_t namedFromApp = 0;
        std::int64_t namedFromVoice = 0;
        std::int64_t eligible = 0;

        bool operator==(const Result&) const = default;
    };

    // One name dominates a line (`named`, with the app it was seen in), or several overlap it by similar
    // amounts (`crosstalk`, largest overlap first).
    struct TimelineChoice {
        enum class Kind { named, crosstalk };
        Kind kind = Kind::named;
        std::string name;                    // named
        std::string app;                     // named
        std::vector<std::string> candidates; // crosstalk

        static TimelineChoice makeNamed(std::string name, std::string app) {
            return {Kind::named, std::move(name), std::move(app), {}};
        }
        static TimelineChoice makeCrosstalk(std::vector<std::string> candidates) {
            return {Kind::crosstalk, {}, {}, std::move(candidates)};
        }

        bool operator==(const TimelineChoice&) const = default;
    };

    // Lines starting before `fromMilliseconds` are left alone. Spans and turns may come in any order.
    static Result label(const TranscriptDocument& document, MeetingCaptureMode captureMode,
                        const std::vector<SpeakerSpan>& timeline, const std::vector<DiarizedTurn>& turns,
                        std::int64_t fromMilliseconds, const Options& options);
    // With the default options.
    static Result label(const TranscriptDocument& document, MeetingCaptureMode captureMode,
                        const std::vector<SpeakerSpan>& timeline, const std::vector<DiarizedTurn>& turns,
                        std::int64_t fromMilliseconds);

    static std::optional<TimelineChoice> timelineChoice(const TranscriptSegment& line,
                                                        const std::vector<SpeakerSpan>& spans,
                                                        const Options& options);
    static std::optional<std::int64_t> dominantCluster(const TranscriptSegment& line,
                                                       const std::vector<DiarizedTurn>& turns,
                                                       const Options& options);
};

} // namespace lumivane
