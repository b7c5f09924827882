#pragma once

#include "core/Templates/MeetingPlaybook.h"

namespace lumivane {

// The built-in playbooks that other features name directly. Built once, on first use.
struct MeetingPlaybookCatalog {
    static const MeetingPlaybook& whatDidIMiss();
    static const MeetingPlaybook& explainTerm();
    static const MeetingPlaybook& turnIntoTask();
    static const MeetingPlaybook& allOpenTodos();
};

} // namespace lumivane
