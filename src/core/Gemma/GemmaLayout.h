#pragma once

#include "core/Models/MeetingMetadata.h"
#include "core/Models/RawNote.h"
#include "core/Models/TranscriptDocument.h"
#include "core/OnDeviceNotes/NumberedSentence.h"
#include "core/Processing/NoteStyle.h"
#include "core/Processing/StablePrompt.h"
#include "core/Templates/MeetingTemplate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// The local model's prompt for a meeting or one stretch of it. The head never names a speaker: turns
// are labelled by where their sound came from ("Me", "Them", "Room") and the names behind the labels
// go in the tail, so the head only grows while a meeting runs and a primed prefix stays valid.
namespace GemmaLayout {

struct TurnVoices {
    std::string label;
    std::vector<std::string> names;  // distinct, in order of first appearance
    bool operator==(const TurnVoices&) const = default;
};

// Speech segments made ready for prompts: each with its stable label as speaker and its text trimmed,
// and beside it the segment's own speaker name (or the label when it has none).
struct Prepared {
    std::vector<TranscriptSegment> stable;
    std::vector<std::string> names;

    Prepared() = default;
    Prepared(const std::vector<TranscriptSegment>& segments, MeetingCaptureMode mode);

    std::size_t count() const { return stable.size(); }
    bool isEmpty() const { return stable.empty(); }
};

struct Built {
    StablePrompt prompt;
    std::vector<NumberedSentence> turns;
};

struct Context {
    MeetingMetadata meeting;
    std::vector<RawNote> rawNotes;
    std::optional<std::string> profile;
    std::optional<std::string> language;
    NoteStyle style = NoteStyle::standard;
    std::optional<MeetingTemplate> meetingTemplate;
    std::optional<std::string> namesLine;
};

struct Turns {
    std::vector<NumberedSentence> turns;
    std::vector<TurnVoices> voices;
};

std::string stableLabel(MeetingCaptureMode mode, AudioChannel channel);
// The numbered turns of segments first..last (both included, `last` clamped), ids from 1.
Turns turns(const Prepared& prepared, std::int64_t first, std::int64_t last);
// "## Who spoke" with the names behind each label; empty when no label has a name of its own.
std::string whoSpoke(const std::vector<TurnVoices>& voices);
// Runs of consecutive ids: "3-5, 9".
std::string idRanges(const std::vector<std::int64_t>& ids);
Built build(const Prepared& prepared, std::int64_t first, std::int64_t last, const Context& context);
// The head for the closed turns of segments that already carry stable labels: every turn but the last,
// which may still grow.
std::string closedHead(const std::vector<TranscriptSegment>& segments, const MeetingMetadata& meeting, NoteStyle style,
                       const std::optional<MeetingTemplate>& meetingTemplate, const std::optional<std::string>& namesLine);

} // namespace GemmaLayout

} // namespace lumivane
