#include "storage/DozuInputBuilder.h"

#include "StorageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace lumivane {
namespace {

TEST(DozuInputBuilder, ShowsFinishedMeetingsThatAreNotWaitingForTheKeepDecision) {
    MeetingMetadata meeting(Uuid::random(), "t", Instant(), std::nullopt, MeetingStatus::ready, "general",
                            MeetingCaptureMode::conversation);
    for (const auto& [status, shown] : {std::pair{MeetingStatus::recording, false}, std::pair{MeetingStatus::paused, false},
                                        std::pair{MeetingStatus::captured, true}, std::pair{MeetingStatus::processing, true},
                                        std::pair{MeetingStatus::ready, true}, std::pair{MeetingStatus::failed, true}}) {
        meeting.status = status;
        EXPECT_EQ(DozuInputBuilder::isShown(meeting), shown) << rawValue(status);
    }
    meeting.awaitingKeep = true;
    EXPECT_FALSE(DozuInputBuilder::isShown(meeting));
    meeting.awaitingKeep = false;
    meeting.keepOnDevice = true;
    EXPECT_TRUE(DozuInputBuilder::isShown(meeting));
}

TEST(DozuInputBuilder, LocalDaysFollowTheTimeZone) {
    // 23:30 UTC on 31 March 2025.
    const Instant lateEvening = Instant::fromSecondsSince1970(1743463800);
    EXPECT_EQ(DozuInputBuilder::localDay(lateEvening, "UTC"), "2025-03-31");
    EXPECT_EQ(DozuInputBuilder::localDay(lateEvening, "Etc/GMT-2"), "2025-04-01"); // two hours ahead
    EXPECT_EQ(DozuInputBuilder::localDay(lateEvening, "America/New_York"), "2025-03-31");
    EXPECT_EQ(DozuInputBuilder::localDay(Instant::fromSecondsSince1970(-1), "UTC"), "1969-12-31");
    EXPECT_EQ(DozuInputBuilder::localDay(Instant::fromSecondsSince1970(-62135596800.0), "UTC"), "0001-01-01");
}

TEST(DozuInputBuilder, MillisecondsRoundDown) {
    EXPECT_EQ(DozuInputBuilder::milliseconds(Instant::fromSecondsSince1970(1.0009)), 1000);
    EXPECT_EQ(DozuInputBuilder::milliseconds(Instant::fromSecondsSince1970(-0.0001)), -1);
}

} // namespace
} // namespace lumivane

namespace lumivane::testing {
namespace {

using FillingTest = IndexTest;

DozuInput::Item item(const std::string& id, const std::string& day) {
    DozuInput::Item item;
    item.id = id;
    item.localDay = day;
    return item;
}

TEST_F(FillingTest, FillsTheTicksOfTheMonthsItemsOnlyAndOnlyWithoutATickList) {
    const Uuid march = storedMeeting();
    const Uuid empty = storedMeeting();
    database->saveEnhancedNotes("## Action items\n\n- [x] One\n- [x] Two\n- [ ] Open\n", march, Instant());
    database->replaceRawNotes({RawNote{0, "- [x] Mine", true}, RawNote{1, "- [ ] Not yet", true}}, march);
    DozuInput input(0, "2025-03-31", "UTC", {}, {},
                    {item(march.lowercased(), "2025-03-02"), item(empty.lowercased(), "2025-03-31"),
                     item(Uuid::random().lowercased(), "2025-04-01"), item("not-a-uuid", "2025-03-05"),
                     item(Uuid::random().lowercased(), "2025-03")},
                    {}, {}, {}, {}, std::nullopt);
    const DozuInput filled = DozuInputBuilder::fillingTodosDone(input, "2025-03", *database);
    EXPECT_EQ(filled.items[0].todosDone, 3);
    EXPECT_EQ(filled.items[1].todosDone, 0);
    EXPECT_FALSE(filled.items[2].todosDone);
    EXPECT_FALSE(filled.items[3].todosDone);
    EXPECT_FALSE(filled.items[4].todosDone);
    EXPECT_FALSE(filled.ticked);

    input.ticked = std::vector<DozuInput::Ticked>{};
    EXPECT_EQ(DozuInputBuilder::fillingTodosDone(input, "2025-03", *database), input);

    input.ticked.reset();
    side.reset();
    database->shutdown(); // failed reads count as none
    EXPECT_EQ(DozuInputBuilder::fillingTodosDone(input, "2025-03", *database).items[0].todosDone, 0);
}

} // namespace
} // namespace lumivane::testing

