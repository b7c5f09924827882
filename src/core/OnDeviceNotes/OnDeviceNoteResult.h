#pragma once

#include <optional>
#include <string>

namespace lumivane {

// The finished note of a note writer: the Markdown, the title the merge proposed, the number of
// transcript stretches the note leaves unsummarised (after joining neighbours) and an optional closing
// line (the on-device writer leaves it out).
struct OnDeviceNoteResult {
    std::string markdown;
    std::string title;
    int skippedParts = 0;
    std::optional<std::string> footer;

    bool operator==(const OnDeviceNoteResult&) const = default;
};

} // namespace lumivane
