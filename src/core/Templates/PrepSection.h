#pragma once

#include "core/Templates/MeetingPrep.h"

#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// The "From your prep" part of written notes.
namespace PrepSection {

inline constexpr std::string_view title = "From your prep";

// What a note writer's prompt adds for the owner's prep questions: the numbered questions and the
// request for one last topic answering them. Empty without questions; otherwise begins with two line
// breaks.
std::string promptInstructions(const std::optional<MeetingPrep>& prep);

} // namespace PrepSection
} // namespace lumivane
