#pragma once

#include <optional>
#include <string_view>

namespace lumivane {

// How a start is set up: at once, or with the detailed setup sheet. Identity is the raw text.
enum class MeetingStartRoute { quick, detailed };

std::string_view rawValue(MeetingStartRoute route);
// Exactly "quick" or "detailed"; any other text gives no route.
std::optional<MeetingStartRoute> meetingStartRouteFromRaw(std::string_view raw);

} // namespace lumivane
