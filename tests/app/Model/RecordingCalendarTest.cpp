#include "RecordingFixture.h"

#include "core/Calendar/CalendarStartMode.h"

namespace lumivane::testing {
namespace {

struct Calendar : UpcomingMeetingsProvider {
    std::vector<UpcomingCalendarEvent> events;
    std::map<std::string, CalendarRuleChoice> rules;  // by event id
    std::map<std::string, Uuid> prepared;             // by occurrence key
    std::vector<UpcomingCalendarEvent> upcomingEvents() const override { return events; }
    std::optional<CalendarRuleChoice> calendarRule(const UpcomingCalendarEvent& event) const override {
        const auto found = rules.find(event.id);
        return found == rules.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<Uuid> preparedMeetingID(const UpcomingCalendarEvent& event) const override {
        const auto found = prepared.find(event.occurrenceIdentifier());
        return found == prepared.end() ? std::nullopt : std::optional(found->second);
    }
};

struct ClaimingPreferences : LocalTranscriptionPreferences {
    std::vector<std::string> claimed;
    void claimAutomaticallyRecordedOccurrence(const std::string& occurrence) override { claimed.push_back(occurrence); }
};

struct DiagnosticsLines : DiagnosticsLog {
    std::vector<std::string> lines;
    void append(const std::string& line, const std::string& category) override {
        lines.push_back(category + ": " + line);
    }
};

class CalendarStartTest : public RecordingTest {
protected:
    std::shared_ptr<Calendar> calendar = std::make_shared<Calendar>();
    std::shared_ptr<ClaimingPreferences> preferences = std::make_shared<ClaimingPreferences>();
    std::shared_ptr<DiagnosticsLines> diagnostics = std::make_shared<DiagnosticsLines>();
    bool callAudio = true;

    static UpcomingCalendarEvent designReview(Instant start) {
        UpcomingCalendarEvent event;
        event.id = "EV-1/" + std::to_string(static_cast<long long>(start.secondsSince1970() - 978307200)) + ".0";
        event.title = "Design review";
        event.startDate = start;
        event.endDate = start + 1800;
        event.calendarID = "work";
        event.calendarTitle = "Work";
        event.attendeeCount = 3;
        event.attendeeNames = {"Ana", "Ben"};
        event.seriesIdentifier = "series-9";
        event.conferenceLink = ConferenceLink{"zoom", "https://zoom.us/j/1"};
        event.otherCalendars = {EventCalendar{"team", "Team", "EV-1-team/0.0"}};
        return event;
    }

    std::shared_ptr<LumivaneAppModel> model() {
        auto made = makeRecordingModel([this](AppModelServices& s) {
            s.upcomingMeetings = calendar;
            s.transcriptionPreferences = preferences;
            s.diagnostics = diagnostics;
        });
        made->canRecordCalls = [this] { return callAudio; };
        made->microphoneAuthorization = [] { return std::string("authorized"); };
        return made;
    }

