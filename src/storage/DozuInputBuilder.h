#pragma once

#include "core/Library/MeetingFolderStore.h"
#include "core/Models/MeetingMetadata.h"
#include "core/People/PeopleDirectory.h"
#include "core/base/Instant.h"
#include "core/base/Uuid.h"
#include "dozu_map/DozuInput.h"
#include "storage/HubTodoRow.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace lumivane {

class MeetingDatabase;

// What the dozu host holds in memory for one build of the dozu's input.
struct DozuInputSource {
    std::vector<MeetingMetadata> meetings; // every meeting and typed note, in the host's order
    std::vector<MeetingFolder> folders;
    std::optional<PeopleDirectory> people; // absent: people come from the names stored on meetings
    std::vector<std::string> myNames;      // the user's own names as written
    std::unordered_map<Uuid, std::string> overviews; // folder → overview text
};

// Turns the library and the index into the dozu's input.
struct DozuInputBuilder {
    // Neither still recording nor paused, and not a short recording waiting for the keep decision.
    static bool isShown(const MeetingMetadata& meeting);
    // "yyyy-MM-dd" of the instant's calendar day in the time zone (an IANA identifier; an unknown one
    // counts as UTC).
    static std::string localDay(Instant instant, const std::string& timeZone);
    // Milliseconds since 1970, rounded down.
    static std::int64_t milliseconds(Instant instant);

    // The whole input: shown meetings as items, folders as hubs, and from the index the links, open
    // to-dos, decisions, ticks and (without a directory) the people named on meetings. Five whole-table
    // reads at most; fails only with the database's errors, and then returns nothing partial.
    static DozuInput build(const DozuInputSource& source, MeetingDatabase& database, Instant now,
                           const std::string& timeZone);

    // The dozu's to-do for an open to-do row: text without owner, time code or anchors; the row's seconds.
    static DozuInput::Todo todo(const HubTodoRow& row);
    // Whether `row` is still the to-do the dozu showed (so a tick on the map may apply to it).
    static bool tickMatches(const DozuInput::Todo& todo, const HubTodoRow& row);

    // For an input without ticks: sets `todosDone` of every item of `month` ("yyyy-MM") from the ticked
    // to-dos of its stored written note and typed notes. A failed read counts as none; never fails.
    static DozuInput fillingTodosDone(DozuInput input, const std::string& month, MeetingDatabase& database);
};

} // namespace lumivane
