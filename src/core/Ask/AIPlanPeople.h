#pragma once

#include "core/People/PeopleDirectory.h"
#include "core/base/Uuid.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The keys that name a person or a company as the target of an Ask or a playbook run: a person's own
// key, or "company:" followed by the company's upper-case identifier.
struct AIPlanPeople {
    static constexpr std::string_view companyPrefix = "company:";

    struct Target {
        std::string name;
        std::vector<Uuid> meetingIDs;
        bool operator==(const Target&) const = default;
    };

    static std::string companyKey(const Uuid& companyID);
    static std::optional<Uuid> companyID(std::string_view key);
    // The company a company key names; otherwise (also for a company the directory lacks) the person
    // whose key is the whole text.
    static std::optional<Target> target(const std::string& key, const PeopleDirectory& directory);
    // The other meetings of every person who was in this one.
    static std::set<Uuid> historyIDs(const Uuid& meetingID, const PeopleDirectory& directory);
};

} // namespace lumivane
