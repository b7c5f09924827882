#include "core/Library/ShortRecording.h"

#include "core/Localization/Localization.h"
#include "core/Transcription/TranscriptNonSpeech.h"
#include "core/base/Text.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

namespace lumivane {

long long ShortRecording::wordCount(std::string_view text) {
    if (text.empty()) return 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !words) return 0;
    const auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    words->setText(unicode);
    long long count = 0;
    for (int32_t end = words->next(); end != icu::BreakIterator::DONE; end = words->next()) {
        if (words->getRuleStatus() != UBRK_WORD_NONE) ++count;
    }
    return count;
}

long long ShortRecording::wordCount(const std::vector<TranscriptSegment>& segments) {
    std::string joined;
    bool first = true;
    for (const auto& segment : segments) {
        // The speech of a line: its text without non-speech labels; a line of labels only drops out.
        const auto stripped = TranscriptNonSpeech::strip(segment.text);
        const auto speech = stripped == segment.text ? stripped : trimmedWhitespaceAndNewlines(stripped);
        if (speech.empty()) continue;
        if (!first) joined += ' ';
        first = false;
        joined += speech;
    }
    return wordCount(joined);
}

bool ShortRecording::isVeryShort(std::optional<double> audioSeconds, std::optional<long long> words) {
    return (audioSeconds && *audioSeconds < minimumSeconds) || (words && *words < minimumWords);
}

bool ShortRecording::applies(const MeetingMetadata& meeting) {
    return meeting.status != MeetingStatus::ready && !meeting.importedFrom && !meeting.pendingResumedPart &&
           (!meeting.resumedAt || meeting.resumedAt->empty());
}

bool ShortRecording::isWaitingForKeep(const MeetingMetadata& meeting) {
    return meeting.awaitingKeep && meeting.status == MeetingStatus::ready && !meeting.pendingResumedPart;
}

std::optional<double> ShortRecordingGate::audioSeconds(std::optional<double> measured, const MeetingMetadata& metadata) {
    if (measured) return measured;
    return metadata.recordedDuration();
}

bool ShortRecordingGate::isVeryShortAtStop(std::optional<double> audioSeconds,
                                           const std::optional<std::vector<TranscriptSegment>>& liveSegments) {
    if (audioSeconds && *audioSeconds < ShortRecording::minimumSeconds) return true;
    return liveSegments && ShortRecording::wordCount(*liveSegments) < ShortRecording::minimumWords;
}

ShortRecordingGate::Verdict ShortRecordingGate::verdict(const MeetingMetadata& meeting, const std::vector<TranscriptSegment>& transcript,
                                                        std::optional<double> audioSeconds, bool exempt) {
    if (exempt || !ShortRecording::applies(meeting)) return Verdict::notAsked();
    const auto words = ShortRecording::wordCount(transcript);
    if ((audioSeconds && *audioSeconds < ShortRecording::minimumSeconds) || words < ShortRecording::minimumWords) {
        return Verdict::hold(words);
    }
    return Verdict::writeNote();
}

MeetingMetadata ShortRecordingGate::held(const MeetingMetadata& meeting, const MeetingMetadata& latest) {
    auto record = meeting;
    record.status = MeetingStatus::ready;
    record.awaitingKeep = true;
    record.title = latest.title;
    record.titleIsUserOwned = latest.titleIsUserOwned;
    record.titleIsGuess = latest.titleIsGuess;
    record.folderID = latest.folderID;
    return record;
}

std::optional<MeetingMetadata> ShortRecordingGate::keeping(const MeetingMetadata& meeting, const Uuid& meetingID) {
    if (!mayDiscard(meeting, meetingID)) return std::nullopt;
    auto record = meeting;
    record.awaitingKeep = false;
    return record;
}

bool ShortRecordingGate::mayDiscard(const MeetingMetadata& meeting, const Uuid& meetingID) {
    return meeting.id == meetingID && meeting.awaitingKeep && meeting.status == MeetingStatus::ready;
}

#define LUMIVANE_ONCE_TEXT(name, english)                                                                              \
    const std::string& ShortRecordingCopy::name() {                                                                    \
        static const std::string text = L(english);                                                                    \
        return text;                                                                                                   \
    }
LUMIVANE_ONCE_TEXT(question, "Very short recording.")
LUMIVANE_ONCE_TEXT(discard, "Discard")
LUMIVANE_ONCE_TEXT(keep, "Keep")
LUMIVANE_ONCE_TEXT(tag, "Short")
LUMIVANE_ONCE_TEXT(noNoteYet, "No note yet. Keep it to write one.")
LUMIVANE_ONCE_TEXT(chipWaiting, "Waiting for Keep")
LUMIVANE_ONCE_TEXT(chipWaitingHelp, "No note is written until you keep this recording.")
LUMIVANE_ONCE_TEXT(accessibilityLine, "Very short recording. Discard or Keep.")
LUMIVANE_ONCE_TEXT(keptElsewhere, "Kept. The note is written on the device that recorded it.")
LUMIVANE_ONCE_TEXT(couldNotKeep, "Could not keep this recording. It is still waiting.")
LUMIVANE_ONCE_TEXT(couldNotDiscard, "Could not discard this recording. It is still waiting.")
#undef LUMIVANE_ONCE_TEXT

} // namespace lumivane
