#include "StorageTestSupport.h"

#include <sqlite3.h>

namespace lumivane::testing {
namespace {

using Kind = LumivaneStorageError::Kind;

MeetingCalendarEvent::Attendee attendee(std::optional<std::string> name, bool organizer = false) {
    MeetingCalendarEvent::Attendee a;
    a.name = std::move(name);
    a.organizer = organizer;
    return a;
}

using MeetingRowsTest = IndexTest;

TEST_F(MeetingRowsTest, UpsertKeepsOneRowWithTheLatestValuesAndNullsForAbsentOnes) {
    MeetingMetadata record = meeting(1000.25, "First title");
    database->upsertMeeting(record);
    EXPECT_EQ(database->loadMeeting(record.id), record);
    record.title = "Second title";
    record.endedAt = Instant::fromSecondsSince1970(2000);
    record.status = MeetingStatus::failed;
    record.templateID = "one-on-one";
    record.captureMode = MeetingCaptureMode::inPerson;
    record.folderID = Uuid::random();
    database->upsertMeeting(record);
    EXPECT_EQ(database->loadMeeting(record.id), record);
    EXPECT_EQ(count("meetings"), 1);
    record.endedAt.reset();
    record.folderID.reset();
    database->upsertMeeting(record);
    EXPECT_EQ(count("meetings WHERE ended_at IS NULL AND folder_id IS NULL"), 1);
    EXPECT_EQ(count("meetings WHERE id = '" + record.id.lowercased() + "' AND started_at = 1000250"), 1);
}

TEST_F(MeetingRowsTest, LoadingGivesOnlyTheIndexedFields) {
    MeetingMetadata record = meeting(10);
    record.keepOnDevice = true;
    record.kind = "note";
    record.totalDurationSeconds = 12;
    database->upsertMeeting(record);
    const auto loaded = database->loadMeeting(record.id);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->keepOnDevice);
    EXPECT_FALSE(loaded->kind);
    EXPECT_FALSE(loaded->totalDurationSeconds);
    EXPECT_EQ(loaded->title, record.title);
    EXPECT_FALSE(database->loadMeeting(Uuid::random()));
}

TEST_F(MeetingRowsTest, APausedMeetingIsStoredAsRecording) {
    MeetingMetadata record = meeting(10);
    record.status = MeetingStatus::paused;
    database->upsertMeeting(record);
    EXPECT_EQ(database->loadMeeting(record.id)->status, MeetingStatus::recording);
}

TEST_F(MeetingRowsTest, AnInstantOutsideTheRangeChangesNothing) {
    MeetingMetadata record = meeting(1e17);
    const auto error = storageErrorOf([&] { database->upsertMeeting(record); });
    EXPECT_EQ(error.text(), "meeting.startedAt is outside SQLite's date range.");
    EXPECT_EQ(count("meetings"), 0);
}

TEST_F(MeetingRowsTest, AnEndBeforeTheStartIsRefusedByTheTable) {
    MeetingMetadata record = meeting(100);
    record.endedAt = Instant::fromSecondsSince1970(50);
    const auto error = storageErrorOf([&] { database->upsertMeeting(record); });
    EXPECT_EQ(error.code(), SQLITE_CONSTRAINT);
    EXPECT_EQ(error.context(), "upserting a meeting");
}

TEST_F(MeetingRowsTest, ListsNewestFirstThenByIdTextAndHonoursTheLimit) {
    const Uuid a = *Uuid::parse("00000000-0000-4000-8000-00000000000A");
    const Uuid b = *Uuid::parse("00000000-0000-4000-8000-00000000000B");
    for (const auto& [id, start] : {std::pair{b, 50.0}, std::pair{a, 50.0}, std::pair{Uuid::random(), 10.0},
                                    std::pair{Uuid::random(), 90.0}}) {
        MeetingMetadata record = meeting(start);
        record.id = id;
        database->upsertMeeting(record);
    }
    const auto all = database->listMeetings();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].startedAt.secondsSince1970(), 90);
    EXPECT_EQ(all[1].id, a);
    EXPECT_EQ(all[2].id, b);
    EXPECT_EQ(all[3].startedAt.secondsSince1970(), 10);
    EXPECT_EQ(database->listMeetings(2).size(), 2u);
    EXPECT_EQ(storageErrorOf([&] { database->listMeetings(0); }).limit(), 0);
}

TEST_F(MeetingRowsTest, AnUnreadableRowFailsTheWholeList) {
    storedMeeting(5);
    side->execute("INSERT INTO meetings (id, title, started_at, status) VALUES ('not-a-uuid', 't', 1, 'ready')",
                  "seeding a bad row");
    EXPECT_EQ(storageErrorOf([&] { database->listMeetings(); }).text(),
              "A meeting has an invalid id, title, status, template id, or capture mode.");
    side->execute("UPDATE meetings SET id = '" + Uuid::random().lowercased() + "', folder_id = 'nope' WHERE id = 'not-a-uuid'",
                  "damaging the folder");
    EXPECT_EQ(storageErrorOf([&] { database->listMeetings(); }).text(), "A meeting has an invalid logical folder id.");
}

