#pragma once

#include "core/Templates/PrepQuestion.h"
#include "core/base/Instant.h"

#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// A note template: the headings of the written note, a line of guidance for the note writer and the
// questions to prepare before the meeting. Built-ins carry no dates.
struct MeetingTemplate {
    std::string id;
    std::string displayName;
    std::vector<std::string> sections;
    std::string promptGuidance;
    std::vector<PrepQuestion> before;
    std::optional<Instant> createdAt;
    std::optional<Instant> updatedAt;

    // Whether the catalog has a built-in of this id; the other fields may differ.
    bool isBuiltIn() const;

    bool operator==(const MeetingTemplate&) const = default;
};

} // namespace lumivane