namespace lumivane::testing {
namespace {

Uuid fixedID(int n) {
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return *Uuid::parse(text);
}

// 23:30 UTC on 31 March 2025; in a zone two hours ahead it is already 1 April.
constexpr double lateEvening = 1743463800;
const std::string twoHoursAhead = "Etc/GMT-2";

// A small library: four shown meetings (M1…M4), three hidden ones (H1 recording, H2 paused, H3 waiting for
// the keep decision), four folders (F1 twice under one id, F2 kept, F3 without meetings), with links,
// to-dos, decisions, ticks and attendee names in the index.
class DozuBuildTest : public IndexTest {
protected:
    void SetUp() override {
        IndexTest::SetUp();
        F1 = fixedID(101), F2 = fixedID(102), F3 = fixedID(103);
        source.folders = {MeetingFolder(F1, "Work", Instant::fromSecondsSince1970(1000.0009)),
                          MeetingFolder(F2, "Private", Instant::fromSecondsSince1970(2000), std::nullopt, std::nullopt, true),
                          MeetingFolder(F1, "Work again", Instant::fromSecondsSince1970(3000), std::nullopt, std::nullopt, true),
                          MeetingFolder(F3, "Empty", Instant::fromSecondsSince1970(4000))};
        source.overviews = {{F3, "What this folder is for"}, {fixedID(999), "no such folder"}};

        M1 = add(1, MeetingStatus::ready, lateEvening - 3600, "Planning", [&](MeetingMetadata& m) {
            m.folderID = F1;
            m.totalDurationSeconds = 1800.9;
            m.endedAt = Instant::fromSecondsSince1970(lateEvening); // the total wins
            m.calendarEvent = event({"Ann  Lee", "ann lee", "Me Myself", "Zed"});
        });
        M2 = add(2, MeetingStatus::failed, 1000, "Review", [&](MeetingMetadata& m) {
            m.folderID = F2;
            m.endedAt = Instant::fromSecondsSince1970(900); // ends before it starts
            m.calendarEvent = event({"ANN LEE", "bob"});
        });
        M3 = add(3, MeetingStatus::processing, 2000, "Jotting", [&](MeetingMetadata& m) {
            m.kind = "note";
            m.endedAt = Instant::fromSecondsSince1970(2600);
            m.folderID = fixedID(777); // a folder the host does not know
        });
        M4 = add(4, MeetingStatus::captured, 3000, "Call", [&](MeetingMetadata& m) { m.keepOnDevice = true; });
        H1 = add(5, MeetingStatus::recording, 5000, "Live", [&](MeetingMetadata& m) {
            m.calendarEvent = event({"Hidden Person"});
        });
        H2 = add(6, MeetingStatus::paused, 6000, "Paused", [](MeetingMetadata&) {});
        H3 = add(7, MeetingStatus::ready, 7000, "Short", [](MeetingMetadata& m) { m.awaitingKeep = true; });

        database->replaceLinks({{M2, 30}, {M2, 30}, {M1, std::nullopt}, {H1, std::nullopt}, {M4, 5}}, M1);
        database->replaceLinks({{M1, std::nullopt}}, H1);
        database->replaceLinks({{M1, std::nullopt}}, M2);

        database->replaceTodos(std::vector<HubTodoItem>{{0, 0, "Send the deck (Ann) `00:01:05`", 65}, {0, 1, "  Book the room [0:45]  ", 45}},
                               HubItemSource::written, M1);
        database->replaceTodos(std::vector<HubTodoItem>{{0, 0, "Call back", std::nullopt}}, HubItemSource::own, M1);
        database->replaceTodos(std::vector<HubTodoItem>{{0, 0, "Secret plan", std::nullopt}}, HubItemSource::own, H1);

        decision(M1, 0, "Ship it (1:02)", 62);
        decision(H3, 0, "Hidden choice", std::nullopt);
        ticked(M1, 0, static_cast<std::int64_t>(lateEvening * 1000));
        ticked(M2, 0, std::nullopt);
        ticked(H2, 0, 1000);
    }

