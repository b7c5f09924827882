#include "storage/PeopleStanding.h"

#include "StorageTestSupport.h"

#include <tuple>

namespace lumivane::testing {
namespace {

// Four meetings, newest first: A holds written and own to-dos and four decisions, B written to-dos and
// three decisions, C own to-dos and three decisions, D to-dos only.
class PeopleStandingTest : public IndexTest {
protected:
    void SetUp() override {
        IndexTest::SetUp();
        for (const auto& [name, startedAt] : {std::pair{'A', 4000.0}, {'B', 3000.0}, {'C', 2000.0}, {'D', 1000.0}}) {
            const MeetingMetadata record = meeting(startedAt, std::string("Meeting ") + name);
            database->upsertMeeting(record);
            meetings[name] = HubMeeting{record.id, record.title, record.startedAt, false};
        }
        todos('A', HubItemSource::own, 2);
        todos('A', HubItemSource::written, 3);
        todos('B', HubItemSource::written, 4);
        todos('C', HubItemSource::own, 5);
        todos('D', HubItemSource::written, 1);
        decisions('A', 4);
        decisions('B', 3);
        decisions('C', 3);
    }

    void todos(char name, HubItemSource source, int count) {
        std::vector<HubTodoItem> items;
        for (int i = 0; i < count; ++i) items.push_back({0, i, std::string(1, name) + " to-do " + std::to_string(i), std::nullopt});
        database->replaceTodos(items, source, meetings.at(name).id);
    }

    void decisions(char name, int count) {
        for (int i = 0; i < count; ++i) {
            side->withStatement("INSERT INTO decisions (meeting_id, ordinal, text) VALUES (?, ?, ?)", "seeding a decision",
                                [&](storage::SQLiteStatement& statement) {
                                    statement.bind(meetings.at(name).id.lowercased(), 1);
                                    statement.bind(std::int64_t(i), 2);
                                    statement.bind(std::string(1, name) + " decision", 3);
                                    statement.step();
                                });
        }
    }

    std::vector<HubMeeting> list(const std::string& names) {
        std::vector<HubMeeting> result;
        for (char name : names) result.push_back(meetings.at(name));
        return result;
    }

    // "A.written.0" for each to-do of the standing.
    std::vector<std::string> todoKeys(const PeopleStanding& standing) {
        std::vector<std::string> keys;
        for (const auto& todo : standing.todos) keys.push_back(nameOf(todo.row.meetingID) + "." + std::string(rawValue(todo.row.source)) + "." + std::to_string(todo.row.ordinal));
        return keys;
    }
    std::vector<std::string> decisionKeys(const PeopleStanding& standing) {
        std::vector<std::string> keys;
        for (const auto& decision : standing.decisions) keys.push_back(nameOf(decision.row.meetingID) + "." + std::to_string(decision.row.ordinal));
        return keys;
    }
    std::string nameOf(const Uuid& id) {
        for (const auto& [name, meeting] : meetings) {
            if (meeting.id == id) return std::string(1, name);
        }
        return "?";
    }

    std::map<char, HubMeeting> meetings;
};

TEST_F(PeopleStandingTest, KeepsTheNewestOpenToDosAndLatestDecisionsInHubOrder) {
    const struct {
        std::string meetings;
        std::vector<std::string> todos;
        std::vector<std::string> decisions;
    } cases[] = {
        // 15 to-dos and 10 decisions: the 8 and the 6 of the newest meetings, written before own.
        {"DCBA",
         {"A.written.0", "A.written.1", "A.written.2", "A.own.0", "A.own.1", "B.written.0", "B.written.1", "B.written.2"},
         {"A.0", "A.1", "A.2", "A.3", "B.0", "B.1"}},
        {"C", {"C.own.0", "C.own.1", "C.own.2", "C.own.3", "C.own.4"}, {"C.0", "C.1", "C.2"}},
        {"DC", {"C.own.0", "C.own.1", "C.own.2", "C.own.3", "C.own.4", "D.written.0"}, {"C.0", "C.1", "C.2"}},
        {"D", {"D.written.0"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meetings);
        const PeopleStanding standing = PeopleStandingReader::read(list(c.meetings), *database);
        EXPECT_EQ(todoKeys(standing), c.todos);
        EXPECT_EQ(decisionKeys(standing), c.decisions);
        EXPECT_FALSE(standing.isEmpty()); // to-dos without decisions still stand
        for (const auto& todo : standing.todos) EXPECT_EQ(todo.meetingTitle, "Meeting " + nameOf(todo.row.meetingID));
    }
}

TEST_F(PeopleStandingTest, AnUnchangedIndexReadsTheSameStanding) {
    const auto first = PeopleStandingReader::read(list("ABCD"), *database);
    EXPECT_EQ(PeopleStandingReader::read(list("ABCD"), *database), first);
    todos('A', HubItemSource::own, 0);
    EXPECT_NE(PeopleStandingReader::read(list("ABCD"), *database), first);
}

TEST_F(PeopleStandingTest, NothingStandsWithoutMeetingsOrWithoutAnIndex) {
    EXPECT_EQ(PeopleStandingReader::read({}, *database), PeopleStanding::empty());
    EXPECT_TRUE(PeopleStanding::empty().isEmpty());
    // A meeting the index has no rows for.
    EXPECT_TRUE(PeopleStandingReader::read({HubMeeting{Uuid::random(), "Gone", Instant(), false}}, *database).isEmpty());
    side.reset();
    database->shutdown();
    EXPECT_EQ(PeopleStandingReader::read(list("ABCD"), *database), PeopleStanding::empty());
}

} // namespace
} // namespace lumivane::testing
