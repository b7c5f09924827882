#pragma once

#include <optional>
#include <string>

namespace lumivane {

// A note written by a model writer: the Markdown, its proposed title, the parts left unsummarised and an
// optional closing line.
struct OnDeviceNoteResult {
    std::string markdown;
    std::string title;
    int skippedParts = 0;
    std::optional<std::string> footer;

    bool operator==(const OnDeviceNoteResult&) const = default;
};

} // namespace lumivane