    template <typename Edit>
    Uuid add(int n, MeetingStatus status, double startedAt, std::string title, Edit edit) {
        MeetingMetadata record(fixedID(n), std::move(title), Instant::fromSecondsSince1970(startedAt), std::nullopt, status,
                               "general", MeetingCaptureMode::conversation);
        edit(record);
        // The index refuses an end before the start; the host's record may still hold one.
        MeetingMetadata indexed = record;
        if (indexed.endedAt && indexed.endedAt->secondsSince1970() < indexed.startedAt.secondsSince1970()) indexed.endedAt.reset();
        database->upsertMeeting(indexed);
        source.meetings.push_back(record);
        return record.id;
    }

    static MeetingCalendarEvent event(std::vector<std::string> names) {
        return MeetingCalendarEvent("event", "Event", Instant(), Instant(), std::move(names));
    }

    void decision(const Uuid& meeting, std::int64_t ordinal, const std::string& text, std::optional<std::int64_t> seconds) {
        side->withStatement("INSERT INTO decisions (meeting_id, ordinal, text, seconds) VALUES (?, ?, ?, ?)",
                            "seeding a decision", [&](storage::SQLiteStatement& statement) {
                                statement.bind(meeting.lowercased(), 1);
                                statement.bind(ordinal, 2);
                                statement.bind(text, 3);
                                statement.bindOptional(seconds, 4);
                                statement.step();
                            });
    }

    void ticked(const Uuid& meeting, std::int64_t ordinal, std::optional<std::int64_t> doneAt) {
        side->withStatement("INSERT INTO todos_done (meeting_id, source, ordinal, block_index, item_index, text, done_at) "
                            "VALUES (?, 'written', ?, 0, 0, 'Done', ?)",
                            "seeding a ticked to-do", [&](storage::SQLiteStatement& statement) {
                                statement.bind(meeting.lowercased(), 1);
                                statement.bind(ordinal, 2);
                                statement.bindOptional(doneAt, 3);
                                statement.step();
                            });
    }

    DozuInput build() {
        return DozuInputBuilder::build(source, *database, Instant::fromSecondsSince1970(lateEvening + 0.0019), twoHoursAhead);
    }

    const DozuInput::Item& itemOf(const DozuInput& input, const Uuid& id) {
        for (const auto& item : input.items) {
            if (item.id == id.lowercased()) return item;
        }
        throw std::runtime_error("no item " + id.lowercased());
    }

    DozuInputSource source;
    Uuid F1, F2, F3, M1, M2, M3, M4, H1, H2, H3;
};

TEST_F(DozuBuildTest, ShownMeetingsBecomeItemsInTheHostsOrder) {
    const DozuInput input = build();
    EXPECT_EQ(input.format, "lumivane.dozu-input");
    EXPECT_EQ(input.now, 1743463800001);
    EXPECT_EQ(input.today, "2025-04-01"); // the given zone's day, not UTC's
    EXPECT_EQ(input.timeZone, twoHoursAhead);

    ASSERT_EQ(input.items.size(), 4u);
    const struct {
        Uuid id;
        DozuInput::Kind kind;
        std::string title;
        std::int64_t startedAt;
        std::string localDay;
        std::int64_t duration;
        std::optional<std::string> hub;
        bool kept;
    } expected[] = {
        {M1, DozuInput::Kind::meeting, "Planning", 1743460200000, "2025-04-01", 1800, F1.lowercased(), false},
        {M2, DozuInput::Kind::meeting, "Review", 1000000, "1970-01-01", 0, F2.lowercased(), true},
        {M3, DozuInput::Kind::note, "Jotting", 2000000, "1970-01-01", 0, std::nullopt, false},
        {M4, DozuInput::Kind::meeting, "Call", 3000000, "1970-01-01", 0, std::nullopt, true},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].title);
        const auto& item = input.items[i];
        EXPECT_EQ(item.id, expected[i].id.lowercased());
        EXPECT_EQ(item.kind, expected[i].kind);
        EXPECT_EQ(item.title, expected[i].title);
        EXPECT_EQ(item.startedAt, expected[i].startedAt);
        EXPECT_EQ(item.localDay, expected[i].localDay);
        EXPECT_EQ(item.durationSeconds, expected[i].duration);
        EXPECT_EQ(item.hub, expected[i].hub);
        EXPECT_EQ(item.kept, expected[i].kept);
        EXPECT_FALSE(item.todosDone);
    }
}

