#include "StorageTestSupport.h"

#include "storage/HubItemRows.h"

#include "core/concurrency/FakeClock.h"

#include <atomic>

namespace lumivane::testing {
namespace {

using storage::DecisionItemValues;
using storage::SQLiteConnection;
using storage::TodoItemValues;

Instant at(double seconds) { return Instant::fromSecondsSince1970(seconds); }

TodoItemValues item(std::string text, std::optional<std::int64_t> seconds = std::nullopt) {
    return TodoItemValues{0, 0, std::move(text), seconds};
}

class HubItemsTest : public IndexTest {
protected:
    void ticked(const Uuid& id, std::vector<TodoItemValues> items, double now, HubItemSource source = HubItemSource::own) {
        database->replaceDoneTodos(items, source, id, at(now));
    }
    void open(const Uuid& id, std::vector<TodoItemValues> items, HubItemSource source) {
        database->replaceTodos(items, source, id);
    }
    void decisions(const Uuid& id, std::vector<DecisionItemValues> items) {
        database->withConnection([&](SQLiteConnection& connection) {
            storage::transaction(connection, [&] { storage::replaceDecisionRows(items, id, connection); });
        });
    }
    // done times by text, in stored order
    std::vector<std::pair<std::string, std::optional<double>>> doneTimes(const Uuid& id) {
        std::vector<std::pair<std::string, std::optional<double>>> out;
        for (const auto& row : database->doneTodos({id})) {
            out.emplace_back(row.row.text, row.doneAt ? std::optional<double>(row.doneAt->secondsSince1970())
                                                      : std::nullopt);
        }
        return out;
    }
};

TEST_F(HubItemsTest, TickedToDosKeepTheTimeTheyWereFirstSeenTicked) {
    const Uuid id = storedMeeting();
    // First indexing: nobody knows when these were ticked.
    ticked(id, {item("Send deck"), item("Book room")}, 100);
    EXPECT_EQ(doneTimes(id), (decltype(doneTimes(id)){{"Send deck", std::nullopt}, {"Book room", std::nullopt}}));
    // Later: a new tick gets the time of that indexing; the old ones keep theirs, even when moved.
    ticked(id, {item("  Book room "), item("Call Ann"), item("Send deck")}, 200);
    EXPECT_EQ(doneTimes(id), (decltype(doneTimes(id)){
                                 {"  Book room ", std::nullopt}, {"Call Ann", 200.0}, {"Send deck", std::nullopt}}));
    // A second to-do with the same text is its own tick; editing a text makes a new tick.
    ticked(id, {item("Call Ann"), item("Call Ann"), item("Send the deck"), item("Book room")}, 300);
    EXPECT_EQ(doneTimes(id), (decltype(doneTimes(id)){{"Call Ann", 200.0},
                                                      {"Call Ann", 300.0},
                                                      {"Send the deck", 300.0},
                                                      {"Book room", std::nullopt}}));
    // Moving the second copy to the front swaps which occurrence is which, by design of the key.
    ticked(id, {item("Book room"), item("Call Ann"), item("Call Ann")}, 400);
    EXPECT_EQ(doneTimes(id), (decltype(doneTimes(id)){{"Book room", std::nullopt}, {"Call Ann", 200.0}, {"Call Ann", 300.0}}));
    EXPECT_EQ(database->doneTodos({id}).front().row.source, HubItemSource::own);
}

TEST_F(HubItemsTest, EachSourceIsIndexedOnItsOwn) {
    const Uuid id = storedMeeting();
    ticked(id, {}, 100, HubItemSource::own);
    ticked(id, {item("new")}, 200, HubItemSource::written); // first time for written
    ticked(id, {item("new")}, 200, HubItemSource::own);
    const auto rows = database->doneTodos({id});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].row.source, HubItemSource::written);
    EXPECT_FALSE(rows[0].doneAt);
    EXPECT_EQ(rows[1].doneAt, at(200));
}

