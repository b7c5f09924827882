#include "core/Ask/AIPlanPeople.h"

#include <algorithm>

namespace lumivane {

std::string AIPlanPeople::companyKey(const Uuid& companyID) {
    return std::string(companyPrefix) + companyID.uuidString();
}

std::optional<Uuid> AIPlanPeople::companyID(std::string_view key) {
    if (!key.starts_with(companyPrefix)) return std::nullopt;
    return Uuid::parse(key.substr(companyPrefix.size()));
}

std::optional<AIPlanPeople::Target> AIPlanPeople::target(const std::string& key, const PeopleDirectory& directory) {
    if (const auto id = companyID(key))
        if (const auto* company = directory.company(*id)) return Target{company->name, company->meetingIDs};
    if (const auto* person = directory.person(key)) return Target{person->name, person->meetingIDs};
    return std::nullopt;
}

std::set<Uuid> AIPlanPeople::historyIDs(const Uuid& meetingID, const PeopleDirectory& directory) {
    std::set<Uuid> ids;
    for (const auto& person : directory.people)
        if (std::find(person.meetingIDs.begin(), person.meetingIDs.end(), meetingID) != person.meetingIDs.end())
            ids.insert(person.meetingIDs.begin(), person.meetingIDs.end());
    ids.erase(meetingID);
    return ids;
}

} // namespace lumivane