TEST_F(MeetingRowsTest, AttendeeNamesAndRowsFollowTheCalendarEventAndVanishWhenProtected) {
    MeetingMetadata record = meeting(10);
    MeetingCalendarEvent event("event", "Sync", record.startedAt, record.startedAt + 3600,
                               {"  Ann Lee  ", "", "\n", "Bob", "Bob"});
    event.attendees = {attendee("Ann Lee", true), attendee(std::nullopt)};
    event.attendees[1].domain = EmailDomain::make("example.com");
    record.calendarEvent = event;
    database->upsertMeeting(record);
    EXPECT_EQ(count("meeting_people WHERE source = 'attendee'"), 2);
    EXPECT_EQ(count("meeting_people WHERE name = 'Ann Lee'"), 1);
    EXPECT_EQ(count("meeting_attendees WHERE ordinal = 0 AND name = 'Ann Lee' AND organizer = 1"), 1);
    EXPECT_EQ(count("meeting_attendees WHERE ordinal = 1 AND name IS NULL AND email_key IS NULL AND "
                    "domain = 'example.com' AND organizer = 0"),
              1);

    side->execute("INSERT INTO meeting_people VALUES ('" + record.id.lowercased() + "', 'Cy', 'speaker')", "seeding");
    record.requirements = {"sealed-folder/1"};
    database->upsertMeeting(record);
    EXPECT_EQ(count("meeting_people WHERE source = 'attendee'"), 0);
    EXPECT_EQ(count("meeting_attendees"), 0);
    EXPECT_EQ(count("meeting_people WHERE source = 'speaker'"), 1); // the other source is untouched
}

TEST_F(MeetingRowsTest, AShorterAttendeeListReplacesTheRowsFromZero) {
    MeetingMetadata record = meeting(10);
    MeetingCalendarEvent event("event", "Sync", record.startedAt, record.startedAt + 60);
    event.attendees = {attendee("A"), attendee("B"), attendee("C")};
    record.calendarEvent = event;
    database->upsertMeeting(record);
    record.calendarEvent->attendees = {attendee("Z")};
    database->upsertMeeting(record);
    EXPECT_EQ(count("meeting_attendees"), 1);
    EXPECT_EQ(count("meeting_attendees WHERE ordinal = 0 AND name = 'Z'"), 1);
    record.calendarEvent.reset();
    database->upsertMeeting(record);
    EXPECT_EQ(count("meeting_attendees"), 0);
}

TEST_F(MeetingRowsTest, DeletingReportsWhetherARowWent) {
    const Uuid id = storedMeeting();
    EXPECT_TRUE(database->deleteMeeting(id));
    EXPECT_FALSE(database->deleteMeeting(id));
    EXPECT_FALSE(database->loadMeeting(id));
}

TEST_F(MeetingRowsTest, EveryCallFailsClosedAfterShutdown) {
    const Uuid id = storedMeeting();
    side.reset();
    database->shutdown();
    database->shutdown();
    EXPECT_EQ(storageErrorOf([&] { database->loadMeeting(id); }).kind(), Kind::databaseClosed);
    EXPECT_EQ(storageErrorOf([&] { database->upsertMeeting(meeting(1)); }).kind(), Kind::databaseClosed);
    EXPECT_EQ(storageErrorOf([&] { database->search("x", 1); }).kind(), Kind::databaseClosed);
    EXPECT_EQ(database->openTodoCount({}), 0); // an empty list needs no database
}

TEST(MeetingPeopleNames, AttendeeNamesAreTrimmedAndSpeakersByVoiceLeftOut) {
    MeetingMetadata record(Uuid::random(), "t", Instant(), std::nullopt, MeetingStatus::ready, "general",
                           MeetingCaptureMode::conversation);
    EXPECT_TRUE(MeetingDatabase::attendeeNames(record).empty());
    record.calendarEvent = MeetingCalendarEvent("e", "t", Instant(), Instant(), {" Ann ", "", "\n", "Ann"});
    EXPECT_EQ(MeetingDatabase::attendeeNames(record), (std::vector<std::string>{"Ann", "Ann"}));

    TranscriptDocument document(record.id, {},
                                std::vector<TranscriptSpeaker>{{"  Dana ", TranscriptSpeaker::Source::person, {}, {}},
                                                               {"Speaker 2", TranscriptSpeaker::Source::voice, {}, {}},
                                                               {"Eli", TranscriptSpeaker::Source::meetingApp, {}, {}},
                                                               {" ", TranscriptSpeaker::Source::person, {}, {}}});
    EXPECT_EQ(MeetingDatabase::namedSpeakers(document), (std::vector<std::string>{"Dana", "Eli"}));
}

} // namespace
} // namespace lumivane::testing
