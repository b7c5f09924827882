#include "storage/PeopleStanding.h"

namespace lumivane {

const PeopleStanding& PeopleStanding::empty() {
    static const PeopleStanding standing;
    return standing;
}

PeopleStanding PeopleStandingReader::read(const std::vector<HubMeeting>& meetings, MeetingDatabase& database) {
    auto todos = HubReader::todos(meetings, todoLimit, database).items;
    auto decisions = HubReader::decisions(meetings, decisionLimit, database);
    return PeopleStanding{std::move(todos), std::move(decisions)};
}

} // namespace lumivane
