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

// A company formed from a work domain.
struct PeopleCompany {
    Uuid id;
    std::string name;
    std::vector<std::string> people; // the ids of its people, in directory order
    std::vector<Uuid> meetingIDs;    // newest first
    bool operator==(const PeopleCompany&) const = default;
};

// The people of the library, in people order, and their companies.
struct PeopleDirectory {
    std::vector<PeoplePerson> people;
    std::vector<PeopleCompany> companies;

    // The first person with that key.
    const PeoplePerson* person(const std::string& key) const {
        for (const auto& candidate : people)
            if (candidate.id == key) return &candidate;
        return nullptr;
    }
    // The first company with that id.
    const PeopleCompany* company(const Uuid& id) const {
        for (const auto& candidate : companies)
            if (candidate.id == id) return &candidate;
        return nullptr;
    }

    bool operator==(const PeopleDirectory&) const = default;
};

} // namespace lumivane
