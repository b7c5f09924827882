#pragma once

#include "core/Models/MeetingMetadata.h"
#include "core/Models/RawNote.h"
#include "core/Models/TranscriptDocument.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumivane {

// The note written without any language model: the clearest decisions, actions and key sentences of
// the transcript in time order with their clock times, woven with the meeting's typed notes.
// Deterministic: the same meeting always gives the same text.
class LocalSmartSummaryBuilder {
public:
    static constexpr std::string_view highlightsHeading = "Highlights from the transcript";
    static constexpr std::string_view fallbackFooter = "Rough highlights. Tap Improve for a full note.";

    std::string build(const MeetingMetadata& meeting, const TranscriptDocument& transcript,
                      const std::vector<RawNote>& rawNotes) const;

    using TimedLine = std::pair<int64_t, std::string>;
    // Transcript lines and typed lines in note order: by time, a transcript line before a typed one.
    static std::vector<std::string> weave(const std::vector<TimedLine>& transcript, const std::vector<TimedLine>& typed);
    // The wording shown for a sentence: an aside after " -- " taken when it stands alone, hedging
    // lead-ins dropped, first letter upper-cased.
    static std::string tidied(std::string_view sentence);
};

} // namespace lumivane
