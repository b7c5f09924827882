#include "StorageTestSupport.h"

#include "storage/MeetingAttendeeReads.h"

#include <algorithm>

namespace lumivane::testing {
namespace {

const std::string kCode = std::string(43, 'A');

MeetingCalendarEvent::Attendee attendee(std::optional<std::string> name, bool withCode, bool organizer = false) {
    MeetingCalendarEvent::Attendee value;
    value.name = std::move(name);
    if (withCode) value.emailKey = EmailCode::validating(kCode);
    value.domain = EmailDomain::make("example.com");
    value.organizer = organizer;
    return value;
}

class MeetingAttendeeReadsTest : public IndexTest {
protected:
    Uuid storedWithAttendees(double startedAt, std::vector<MeetingCalendarEvent::Attendee> attendees,
                             std::optional<Uuid> id = std::nullopt) {
        auto record = meeting(startedAt);
        if (id) record.id = *id;
        record.calendarEvent = MeetingCalendarEvent("e", "Event", record.startedAt, record.startedAt);
        record.calendarEvent->attendees = std::move(attendees);
        database->upsertMeeting(record);
        return record.id;
    }
};

TEST_F(MeetingAttendeeReadsTest, ReadsAttendeesAndFindsAPersonsMeetingsNewestFirst) {
    const auto older = storedWithAttendees(1000, {attendee("Ann", true, true), attendee(std::nullopt, true)});
    const auto newer = storedWithAttendees(2000, {attendee("Bo", true)});
    const auto none = storedWithAttendees(3000, {attendee("Cy", false)});

    const auto all = MeetingAttendeeReads::allAttendees(*database);
    ASSERT_EQ(all.size(), 4U);
    const auto ofOlder = std::count_if(all.begin(), all.end(), [&](const auto& a) { return a.meetingID == older; });
    EXPECT_EQ(ofOlder, 2);
    const auto ann = std::find_if(all.begin(), all.end(), [](const auto& a) { return a.name == "Ann"; });
    ASSERT_NE(ann, all.end());
    EXPECT_TRUE(ann->organizer);
    EXPECT_EQ(ann->emailKey, kCode);
    EXPECT_EQ(ann->domain, "example.com");

    EXPECT_EQ(MeetingAttendeeReads::meetingIDs(*database, *EmailCode::validating(kCode)), (std::vector<Uuid>{newer, older}));
    (void)none;

    // Storing again with a shorter list keeps only the new rows.
    storedWithAttendees(1000, {attendee("Dee", false)}, older);
    const auto after = MeetingAttendeeReads::allAttendees(*database);
    EXPECT_EQ(after.size(), 3U);
    EXPECT_EQ(MeetingAttendeeReads::meetingIDs(*database, *EmailCode::validating(kCode)), std::vector<Uuid>{newer});
}

TEST_F(MeetingAttendeeReadsTest, SpeakerNamesSkipRowsWithoutAMeetingId) {
    const auto id = storedMeeting();
    side->execute("INSERT INTO meeting_people (meeting_id, name, source) VALUES ('" + id.lowercased() +
                      "', 'bo', 'speaker'), ('" + id.lowercased() + "', 'Ann', 'speaker'), ('" + id.lowercased() +
                      "', 'Cy', 'attendee')",
                  "seeding speakers");
    const auto names = MeetingAttendeeReads::speakerNames(*database);
    ASSERT_EQ(names.size(), 1U);
    EXPECT_EQ(names.at(id), (std::vector<std::string>{"Ann", "bo"}));
    database->shutdown();
    EXPECT_THROW(MeetingAttendeeReads::speakerNames(*database), LumivaneStorageError);
}

} // namespace
} // namespace lumivane::testing
