#pragma once

#include "core/Templates/MeetingPrep.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The "From your prep" part of written notes.
namespace PrepSection {

inline constexpr std::string_view title = "From your prep";
inline constexpr std::string_view notDiscussed = "Not discussed";

// What a note writer's prompt adds for the owner's prep questions: the numbered questions and the
// request for one last topic answering them. Empty without questions; otherwise begins with two line
// breaks.
std::string promptInstructions(const std::optional<MeetingPrep>& prep);

struct SplitNote {
    // The note outside every prep section.
    std::string rest;
    // The bullets of the prep sections, each with its indented continuation lines.
    std::vector<std::string> sectionLines;
};
SplitNote splitSection(std::string_view markdown);

// The note with its prep section rebuilt at the end from the model's own points: each question keeps
// the first bullet that answers it, every other question reads "Not discussed". Unchanged without
// questions.
std::string finalize(std::string_view markdown, const std::optional<MeetingPrep>& prep);

} // namespace PrepSection
} // namespace lumivane