    // Lets an instant start run to its end; the meeting it records.
    MeetingMetadata started(LumivaneAppModel& m) {
        EXPECT_TRUE(main.runUntil([&] { return !m.isInstantStartPending(); }, std::chrono::seconds(20)));
        EXPECT_TRUE(m.activeMeetingID());
        return m.activeMeetingID() ? onDisk(m, *m.activeMeetingID()) : MeetingMetadata{};
    }
};

TEST_F(CalendarStartTest, AnEventIsRecordedWithItsTitleRuleAndCallAudio) {
    const auto event = designReview(clock.now());
    const Uuid folder = Uuid::random();
    calendar->rules[event.id] =
        CalendarRuleChoice{event.otherCalendars[0], CalendarRule{folder, false, std::nullopt}, true};
    auto m = model();
    m->folders.set({MeetingFolder(folder, "Design", clock.now())});

    m->startInstantly(event, std::nullopt);
    const auto record = started(*m);

    EXPECT_EQ(record.title, "Design review");
    EXPECT_EQ(record.captureMode, MeetingCaptureMode::conversation);
    EXPECT_EQ(record.folderID, folder);
    ASSERT_TRUE(record.calendarEvent);
    // The rule came from the team calendar: the meeting records the event as that calendar shows it.
    EXPECT_EQ(record.calendarEvent->identifier, "EV-1-team/0.0");
    EXPECT_EQ(record.calendarEvent->attendeeNames, (std::vector<std::string>{"Ana", "Ben"}));
    EXPECT_EQ(record.calendarEvent->unnamedAttendeeCount, 1);
    EXPECT_EQ(record.calendarEvent->seriesIdentifier, "series-9");
    EXPECT_EQ(preferences->claimed, std::vector<std::string>{event.occurrenceIdentifier()});
    EXPECT_EQ(diagnostics->lines,
              std::vector<std::string>{"call-detection: calendar start has a call link: provider=zoom, mode=call"});
}

TEST_F(CalendarStartTest, AReminderStartsItsEventOrAPlainRecording) {
    struct Row {
        std::string name;
        std::string requestIdentifier;
        std::set<std::string> excludedCalendars;
        bool callAudio;
        std::string titleStart;
        MeetingCaptureMode mode;
        std::vector<std::string> log;
    };
    const auto event = designReview(clock.now() + 120);
    const std::string reminder = "meeting-reminder-" + event.id;
    const std::string roomLine = "call-detection: calendar start has a call link: provider=zoom, mode=room, reason=noCallAudio";
    const std::vector<Row> rows = {
        {"its event", reminder, {}, true, "Design review", MeetingCaptureMode::conversation,
         {"call-detection: calendar start has a call link: provider=zoom, mode=call"}},
        {"no call audio", reminder, {}, false, "Design review", MeetingCaptureMode::inPerson, {roomLine}},
        {"shown on one of its calendars", reminder, {"work"}, true, "Design review", MeetingCaptureMode::conversation,
         {"call-detection: calendar start has a call link: provider=zoom, mode=call"}},
        {"on hidden calendars only", reminder, {"work", "team"}, true, "Meeting · ", MeetingCaptureMode::inPerson, {}},
        {"unknown event", "meeting-reminder-EV-2/1.0", {}, true, "Meeting · ", MeetingCaptureMode::inPerson, {}},
        {"prefix alone", "meeting-reminder-", {}, true, "Meeting · ", MeetingCaptureMode::inPerson, {}},
    };
    calendar->events = {event};
    for (const auto& row : rows) {
        callAudio = row.callAudio;
        diagnostics->lines.clear();
        defaults.setValue("calendar.excludedCalendarIDs", nlohmann::json(row.excludedCalendars));
        auto m = model();

        m->startFromMeetingReminder(row.requestIdentifier);
        const auto record = started(*m);

        EXPECT_EQ(record.title.rfind(row.titleStart, 0), 0u) << row.name << ": " << record.title;
        EXPECT_EQ(record.captureMode, row.mode) << row.name;
        EXPECT_EQ(record.calendarEvent.has_value(), row.titleStart == "Design review") << row.name;
        EXPECT_EQ(diagnostics->lines, row.log) << row.name;
    }
}

TEST_F(CalendarStartTest, ACallStartsThePreparedEventUnderWayWhenThereIsExactlyOne) {
    const Instant start = clock.now();
    auto review = designReview(start);
    auto sameCallElsewhere = review;
    sameCallElsewhere.id = "EV-1-copy/0.0";
    sameCallElsewhere.seriesIdentifier = "series-copy";
    auto other = designReview(start);
    other.id = "EV-3/0.0";
    other.seriesIdentifier = "series-3";
    other.conferenceLink = ConferenceLink{"meet", "https://meet.example/abc"};
    struct Row {
        std::string name;
        double secondsFromStart;
        std::vector<UpcomingCalendarEvent> prepared;
        std::optional<std::string> found;
    };
    const std::vector<Row> rows = {
        {"ten minutes ahead", -600, {review}, review.id},
        {"eleven minutes ahead", -660, {review}, std::nullopt},
        {"under way", 900, {review}, review.id},
        {"over", 1801, {review}, std::nullopt},
        {"one call on two calendars", 60, {review, sameCallElsewhere}, review.id},
        {"two calls", 60, {review, other}, std::nullopt},
        {"not prepared", 60, {}, std::nullopt},
    };
    for (const auto& row : rows) {
        calendar->events = {review, sameCallElsewhere, other};
        calendar->prepared.clear();
        auto m = model();
        for (const auto& event : row.prepared) {
            const auto note = saveMeeting("Prep " + event.id, start - 86400);
            calendar->prepared[event.occurrenceIdentifier()] = note.id();
        }
        m->reloadMeetings();
        const auto found = m->preparedEventForCallStart(start + row.secondsFromStart);
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, row.found) << row.name;
    }
}

TEST_F(CalendarStartTest, WhetherAnEventMayBeRecordedWithoutAskingForAPermission) {
    struct Row {
        std::string microphone;
        bool hasLink;
        bool callAudio;
        std::string defaultMode;
        bool authorized;
    };
    for (const Row& row : std::vector<Row>{{"authorized", true, true, "inPerson", true},
                                           {"authorized", true, false, "inPerson", false},
                                           {"authorized", false, false, "inPerson", true},
                                           {"authorized", false, false, "conversation", false},
                                           {"authorized", false, true, "conversation", true},
                                           {"denied", false, true, "inPerson", false}}) {
        defaults.setString("general.defaultCaptureMode", row.defaultMode);
        callAudio = row.callAudio;
        auto m = model();
        m->microphoneAuthorization = [row] { return row.microphone; };
        auto event = designReview(clock.now());
        if (!row.hasLink)
            event.conferenceLink.reset();
        EXPECT_EQ(m->calendarCaptureIsAuthorized(event), row.authorized)
            << row.microphone << " link=" << row.hasLink << " callAudio=" << row.callAudio << " " << row.defaultMode;
    }
}

TEST(UpcomingCalendarEvent, OccurrenceKeysAndTheEventSeenFromAnotherCalendar) {
    UpcomingCalendarEvent event;
    event.id = "ABC/600.0";
    event.startDate = Instant::fromSecondsSince1970(978307200 + 600);
    EXPECT_EQ(event.occurrenceIdentifier(), "9:ABC/600.0:600.0");
    event.startDate = event.startDate + 0.5;
    event.seriesIdentifier = "série";
    EXPECT_EQ(event.occurrenceIdentifier(), "6:série:600.5");

    event.calendarID = "work";
    event.calendarTitle = "Work";
    event.otherCalendars = {EventCalendar{"home", "Home", "ABC-home/600.0"}};
    EXPECT_EQ(event.viewed(event.calendars()[0]), event);
    const auto seen = event.viewed(event.otherCalendars[0]);
    EXPECT_EQ(seen.id, "ABC-home/600.0");
    EXPECT_EQ(seen.calendarID, "home");
    EXPECT_EQ(seen.otherCalendars, (std::vector<EventCalendar>{{"work", "Work", "ABC/600.0"}}));

    // An external identifier names the series in a stored meeting, even over the calendar's series.
    event.externalIdentifier = "ext-1";
    EXPECT_EQ(event.meetingEvent().seriesIdentifier, "ext-1");
}

} // namespace
} // namespace lumivane::testing