TEST_F(HubItemsTest, NegativeSecondsAndTimesAreStoredAsNone) {
    const Uuid id = storedMeeting();
    open(id, {item("a", -5), item("b", 0)}, HubItemSource::own);
    const auto rows = database->openTodos({id}, std::nullopt, 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0].seconds);
    EXPECT_EQ(rows[1].seconds, 0);
    ticked(id, {}, 1);
    ticked(id, {item("before 1970")}, -10);
    EXPECT_FALSE(database->doneTodos({id})[0].doneAt);
}

TEST_F(HubItemsTest, OpenToDosComeNewestMeetingFirstWrittenBeforeOwnAndPage) {
    const Uuid older = storedMeeting(100);
    const Uuid newer = storedMeeting(200);
    open(older, {item("o1")}, HubItemSource::own);
    open(newer, {item("n-own0"), item("n-own1")}, HubItemSource::own);
    open(newer, {item("n-w0")}, HubItemSource::written);
    std::vector<std::string> texts;
    for (const auto& row : database->openTodos({older, newer}, std::nullopt, 7)) texts.push_back(row.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"n-w0", "n-own0", "n-own1", "o1"}));
    const auto page = database->openTodos({older, newer}, 2, 1);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].text, "n-own0");
    EXPECT_EQ(page[0].id(), newer.uuidString() + ".own.0");
    EXPECT_EQ(database->openTodos({older, newer}, 1, -4)[0].text, "n-w0");
    EXPECT_TRUE(database->openTodos({older, newer}, -1, 0).empty());
    EXPECT_EQ(database->openTodoCount({older, newer}), 4);
    EXPECT_EQ(database->openTodoCount({older}), 1);
}

TEST_F(HubItemsTest, MeetingsStartingTogetherAreOrderedByIdText) {
    const Uuid a = *Uuid::parse("10000000-0000-4000-8000-000000000000");
    const Uuid b = *Uuid::parse("20000000-0000-4000-8000-000000000000");
    for (const Uuid& id : {b, a}) {
        MeetingMetadata record = meeting(50);
        record.id = id;
        database->upsertMeeting(record);
        decisions(id, {{"d-" + id.lowercased().substr(0, 1), std::nullopt}});
    }
    const auto rows = database->latestDecisions({b, a}, 10);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].meetingID, a);
    EXPECT_EQ(rows[0].id(), a.uuidString() + ".0");
    EXPECT_TRUE(database->latestDecisions({a}, 0).empty());
    EXPECT_EQ(database->latestDecisions({a, b}, 1).size(), 1u);
}

TEST_F(HubItemsTest, MalformedRowsAreSkippedByEveryRead) {
    const Uuid id = storedMeeting();
    open(id, {item("good")}, HubItemSource::own);
    // Rows no write of ours makes: an unknown source, and (with the foreign key off) an id that is no UUID.
    side->execute("PRAGMA ignore_check_constraints = ON; "
                  "INSERT INTO todos VALUES ('" + id.lowercased() + "', 'other', 5, 0, 0, 'odd source', NULL);"
                  "PRAGMA foreign_keys = OFF; INSERT INTO meetings (id, title, started_at, status) VALUES ('bad', 't', 0, 'ready');"
                  "INSERT INTO todos VALUES ('bad', 'own', 0, 0, 0, 'bad id', NULL);"
                  "INSERT INTO decisions VALUES ('bad', 0, 'bad id', NULL);",
                  "seeding malformed rows");
    EXPECT_EQ(database->openTodos({id}, std::nullopt, 0).size(), 1u);
    EXPECT_EQ(database->allOpenTodos().size(), 1u);
    EXPECT_TRUE(database->allDecisions().empty());
    EXPECT_EQ(database->openTodoCount({id}), 2); // the count does not read rows
}

