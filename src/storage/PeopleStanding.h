#pragma once

#include "storage/Hub/HubReader.h"

#include <cstdint>
#include <vector>

namespace lumivane {

class MeetingDatabase;

// What is still standing between the user and one person: the open to-dos and the latest decisions of
// the person's meetings.
struct PeopleStanding {
    std::vector<HubTodo> todos;
    std::vector<HubDecision> decisions;

    static const PeopleStanding& empty();
    bool isEmpty() const { return todos.empty() && decisions.empty(); }
    bool operator==(const PeopleStanding&) const = default;
};

struct PeopleStandingReader {
    static constexpr std::int64_t todoLimit = 8;
    static constexpr std::int64_t decisionLimit = 6;

    // Newest meetings first, in the hubs' order. Never fails: what cannot be read reads as empty. Waits for
    // the database's turn, to-dos first, then decisions.
    static PeopleStanding read(const std::vector<HubMeeting>& meetings, MeetingDatabase& database);
};

} // namespace lumivane