TEST_F(DozuBuildTest, EveryFolderIsAHubAndTheFirstOfAnIdentifierServesTheItems) {
    const DozuInput input = build();
    const std::vector<DozuInput::Hub> expected = {
        {F1.lowercased(), "Work", 1000000, false, std::nullopt},
        {F2.lowercased(), "Private", 2000000, true, std::nullopt},
        {F1.lowercased(), "Work again", 3000000, true, std::nullopt},
        {F3.lowercased(), "Empty", 4000000, false, "What this folder is for"},
    };
    EXPECT_EQ(input.hubs, expected);
    EXPECT_FALSE(itemOf(input, M1).kept); // the first "Work" is not kept, the second one is
}

TEST_F(DozuBuildTest, LinksToDosDecisionsAndTicksOfHiddenMeetingsAreLeftOut) {
    const DozuInput input = build();
    const std::string m1 = M1.lowercased(), m2 = M2.lowercased(), m4 = M4.lowercased();
    // The self-link and the links to and from the recording meeting are gone; the repeated link stays.
    const std::vector<DozuInput::Link> links = {{m1, m2, 30}, {m1, m2, 30}, {m1, m4, 5}, {m2, m1, std::nullopt}};
    EXPECT_EQ(input.links, links);

    const std::vector<DozuInput::Todo> todos = {
        {m1, DozuInput::TodoSource::written, 0, "Send the deck", "Ann", 65},
        {m1, DozuInput::TodoSource::written, 1, "Book the room", std::nullopt, 45},
        {m1, DozuInput::TodoSource::own, 0, "Call back", std::nullopt, std::nullopt},
    };
    EXPECT_EQ(input.todos, todos);

    const std::vector<DozuInput::Decision> decisions = {{m1, 0, "Ship it", 62}};
    EXPECT_EQ(input.decisions, decisions);

    // Ticked at 23:30 UTC on 31 March counts on 1 April two hours ahead; a tick without a time has no day.
    ASSERT_TRUE(input.ticked);
    const std::vector<DozuInput::Ticked> ticks = {{m1, "2025-04-01"}, {m2, std::nullopt}};
    EXPECT_EQ(*input.ticked, ticks);
}

TEST_F(DozuBuildTest, WithoutADirectoryPeopleAreTheFoldedNamesOnShownMeetingsLessTheUsersOwn) {
    source.myNames = {"  me   MYSELF ", "   "};
    const DozuInput input = build();
    // "Ann  Lee", "ann lee" and "ANN LEE" are one person, written as on the first meeting met; the user's
    // own name and the recording meeting's attendee are no one.
    const std::vector<DozuInput::Person> people = {
        {"n:ann lee", "Ann  Lee", std::nullopt}, {"n:bob", "bob", std::nullopt}, {"n:zed", "Zed", std::nullopt}};
    EXPECT_EQ(input.people, people);
    EXPECT_EQ(itemOf(input, M1).people, (std::vector<std::string>{"n:ann lee", "n:zed"}));
    EXPECT_EQ(itemOf(input, M2).people, (std::vector<std::string>{"n:ann lee", "n:bob"}));
    EXPECT_TRUE(itemOf(input, M3).people.empty());
    EXPECT_EQ(input.me.names, source.myNames); // as written
}

