#pragma once

#include "storage/Hub/HubReader.h"

#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// What one tick from a hub did.
enum class HubTickOutcome { done, changed, failed };

// Ticks or unticks one to-do in its note's text; nothing when the to-do can no longer be found
// safely (edited, removed, already in the wanted state, or the change would touch another item).
// They never write files: the caller reads, applies and writes back.
struct HubTickRules {
    static std::optional<std::string> tickingWrittenNote(std::string_view note, const HubTodoReference& todo, bool checked);
    static std::optional<std::string> tickingOwnNote(std::string_view stored, const HubTodoReference& todo, bool checked);
};

// The message of a tick that met a changed to-do; looked up once per run.
struct HubTickWords {
    static const std::string& changedTitle();
    static const std::string& changedLead();
    static const std::string& changedMessage();
    static const std::string& changedSentence();
};

} // namespace lumivane
