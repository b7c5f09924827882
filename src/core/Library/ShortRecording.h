#pragma once

#include "core/Models/MeetingMetadata.h"
#include "core/Models/TranscriptDocument.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The rule that holds a very short recording (under 30 s of audio or under 8 words) until the user
// keeps it, instead of writing a note.
struct ShortRecording {
    static constexpr double minimumSeconds = 30;
    static constexpr long long minimumWords = 8;

    // Unicode word segmentation; white space and punctuation are not words.
    static long long wordCount(std::string_view text);
    // Spoken words only: non-speech labels ("[music]") are left out.
    static long long wordCount(const std::vector<TranscriptSegment>& segments);
    static bool isVeryShort(std::optional<double> audioSeconds, std::optional<long long> words);
    static bool applies(const MeetingMetadata& meeting);
    static bool isWaitingForKeep(const MeetingMetadata& meeting);
};

struct ShortRecordingGate {
    struct Verdict {
        enum class Kind { hold, notAsked, writeNote };
        Kind kind = Kind::notAsked;
        long long words = 0; // for hold

        static Verdict hold(long long words) { return {Kind::hold, words}; }
        static Verdict notAsked() { return {Kind::notAsked, 0}; }
        static Verdict writeNote() { return {Kind::writeNote, 0}; }
        bool operator==(const Verdict&) const = default;
    };

    static std::optional<double> audioSeconds(std::optional<double> measured, const MeetingMetadata& metadata);
    static bool isVeryShortAtStop(std::optional<double> audioSeconds, const std::optional<std::vector<TranscriptSegment>>& liveSegments);
    static Verdict verdict(const MeetingMetadata& meeting, const std::vector<TranscriptSegment>& transcript,
                           std::optional<double> audioSeconds, bool exempt);
    static MeetingMetadata held(const MeetingMetadata& meeting, const MeetingMetadata& latest);
    static std::optional<MeetingMetadata> keeping(const MeetingMetadata& meeting, const Uuid& meetingID);
    static bool mayDiscard(const MeetingMetadata& meeting, const Uuid& meetingID);
};

// The fixed texts of a held recording, looked up once per process.
struct ShortRecordingCopy {
    static const std::string& question();
    static const std::string& discard();
    static const std::string& keep();
    static const std::string& tag();
    static const std::string& noNoteYet();
    static const std::string& chipWaiting();
    static const std::string& chipWaitingHelp();
    static const std::string& accessibilityLine();
    static const std::string& keptElsewhere();
    static const std::string& couldNotKeep();
    static const std::string& couldNotDiscard();
};

} // namespace lumivane
