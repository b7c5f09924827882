#pragma once

#include "core/Models/RawNote.h"

#include <string>
#include <vector>

namespace lumivane {

// The moments the user marked while recording: timed typed-notes lines whose text is exactly
// "Marked moment", and the "## Moments you marked" section they become in a written note.
struct MarkedMoments {
    static constexpr const char* markText = "Marked moment";
    static constexpr const char* heading = "## Moments you marked";

    struct Split {
        std::vector<RawNote> marks;  // by time, earliest first
        std::vector<RawNote> typed;  // in their order
    };
    static Split split(const std::vector<RawNote>& notes);
    // The note without its marked-moments section (unchanged when it has none).
    static std::string removingSection(const std::string& note);
};

} // namespace lumivane
