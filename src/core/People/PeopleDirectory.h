#pragma once

#include "core/People/EmailTypes.h"
#include "core/base/Uuid.h"

#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// One person the user has met in meetings.
struct PeoplePerson {
    std::string id;   // stable across builds
    std::string name; // display name
    std::optional<EmailDomain> company;
    std::vector<Uuid> meetingIDs; // newest first, without repeats
    bool operator==(const PeoplePerson&) const = default;
};

// The people of the library, in people order.
struct PeopleDirectory {
    std::vector<PeoplePerson> people;
    bool operator==(const PeopleDirectory&) const = default;
};

} // namespace lumivane