TEST_F(HubItemsTest, DoneCountIncludesTheStartAndExcludesTheEnd) {
    const Uuid id = storedMeeting();
    ticked(id, {}, 0);
    ticked(id, {item("at start")}, 100);
    ticked(id, {item("at start"), item("at end")}, 200);
    ticked(id, {item("at start"), item("at end"), item("no time")}, 300);
    side->execute("UPDATE todos_done SET done_at = NULL WHERE text = 'no time'", "clearing a time");
    EXPECT_EQ(database->doneTodoCount(at(100), at(200)), 1);
    EXPECT_EQ(database->doneTodoCount(at(100), at(200.001)), 2);
    EXPECT_EQ(database->doneTodoCount(at(0), at(1e9)), 2);
}

TEST_F(HubItemsTest, EmptyIdListsAnswerWithoutTheDatabase) {
    side.reset();
    database->shutdown();
    EXPECT_EQ(database->openTodoCount({}), 0);
    EXPECT_TRUE(database->openTodos({}, 5, 0).empty());
    EXPECT_TRUE(database->latestDecisions({}, 5).empty());
    EXPECT_TRUE(database->doneTodos({}).empty());
}

TEST_F(HubItemsTest, AFailedInsertInTheMiddleLeavesThePreviousRows) {
    const Uuid id = storedMeeting();
    open(id, {item("one"), item("two")}, HubItemSource::own);
    side->execute("CREATE TRIGGER refuse_bad BEFORE INSERT ON todos WHEN new.text = 'bad' "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                  "arming a failure");
    const auto error = storageErrorOf([&] { open(id, {item("new"), item("bad"), item("late")}, HubItemSource::own); });
    EXPECT_EQ(error.context(), "saving to-dos");
    std::vector<std::string> texts;
    for (const auto& row : database->openTodos({id}, std::nullopt, 0)) texts.push_back(row.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "two"}));
}

TEST_F(HubItemsTest, AProtectedMeetingMayOnlyClearItsToDos) {
    MeetingMetadata record = meeting(1);
    database->upsertMeeting(record);
    open(record.id, {item("old")}, HubItemSource::own);
    ticked(record.id, {item("old tick")}, 5);
    record.requirements = {"protected-text/1"};
    database->upsertMeeting(record);
    const std::string refusal = "This meeting's words are not indexed.";
    EXPECT_EQ(storageErrorOf([&] { open(record.id, {item("new")}, HubItemSource::own); }).text(), refusal);
    EXPECT_EQ(storageErrorOf([&] { ticked(record.id, {item("new tick")}, 6); }).text(), refusal);
    EXPECT_EQ(database->openTodos({record.id}, std::nullopt, 0)[0].text, "old");
    EXPECT_EQ(database->doneTodos({record.id})[0].row.text, "old tick");
    open(record.id, {}, HubItemSource::own);
    ticked(record.id, {}, 7);
    EXPECT_EQ(database->openTodoCount({record.id}), 0);
    EXPECT_TRUE(database->doneTodos({record.id}).empty());
}

TEST_F(HubItemsTest, WritesForAMissingMeetingFailAndChangeNothing) {
    const Uuid missing = Uuid::random();
    EXPECT_EQ(storageErrorOf([&] { open(missing, {}, HubItemSource::own); }).meetingID(), missing);
    EXPECT_EQ(storageErrorOf([&] { ticked(missing, {}, 1); }).meetingID(), missing);
    EXPECT_EQ(count("todo_sources_seen"), 0);
}

