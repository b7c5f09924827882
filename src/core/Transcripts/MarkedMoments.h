#pragma once

#include "core/Models/RawNote.h"
#include "core/Models/TranscriptDocument.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// The moments the user marked while recording: timed typed-notes lines whose text is exactly
// "Marked moment", and the "## Moments you marked" section they become in a written note.
struct MarkedMoments {
    static constexpr const char* markText = "Marked moment";
    static constexpr const char* heading = "## Moments you marked";
    // A mark this close before a line's start or after its end still counts as near the line.
    static constexpr std::int64_t nearbyMilliseconds = 8000;
    // The longest quote left whole, in characters.
    static constexpr std::size_t quoteLimit = 220;

    struct Split {
        std::vector<RawNote> marks; // by time, earliest first
        std::vector<RawNote> typed; // in their order
    };
    static Split split(const std::vector<RawNote>& notes);
    // The note with its marked-moments section rebuilt at the end: one line per marked second, the
    // words said then and the time. Without marks the note comes back unchanged.
    static std::string appending(const std::string& note, const std::vector<RawNote>& marks,
                                 const TranscriptDocument& transcript);
    // The note without its marked-moments section (unchanged when it has none).
    static std::string removingSection(const std::string& note);
    // The words said around `milliseconds`, shortened and freed of Markdown marks; nothing when no
    // speech is near it.
    static std::optional<std::string> quote(std::int64_t milliseconds,
                                            const std::vector<TranscriptSegment>& segments);
};

} // namespace lumivane
