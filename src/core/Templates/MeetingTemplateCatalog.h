#pragma once

#include "core/Templates/MeetingTemplate.h"

#include <optional>
#include <string_view>
#include <vector>

namespace lumivane {

// The templates built into the application. A meeting whose template id names none of them follows
// General.
namespace MeetingTemplateCatalog {

const MeetingTemplate& general();
const MeetingTemplate& oneOnOne();
const MeetingTemplate& standup();
const MeetingTemplate& salesCall();
const MeetingTemplate& interview();
const MeetingTemplate& userResearch();
// The six built-ins in their fixed order.
const std::vector<MeetingTemplate>& builtIns();

// The built-in with exactly this id (case-sensitive, untrimmed).
std::optional<MeetingTemplate> templateWithID(std::string_view id);
// That built-in, or General.
const MeetingTemplate& resolving(std::string_view id);

} // namespace MeetingTemplateCatalog
} // namespace lumivane
