#include "app/Model/MeetingStartRoute.h"

namespace lumivane {

std::string_view rawValue(MeetingStartRoute route) {
    return route == MeetingStartRoute::quick ? "quick" : "detailed";
}

std::optional<MeetingStartRoute> meetingStartRouteFromRaw(std::string_view raw) {
    if (raw == "quick")
        return MeetingStartRoute::quick;
    if (raw == "detailed")
        return MeetingStartRoute::detailed;
    return std::nullopt;
}

} // namespace lumivane