TEST_F(HubItemsTest, ObserversHearOfCommittedWrittenItemsOnlyAndOnTheDatabaseThread) {
    const Uuid id = storedMeeting();
    std::atomic<int> calls{0};
    std::atomic<bool> onCallerThread{false};
    const auto caller = std::this_thread::get_id();
    const auto token = database->addHubItemsObserver([&] {
        ++calls;
        if (std::this_thread::get_id() == caller) onCallerThread = true;
    });
    database->saveEnhancedNotes("# Note", id, at(1));
    EXPECT_EQ(calls, 1);
    database->deleteEnhancedNotes(id);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(onCallerThread);
    open(id, {item("a")}, HubItemSource::own);
    ticked(id, {item("b")}, 9);
    EXPECT_EQ(calls, 4);
    EXPECT_ANY_THROW(open(Uuid::random(), {}, HubItemSource::own));
    EXPECT_EQ(calls, 4);

    side->execute("CREATE TRIGGER refuse_marks BEFORE INSERT ON todo_sources_seen "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END; DELETE FROM todo_sources_seen;",
                  "arming a failure");
    EXPECT_EQ(storageErrorOf([&] { database->saveEnhancedNotes("# Kept", id, at(2)); }).context(),
              "marking the to-dos as indexed");
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(database->loadEnhancedNotes(id)->markdown, "# Kept"); // the note row stays

    database->removeHubItemsObserver(token);
    side->execute("DROP TRIGGER refuse_marks", "disarming");
    database->saveEnhancedNotes("# Again", id, at(3));
    EXPECT_EQ(calls, 4);
}

} // namespace
} // namespace lumivane::testing

namespace lumivane::testing {
namespace {

TEST(WrittenNoteItems, SavingAWrittenNoteRederivesItsToDosTicksAndDecisions) {
    TestEnvironment env;
    FakeClock clock(Instant::fromSecondsSince1970(5000));
    MeetingDatabase database(env.libraryRoot() / "lumivane.sqlite3", clock);
    const MeetingMetadata record(Uuid::random(), "Sync", Instant::fromSecondsSince1970(10), std::nullopt,
                                 MeetingStatus::ready, "general", MeetingCaptureMode::conversation);
    database.upsertMeeting(record);
    const std::string note = "# Summary\n\nWe met.\n\n## Action items\n\n- [ ] Send the deck (12:34)\n"
                             "- [x] Book the room\n\n## Decisions\n\n- Ship on Friday\n";
    database.saveEnhancedNotes(note, record.id, Instant::fromSecondsSince1970(20));
    const auto open = database.openTodos({record.id}, std::nullopt, 0);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].source, HubItemSource::written);
    EXPECT_EQ(open[0].text, "Send the deck (12:34)");
    EXPECT_EQ(open[0].seconds, 754);
    auto done = database.doneTodos({record.id});
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].row.text, "Book the room");
    EXPECT_FALSE(done[0].doneAt); // first indexing: nobody knows when it was ticked
    const auto decisions = database.latestDecisions({record.id}, 10);
    ASSERT_EQ(decisions.size(), 1u);
    EXPECT_EQ(decisions[0].text, "Ship on Friday");

    clock.advance(std::chrono::seconds(60));
    database.saveEnhancedNotes("## Action items\n\n- [x] Book the room\n- [x] Send the deck (12:34)\n", record.id,
                               Instant::fromSecondsSince1970(30));
    EXPECT_EQ(database.openTodoCount({record.id}), 0);
    done = database.doneTodos({record.id});
    ASSERT_EQ(done.size(), 2u);
    EXPECT_FALSE(done[0].doneAt);
    EXPECT_EQ(done[1].doneAt, Instant::fromSecondsSince1970(5060));
    EXPECT_TRUE(database.latestDecisions({record.id}, 10).empty());
}

TEST_F(HubItemsTest, NoteReaderItemsAreStoredThroughThePublicWrites) {
    const Uuid id = storedMeeting();
    database->replaceTodos(std::vector<HubTodoItem>{{2, 3, "Call Ann", 42}}, HubItemSource::own, id);
    const auto rows = database->openTodos({id}, std::nullopt, 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (HubTodoRow{id, HubItemSource::own, 0, 2, 3, "Call Ann", 42}));
    database->replaceDoneTodos(std::vector<HubTodoItem>{{0, 0, "Done", std::nullopt}}, HubItemSource::own, id, at(1));
    EXPECT_EQ(database->doneTodos({id}).size(), 1u);
}

} // namespace
} // namespace lumivane::testing
