#pragma once

#include <string>

namespace lumivane {

// One question a template asks before the meeting.
struct PrepQuestion {
    std::string id;
    std::string prompt;

    bool operator==(const PrepQuestion&) const = default;
};

} // namespace lumivane