TEST_F(DozuBuildTest, WithADirectoryPeopleAreItsPersonsOnShownMeetings) {
    source.myNames = {"Ann Lee"}; // plays no part with a directory
    PeopleDirectory directory;
    directory.people = {
        PeoplePerson{"p-ann", "Ann Lee", EmailDomain::make("acme.com"), {H1, M2, M1}},
        PeoplePerson{"p-hidden", "Only Live", std::nullopt, {H1, H2}},
        PeoplePerson{"P-zoe", "Zoe", std::nullopt, {M1}},
        PeoplePerson{"p-ann", "Ann B. Lee", std::nullopt, {M4}}, // a later person of the same id replaces it
    };
    source.people = directory;
    const DozuInput input = build();
    const std::vector<DozuInput::Person> people = {{"P-zoe", "Zoe", std::nullopt}, {"p-ann", "Ann B. Lee", std::nullopt}};
    EXPECT_EQ(input.people, people); // upper-case letters before lower-case ones
    EXPECT_EQ(itemOf(input, M1).people, (std::vector<std::string>{"P-zoe", "p-ann"}));
    EXPECT_EQ(itemOf(input, M2).people, (std::vector<std::string>{"p-ann"}));
    EXPECT_EQ(itemOf(input, M4).people, (std::vector<std::string>{"p-ann"}));
}

TEST_F(DozuBuildTest, FillingTheMonthOfABuiltInputChangesNothing) {
    const DozuInput input = build();
    EXPECT_EQ(DozuInputBuilder::fillingTodosDone(input, "2025-04", *database), input);
}

TEST_F(DozuBuildTest, AClosedIndexFailsTheBuild) {
    side.reset();
    database->shutdown();
    source.people = PeopleDirectory{};
    EXPECT_EQ(storageErrorOf([&] { build(); }).kind(), LumivaneStorageError::databaseClosed().kind());
}

TEST(DozuInputBuilderTodo, ATickMatchesOnlyTheToDoTheMapShowed) {
    HubTodoRow row{fixedID(1), HubItemSource::written, 2, 4, 1, "Send the deck (Ann) `00:01:05`", 65};
    const DozuInput::Todo shown = DozuInputBuilder::todo(row);
    EXPECT_EQ(shown, (DozuInput::Todo{fixedID(1).lowercased(), DozuInput::TodoSource::written, 2, "Send the deck", "Ann", 65}));

    const struct {
        const char* what;
        std::function<void(HubTodoRow&)> change;
        bool matches;
    } cases[] = {
        {"unchanged", [](HubTodoRow&) {}, true},
        {"spaces around", [](HubTodoRow& r) { r.text = "  Send the deck (Ann) `00:01:05`\n"; }, true},
        {"time code gone", [](HubTodoRow& r) { r.text = "Send the deck (Ann)"; }, true},
        {"anchor gained", [](HubTodoRow& r) { r.text = "Send the deck [12:30] (Ann)"; }, true},
        {"moved in its block", [](HubTodoRow& r) { r.blockIndex = 0, r.itemIndex = 7; }, true},
        {"text edited", [](HubTodoRow& r) { r.text = "Send the slides (Ann)"; }, false},
        {"owner changed", [](HubTodoRow& r) { r.text = "Send the deck (Bob)"; }, false},
        {"owner gone", [](HubTodoRow& r) { r.text = "Send the deck"; }, false},
        {"ordinal", [](HubTodoRow& r) { r.ordinal = 3; }, false},
        {"seconds", [](HubTodoRow& r) { r.seconds.reset(); }, false},
        {"source", [](HubTodoRow& r) { r.source = HubItemSource::own; }, false},
        {"meeting", [](HubTodoRow& r) { r.meetingID = fixedID(2); }, false},
    };
    for (const auto& c : cases) {
        HubTodoRow changed = row;
        c.change(changed);
        EXPECT_EQ(DozuInputBuilder::tickMatches(shown, changed), c.matches) << c.what;
    }
}

} // namespace
} // namespace lumivane::testing
