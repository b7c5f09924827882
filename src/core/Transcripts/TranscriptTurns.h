#pragma once

#include "core/Models/TranscriptDocument.h"
#include "core/OnDeviceNotes/NumberedSentence.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumivane {

// Numbered turns a note writer shows a model so it can cite the transcript by number: consecutive
// segments of one speaker within a minute of the turn's first segment.
struct TranscriptTurns {
    static constexpr std::int64_t maximumMilliseconds = 60'000;

    struct Turn {
        NumberedSentence turn;
        // Indexes of the input segments that form the turn.
        std::vector<std::size_t> members;

        bool operator==(const Turn&) const = default;
    };

    // Segments whose text is only white space are in no turn; ids run 1, 2, 3 ...
    static std::vector<Turn> numberWithMembers(const std::vector<TranscriptSegment>& segments);
    static std::vector<NumberedSentence> number(const std::vector<TranscriptSegment>& segments);
    // "3. Speaker: text".
    static std::string line(const NumberedSentence& turn);
};

} // namespace lumivane
