#include "storage/Hub/HubReader.h"

#include "core/NoteAnchors.h"
#include "core/base/Text.h"
#include "storage/Hub/HubContent.h"
#include "storage/MeetingDatabase.h"

#include <unordered_map>

namespace lumivane {
namespace {

std::pair<std::vector<Uuid>, std::unordered_map<Uuid, const HubMeeting*>> indexed(const std::vector<HubMeeting>& meetings) {
    std::vector<Uuid> ids;
    std::unordered_map<Uuid, const HubMeeting*> byID;
    for (const auto& meeting : meetings) {
        ids.push_back(meeting.id);
        byID.emplace(meeting.id, &meeting); // the first meeting of an identifier wins
    }
    return {std::move(ids), std::move(byID)};
}

} // namespace

std::string HubDecision::text() const { return trimmedWhitespaceAndNewlines(NoteAnchors::strippingAnchors(row.text)); }

std::string HubReader::normalized(std::string_view text) { return trimmedWhitespaceAndNewlines(text); }

HubReader::Todos HubReader::todos(const std::vector<HubMeeting>& meetings, std::optional<std::int64_t> limit, MeetingDatabase& database) {
    if (meetings.empty()) return {};
    const auto [ids, byID] = indexed(meetings);
    std::int64_t total = 0;
    std::vector<HubTodoRow> rows;
    try {
        total = database.openTodoCount(ids);
    } catch (const std::exception&) {
        total = 0;
    }
    try {
        rows = database.openTodos(ids, limit, 0);
    } catch (const std::exception&) {
        rows.clear();
    }
    Todos result;
    result.total = total;
    std::unordered_map<std::string, std::int64_t> seen;
    for (auto& row : rows) {
        const auto meeting = byID.find(row.meetingID);
        if (meeting == byID.end()) continue;
        const auto key = row.meetingID.uuidString() + "." + std::string(rawValue(row.source)) + "." + normalized(row.text);
        const auto occurrence = seen[key]++;
        const auto& known = *meeting->second;
        result.items.push_back({std::move(row), occurrence, known.title, known.startedAt, known.isNote});
    }
    return result;
}

std::vector<HubDecision> HubReader::decisions(const std::vector<HubMeeting>& meetings, std::int64_t limit, MeetingDatabase& database) {
    if (meetings.empty()) return {};
    const auto [ids, byID] = indexed(meetings);
    std::vector<HubDecisionRow> rows;
    try {
        rows = database.latestDecisions(ids, limit);
    } catch (const std::exception&) {
        rows.clear();
    }
    std::vector<HubDecision> result;
    for (auto& row : rows) {
        const auto meeting = byID.find(row.meetingID);
        if (meeting == byID.end()) continue;
        result.push_back({std::move(row), meeting->second->title, meeting->second->startedAt});
    }
    return result;
}

HubPageContent HubReader::page(const std::vector<HubMeeting>& meetings, bool showsAll, MeetingDatabase& database) {
    auto todoList = todos(meetings, showsAll ? HubContent::showAllLimit : HubContent::todoLimit, database);
    auto decisionList = decisions(meetings, HubContent::decisionLimit, database);
    return {std::move(todoList.items), todoList.total, std::move(decisionList)};
}

} // namespace lumivane
