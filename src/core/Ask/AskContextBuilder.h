#pragma once

#include "core/KeepOnDevice/KeepOnDeviceWords.h"
#include "core/Models/TranscriptDocument.h"
#include "core/base/Instant.h"
#include "core/base/Uuid.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lumivane {

// The evidence a cloud model receives for a question across meetings (at most six meetings, each
// under a "## Title (date)" heading with its matched transcript lines and their neighbours, within
// 12,000 characters), and the split of an answer back into sections per meeting. Every length is in
// user-perceived characters.
struct AskContextBuilder {
    static constexpr int characterBudget = 12000;
    static constexpr int meetingLimit = 6;
    static constexpr int lineLimit = 40;

    // One meeting that may feed the evidence.
    struct Candidate {
        Uuid meetingID;
        std::string title;
        Instant startedAt;
        std::vector<TranscriptSegment> segments;
        // Start times of the transcript lines that matched the question.
        std::set<std::int64_t> matchingTimestamps;

        bool operator==(const Candidate&) const = default;

        // The copy an Ask turn keeps as a source: no transcript.
        Candidate withoutTranscript() const;
        // "Title (Tue, Mar 4, 2025, 14:05)" in the calendar's zone and locale (both empty: the current ones).
        std::string label(const DisplayCalendar& calendar = {}) const;
        // "Title (2025-03-04T14:05:00Z)".
        std::string timestampLabel() const;
        bool isNamed(const std::string& heading, const DisplayCalendar& calendar = {}) const;
    };

    struct AnswerSection {
        std::string markdown;
        std::optional<Uuid> meetingID;
        std::vector<TranscriptSegment> segments;
        bool operator==(const AnswerSection&) const = default;
    };

    static std::vector<std::string> searchWords(const std::string& question);
    static std::vector<Candidate> selectedCandidates(const std::vector<Candidate>& candidates);
    static std::vector<TranscriptSegment> contextLines(const Candidate& candidate);
    static std::string transcriptLine(const TranscriptSegment& segment);
    static std::string build(const std::string& question, const std::vector<Candidate>& candidates,
                             const DisplayCalendar& calendar = {});
    static std::string headingKey(const std::string& heading);
    static std::string readableHeading(const std::string& heading, const DisplayCalendar& calendar = {});
    static std::vector<AnswerSection> answerSections(const std::string& markdown, const std::vector<Candidate>& sources,
                                                     const DisplayCalendar& calendar = {});

    // The date of a label: the locale's pattern for the skeleton "EEEMMMdyjmm".
    static std::string formattedDate(Instant date, const DisplayCalendar& calendar);
    // A title on one line, cut to its first 160 characters.
    static std::string oneLineTitle(const std::string& title);
    // Newlines (U+000A to U+000D, U+0085, U+2028, U+2029) each replaced by one space.
    static std::string withNewlinesAsSpaces(const std::string& text);
};

} // namespace lumivane
