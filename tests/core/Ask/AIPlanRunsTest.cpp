#include "core/Ask/AIPlans.h"

#include "InMemoryAIPlanLibrary.h"
#include "core/Ask/AskPromptBuilder.h"
#include "core/Ask/AskPromptComposition.h"
#include "core/Ask/HubAskContext.h"
#include "core/Ask/OnDeviceAsk.h"
#include "core/Templates/MeetingPlaybookCatalog.h"
#include "core/Templates/PlaybookLiveWindow.h"
#include "core/base/Text.h"
#include "core/concurrency/Cancellation.h"
#include "core/text/UnicodeText.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using testing::InMemoryAIPlanLibrary;
using testing::PlanMeetingRecord;
using Candidate = AskContextBuilder::Candidate;
using Route = PlaybookRoute;

const DisplayCalendar utcEnglish{"UTC", "en_US"};
const double base = 1'700'000'000.0; // 2023-11-14T22:13:20Z

Uuid id(int n) {
    Uuid::Bytes bytes{};
    bytes[0] = 0x20;
    bytes[15] = static_cast<std::uint8_t>(n);
    return Uuid(bytes);
}

const Uuid folder = id(200);

PlanMeetingRecord record(int n, bool kept = false, double startedAt = 0) {
    PlanMeetingRecord r;
    r.meeting = {id(n), "Meeting " + std::to_string(n),
                 Instant::fromSecondsSince1970(startedAt ? startedAt : base - n * 3600)};
    r.kept = kept;
    r.folderID = folder;
    r.ownNotes = "notes of meeting " + std::to_string(n);
    return r;
}

TranscriptSegment line(std::int64_t start, std::string text, std::int64_t end = -1) {
    return TranscriptSegment{start, end < 0 ? start + 1000 : end, AudioChannel::system, "Ana", std::move(text)};
}

MeetingPlaybook playbook(std::string body = "Summarize these.") {
    return AskPromptComposition::askPlaybook("custom-test", std::move(body));
}

AIPlanContext context(double now = base) {
    AIPlanContext c;
    c.now = Instant::fromSecondsSince1970(now);
    c.calendar = utcEnglish;
    return c;
}

PlaybookRunPlan run(const InMemoryAIPlanLibrary& library, const PlaybookTarget& target, Route route,
                    const MeetingPlaybook& pb = playbook(), const AIPlanContext& c = context()) {
    return AIPlans::playbookRunPlan(pb, target, route, std::nullopt, std::nullopt, library, c);
}

std::set<int> meetingsRead(const PlaybookRunPlan& plan) {
    std::set<int> read;
    for (int n = 1; n <= 99; ++n)
        if (plan.prompt.find("notes of meeting " + std::to_string(n) + "\n") != std::string::npos) read.insert(n);
    return read;
}

std::vector<int> sourceNumbers(const PlaybookRunPlan& plan) {
    std::vector<int> numbers;
    for (const auto& source : plan.sources) numbers.push_back(source.meetingID.bytes()[15]);
    return numbers;
}

void expectAnswer(const PlaybookRunPlan& plan, Route route, const std::string& answer) {
    EXPECT_EQ(plan.route, route);
    EXPECT_EQ(plan.answerWithoutModel, answer);
    EXPECT_EQ(plan.prompt, "");
    EXPECT_FALSE(plan.clearance);
    EXPECT_EQ(plan.keptOutLine, std::nullopt);
    EXPECT_TRUE(plan.sources.empty());
}

// ---- one meeting

TEST(PlaybookRunPlanMeeting, NothingToRead) {
    InMemoryAIPlanLibrary library;
    auto r = record(1);
    r.ownNotes.reset();
    library.add(r);
    for (const auto route : {Route::myKey, Route::thisMac}) {
        expectAnswer(run(library, PlaybookTarget::meeting(id(1)), route), route, AIPlanWords::nothingToReadMeeting());
        expectAnswer(run(library, PlaybookTarget::meeting(id(9)), route), route, AIPlanWords::nothingToReadMeeting());
    }
}

TEST(PlaybookRunPlanMeeting, KeptMeetingThrowsForTheKeyAndRunsOnThisComputer) {
    InMemoryAIPlanLibrary library;
    auto& r = library.add(record(1, true));
    r.fixedNote = "the kept note";
    EXPECT_THROW(run(library, PlaybookTarget::meeting(id(1)), Route::myKey), MeetingIsKeptOnDevice);

    const auto plan = run(library, PlaybookTarget::meeting(id(1)), Route::thisMac);
    const Candidate candidate{id(1), "Meeting 1", record(1).meeting.startedAt, {}, {}};
    EXPECT_EQ(plan.prompt, OnDeviceAsk::meetingPrompt(
                               "Summarize these.", "Meeting 1",
                               OnDeviceAsk::meetingContext(std::string("the kept note"), candidate, 7500),
                               std::nullopt, std::nullopt));
    EXPECT_FALSE(plan.clearance);
    EXPECT_NE(plan.prompt.find("the kept note"), std::string::npos);
}

TEST(PlaybookRunPlanMeeting, TranscriptAloneIsEnoughForTheKey) {
    InMemoryAIPlanLibrary library;
    library.add(record(1)).transcript = {line(0, "hello")};
    const auto plan = AIPlans::playbookRunPlan(playbook(), PlaybookTarget::meeting(id(1)), Route::myKey,
                                               std::string("I run sales."), std::string("German"), library, context());
    EXPECT_EQ(plan.prompt, AskPromptComposition::meeting("Summarize these.", "Meeting 1", std::nullopt,
                                                         {line(0, "hello")}, std::string("I run sales."),
                                                         std::string("German")));
    ASSERT_TRUE(plan.clearance);
    EXPECT_TRUE(plan.clearance->covers(id(1)));
    EXPECT_EQ(plan.answerWithoutModel, std::nullopt);
}

TEST(PlaybookRunPlanMeeting, AnEmptyFixedNoteCountsAsSomethingToRead) {
    InMemoryAIPlanLibrary library;
    library.add(record(1)).fixedNote = "";
    EXPECT_EQ(run(library, PlaybookTarget::meeting(id(1)), Route::myKey).answerWithoutModel, std::nullopt);
}

// ---- many meetings

TEST(PlaybookRunPlanMany, OnDeviceReadsThreeInTheOrderGiven) {
    InMemoryAIPlanLibrary library;
    for (int n = 1; n <= 10; ++n) library.add(record(n, n <= 2));
    const auto plan = run(library, PlaybookTarget::folder(folder), Route::thisMac);
    // Kept meetings are read on this computer.
    EXPECT_EQ(meetingsRead(plan), (std::set<int>{1, 2, 3}));
    EXPECT_EQ(sourceNumbers(plan), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(plan.clearance);
    EXPECT_EQ(plan.keptOutLine, std::nullopt);
    EXPECT_EQ(plan.prompt.find("Summarize these.\n\n"), 0u);
    EXPECT_NE(plan.prompt.find("--- MEETING EVIDENCE ---\n"), std::string::npos);
}

TEST(PlaybookRunPlanMany, CloudReadsEightThatAreNotKept) {
    InMemoryAIPlanLibrary library;
    for (int n = 1; n <= 12; ++n) library.add(record(n, n == 2 || n == 5));
    const auto plan = run(library, PlaybookTarget::folder(folder), Route::myKey);
    EXPECT_EQ(meetingsRead(plan), (std::set<int>{1, 3, 4, 6, 7, 8, 9, 10}));
    EXPECT_EQ(sourceNumbers(plan), (std::vector<int>{1, 3, 4, 6, 7, 8, 9, 10}));
    EXPECT_EQ(plan.keptOutLine, "2 meetings kept on this computer were left out.");
    EXPECT_EQ(plan.keptOutTrailer(), "\n\n2 meetings kept on this computer were left out.");
    ASSERT_TRUE(plan.clearance);
    EXPECT_FALSE(plan.clearance->covers(id(2)));
    EXPECT_TRUE(plan.prompt.ends_with(AskPromptComposition::evidenceInstruction()));
}

TEST(PlaybookRunPlanMany, AllKeptForTheKey) {
    InMemoryAIPlanLibrary library;
    for (int n = 1; n <= 3; ++n) library.add(record(n, true));
    expectAnswer(run(library, PlaybookTarget::folder(folder), Route::myKey), Route::myKey,
                 "Everything it would read is kept on this computer, so nothing was sent.");
}

TEST(PlaybookRunPlanMany, MeetingAndHistory) {
    InMemoryAIPlanLibrary library;
    for (int n = 1; n <= 5; ++n) library.add(record(n));
    library.people.people = {{"ana", "Ana", std::nullopt, {id(1), id(2), id(3), id(4), id(5)}}};
    const auto cloud = run(library, PlaybookTarget::meetingAndHistory(id(3)), Route::myKey);
    EXPECT_EQ(meetingsRead(cloud), (std::set<int>{1, 2, 3, 4, 5}));
    // The meeting itself is read but is no source.
    EXPECT_EQ(sourceNumbers(cloud), (std::vector<int>{1, 2, 4, 5}));
    const auto onDevice = run(library, PlaybookTarget::meetingAndHistory(id(3)), Route::thisMac);
    EXPECT_EQ(meetingsRead(onDevice), (std::set<int>{3, 1, 2}));

    expectAnswer(run(library, PlaybookTarget::meetingAndHistory(id(9)), Route::myKey), Route::myKey,
                 AIPlanWords::nothingToReadMeeting());
}

TEST(PlaybookRunPlanMany, AKeptFirstMeetingThrowsForTheKey) {
    InMemoryAIPlanLibrary library;
    library.add(record(1, true));
    library.add(record(2));
    library.people.people = {{"ana", "Ana", std::nullopt, {id(1), id(2)}}};
    try {
        run(library, PlaybookTarget::meetingAndHistory(id(1)), Route::myKey);
        FAIL() << "a kept meeting was planned for the cloud";
    } catch (const MeetingIsKeptOnDevice& error) {
        EXPECT_EQ(error.ids(), std::vector<Uuid>{id(1)});
        EXPECT_FALSE(error.canAskFirst());
    }
    EXPECT_NO_THROW(run(library, PlaybookTarget::meetingAndHistory(id(1)), Route::thisMac));
}

TEST(PlaybookRunPlanMany, TranscriptOpeningForMeetingsWithoutNotes) {
    InMemoryAIPlanLibrary library;
    auto r = record(1);
    r.ownNotes = " \n\n ";
    // Lines of 24 characters written ("[00:00:00 Ana] " and 9 more), 25 with the break: 60 make 1500.
    for (int i = 0; i < 100; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "line %04d", i);
        r.transcript.push_back(line(i * 1000, text));
    }
    library.add(r);
    auto longFirst = record(2);
    longFirst.ownNotes.reset();
    longFirst.transcript = {line(0, std::string(1600, 'x')), line(1000, "after the long line")};
    library.add(longFirst);
    auto nothing = record(3);
    nothing.ownNotes.reset();
    library.add(nothing);

    const auto plan = run(library, PlaybookTarget::folder(folder), Route::myKey);
    EXPECT_NE(plan.prompt.find("[00:00:59 Ana] line 0059\n"), std::string::npos);
    EXPECT_EQ(plan.prompt.find("line 0060"), std::string::npos);
    EXPECT_EQ(plan.prompt.find("after the long line"), std::string::npos);
    EXPECT_EQ(plan.prompt.find("xxxx"), std::string::npos);
    // All three were read; the third had nothing to add.
    EXPECT_EQ(sourceNumbers(plan), (std::vector<int>{1, 2, 3}));
}

TEST(PlaybookRunPlanMany, NoNotesAnywhere) {
    InMemoryAIPlanLibrary library;
    auto a = record(1, false);
    a.ownNotes.reset();
    library.add(a);
    auto b = record(2, true);
    b.ownNotes.reset();
    library.add(b);
    const auto plan = run(library, PlaybookTarget::folder(folder), Route::myKey);
    EXPECT_EQ(plan.answerWithoutModel, AIPlanWords::emptyFolder() + " 1 meetings kept on this computer were left out.");
    EXPECT_EQ(plan.keptOutLine, "1 meetings kept on this computer were left out.");
    EXPECT_TRUE(plan.clearance);
    EXPECT_TRUE(plan.sources.empty());
    EXPECT_EQ(plan.prompt, "");
}

TEST(PlaybookRunPlanMany, PeopleAndCompanies) {
    InMemoryAIPlanLibrary library;
    for (int n = 1; n <= 2; ++n) library.add(record(n));
    library.people.people = {{"ana", "Ana", std::nullopt, {id(1)}}};
    library.people.companies = {{id(50), "Acme", {"ana"}, {id(2)}}};
    const auto person = run(library, PlaybookTarget::person("ana"), Route::myKey);
    EXPECT_EQ(person.prompt.find("About Ana, in these meetings: Summarize these."), 0u);
    const auto company = run(library, PlaybookTarget::company(id(50)), Route::thisMac);
    EXPECT_EQ(company.prompt.find("About Acme, in these meetings: Summarize these."), 0u);
    EXPECT_EQ(meetingsRead(company), (std::set<int>{2}));
    expectAnswer(run(library, PlaybookTarget::person("nobody"), Route::myKey), Route::myKey,
                 AIPlanWords::noPeopleMeetings());
}

TEST(PlaybookRunPlanMany, RecentDays) {
    InMemoryAIPlanLibrary library;
    library.add(record(1, false, base - 8 * 86400));
    expectAnswer(run(library, PlaybookTarget::recent(7), Route::thisMac), Route::thisMac,
                 AIPlanWords::nothingToReadMany());
    library.add(record(2, false, base - 7 * 86400));
    library.add(record(3, false, base - 3600));
    EXPECT_EQ(meetingsRead(run(library, PlaybookTarget::recent(7), Route::thisMac)), (std::set<int>{2, 3}));
}

TEST(PlaybookRunPlanMany, DatesCoverWholeDaysInEitherOrder) {
    // 2024-06-03 in UTC.
    const double june3 = 1'717'372'800.0;
    InMemoryAIPlanLibrary library;
    library.add(record(1, false, june3 - 1));          // June 2, 23:59:59
    library.add(record(2, false, june3));              // June 3, 00:00
    library.add(record(3, false, june3 + 86400 - 1));  // June 3, 23:59:59
    library.add(record(4, false, june3 + 86400));      // June 4, 00:00
    const auto from = Instant::fromSecondsSince1970(june3 + 10 * 3600);
    const auto to = Instant::fromSecondsSince1970(june3 + 9 * 3600);
    EXPECT_EQ(meetingsRead(run(library, PlaybookTarget::dates(from, to), Route::thisMac)), (std::set<int>{2, 3}));
    EXPECT_EQ(meetingsRead(run(library, PlaybookTarget::dates(to, from), Route::thisMac)), (std::set<int>{2, 3}));

    // The days are the calendar's: in Tokyo, June 3 starts nine hours earlier.
    AIPlanContext tokyo = context();
    tokyo.calendar.timeZone = "Asia/Tokyo";
    EXPECT_EQ(meetingsRead(run(library, PlaybookTarget::dates(from, to), Route::thisMac, playbook(), tokyo)),
              (std::set<int>{1, 2}));
}

TEST(PlaybookRunPlanMany, EverythingReadsTheLatest) {
    InMemoryAIPlanLibrary library;
    for (int n = 1; n <= 5; ++n) library.add(record(n, false, base - (6 - n) * 3600));
    auto recording = record(6, false, base);
    recording.status = MeetingStatus::recording;
    library.add(recording);
    EXPECT_EQ(meetingsRead(run(library, PlaybookTarget::everything(), Route::thisMac)), (std::set<int>{5, 4, 3}));
    EXPECT_EQ(sourceNumbers(run(library, PlaybookTarget::everything(), Route::thisMac)), (std::vector<int>{5, 4, 3}));
    InMemoryAIPlanLibrary empty;
    expectAnswer(run(empty, PlaybookTarget::everything(), Route::myKey), Route::myKey, AIPlanWords::nothingToReadMany());
}

TEST(PlaybookRunPlanMany, CancelledBeforeReadingNotes) {
    InMemoryAIPlanLibrary library;
    library.add(record(1));
    std::stop_source stop;
    stop.request_stop();
    AIPlanContext c = context();
    c.stop = stop.get_token();
    EXPECT_THROW(run(library, PlaybookTarget::folder(folder), Route::myKey, playbook(), c), CancellationError);
}

// ---- open to-dos

TEST(PlaybookRunPlanOpenTodos, GathersUntickedToDos) {
    InMemoryAIPlanLibrary library;
    auto a = record(1);
    a.writtenNote = "## Next steps\n- [ ] Send the deck `00:01:02`\n- [x] Done already\n";
    a.ownNotes = "- [ ] Call Ben\n";
    library.add(a);
    auto b = record(2, true);
    b.ownNotes = "- [ ] Kept to-do\n";
    library.add(b);
    auto c = record(3);
    c.ownNotes = "no to-dos here";
    library.add(c);

    const auto& todos = MeetingPlaybookCatalog::allOpenTodos();
    const auto plan = run(library, PlaybookTarget::folder(folder), Route::myKey, todos);
    const Candidate first{id(1), "Meeting 1", a.meeting.startedAt, {}, {}};
    EXPECT_NE(plan.prompt.find("--- MEETING EVIDENCE ---\n## " + first.label(utcEnglish) +
                               "\n- [ ] Send the deck\n- [ ] Call Ben\n\n"),
              std::string::npos);
    EXPECT_EQ(plan.prompt.find("Kept to-do"), std::string::npos);
    EXPECT_EQ(plan.prompt.find("Done already"), std::string::npos);
    EXPECT_TRUE(plan.sources.empty());
    EXPECT_EQ(plan.keptOutLine, "1 meetings kept on this computer were left out.");
}

TEST(PlaybookRunPlanOpenTodos, NothingOpen) {
    InMemoryAIPlanLibrary library;
    library.add(record(1));
    library.add(record(2, true)).ownNotes = "- [ ] Kept to-do";
    const auto plan = run(library, PlaybookTarget::folder(folder), Route::myKey, MeetingPlaybookCatalog::allOpenTodos());
    EXPECT_EQ(plan.answerWithoutModel, "No open to-dos in your notes. 1 meetings kept on this computer were left out.");
    EXPECT_TRUE(plan.clearance);
}

TEST(PlaybookRunPlanOpenTodos, AFirstBlockOverTheBudgetEndsTheContext) {
    InMemoryAIPlanLibrary library;
    library.add(record(1)).ownNotes = "- [ ] " + std::string(8000, 'a');
    library.add(record(2)).ownNotes = "- [ ] small";
    const auto plan =
        run(library, PlaybookTarget::folder(folder), Route::thisMac, MeetingPlaybookCatalog::allOpenTodos());
    EXPECT_EQ(plan.answerWithoutModel, AIPlanWords::openTodosNothing());
}

TEST(PlaybookRunPlanOpenTodos, LooksAtSixtyMeetings) {
    InMemoryAIPlanLibrary library;
    for (int n = 1; n <= 61; ++n) library.add(record(n)).ownNotes = n == 61 ? "- [ ] the 61st" : "";
    const auto plan = run(library, PlaybookTarget::folder(folder), Route::myKey, MeetingPlaybookCatalog::allOpenTodos());
    EXPECT_EQ(plan.answerWithoutModel, AIPlanWords::openTodosNothing());
}

// ---- live

class LiveRunTest : public ::testing::Test {
protected:
    InMemoryAIPlanLibrary library;
    AIPlanMeeting live{id(1), "Standup\nDaily", Instant::fromSecondsSince1970(base)};

    void SetUp() override {
        PlanMeetingRecord r;
        r.meeting = live;
        r.status = MeetingStatus::recording;
        library.add(r);
        library.recordingID = live.id;
    }
    PlaybookRunPlan runLive(const MeetingPlaybook& pb, Route route) {
        return AIPlans::playbookRunPlan(pb, PlaybookTarget::live(live.id), route, std::nullopt, std::nullopt, library,
                                        context());
    }
};

TEST_F(LiveRunTest, BeforeAnyoneSpoke) {
    for (const auto route : {Route::myKey, Route::thisMac})
        expectAnswer(runLive(MeetingPlaybookCatalog::whatDidIMiss(), route), route, AIPlanWords::nothingHeardYet());
    expectAnswer(AIPlans::playbookRunPlan(playbook(), PlaybookTarget::live(id(9)), Route::myKey, std::nullopt,
                                          std::nullopt, library, context()),
                 Route::myKey, AIPlanWords::nothingToReadMeeting());
}

TEST_F(LiveRunTest, CloudTakesTheWindowAndTheTypedNotes) {
    library.live[live.id] = {{line(0, "early", 60'000), line(300'000, "recent one", 400'000), line(400'000, "newest", 420'000)},
                             "typed"};
    const auto plan = runLive(playbook("Body"), Route::myKey);
    // Five minutes back from the latest end (420 s) leaves what ends after 120 s.
    EXPECT_EQ(plan.prompt, AskPromptComposition::copiedPlaybook(
                               AskPromptComposition::askPlaybook("live-ask", "Body"), "Standup\nDaily",
                               std::string("typed"),
                               {line(300'000, "recent one", 400'000), line(400'000, "newest", 420'000)}, std::nullopt,
                               std::nullopt));
    ASSERT_TRUE(plan.clearance);
    EXPECT_TRUE(plan.clearance->covers(live.id));
}

TEST_F(LiveRunTest, CloudPassesEmptyNotesAsNoNote) {
    library.live[live.id] = {{line(0, "hi")}, ""};
    EXPECT_EQ(runLive(playbook("Body"), Route::myKey).prompt.find("--- NOTE ---"), std::string::npos);
}

TEST_F(LiveRunTest, AKeptLiveMeetingThrowsForTheKey) {
    InMemoryAIPlanLibrary kept;
    PlanMeetingRecord r;
    r.meeting = live;
    r.kept = true;
    kept.add(r);
    kept.live[live.id] = {{line(0, "secret")}, ""};
    EXPECT_THROW(AIPlans::liveRunPlan(playbook(), live, Route::myKey, std::nullopt, std::nullopt, kept),
                 MeetingIsKeptOnDevice);
    EXPECT_NE(AIPlans::liveRunPlan(playbook(), live, Route::thisMac, std::nullopt, std::nullopt, kept)
                  .prompt.find("secret"),
              std::string::npos);
}

TEST_F(LiveRunTest, OnDeviceNewestLinesAndAThousandCharactersOfNotes) {
    std::vector<TranscriptSegment> lines;
    for (int i = 0; i < 400; ++i) lines.push_back(line(i * 500, "word " + std::to_string(i) + std::string(20, '.'), i * 500 + 400));
    library.live[live.id] = {lines, "  " + std::string(3000, 'n') + "  "};
    const auto plan = runLive(MeetingPlaybookCatalog::whatDidIMiss(), Route::thisMac);
    const auto taken = PlaybookLiveWindow::newest(lines, 6300, AskContextBuilder::transcriptLine);
    std::vector<std::string> written;
    for (const auto& l : taken) written.push_back(AskContextBuilder::transcriptLine(l));
    const std::string evidence = "## My notes\n" + std::string(1000, 'n') + "\n\n## Transcript\n" + text::joined(written, "\n");
    EXPECT_EQ(plan.prompt, OnDeviceAsk::meetingPrompt(MeetingPlaybookCatalog::whatDidIMiss().promptBody,
                                                      "Standup\nDaily", evidence, std::nullopt, std::nullopt));
    EXPECT_LT(taken.size(), lines.size());
    EXPECT_EQ(taken.back(), lines.back());
    EXPECT_FALSE(plan.clearance);
}

TEST_F(LiveRunTest, OnDeviceTakesTheNewestLineEvenWhenItIsTooLong) {
    library.live[live.id] = {{line(0, "older"), line(1000, std::string(7000, 'z'))}, " \n "};
    const auto plan = runLive(MeetingPlaybookCatalog::whatDidIMiss(), Route::thisMac);
    EXPECT_NE(plan.prompt.find("## Transcript\n[00:00:01 Ana] zzz"), std::string::npos);
    EXPECT_EQ(plan.prompt.find("older"), std::string::npos);
    EXPECT_EQ(plan.prompt.find("## My notes"), std::string::npos);
}

TEST_F(LiveRunTest, ExplainTermAddsTheWordsHeard) {
    library.live[live.id] = {{line(0, "We saw an OKAPI at the zoo")}, ""};
    library.spellings = {"Okapi", "okapi", "Quokka", "", "Okapi"};
    const auto plan = runLive(MeetingPlaybookCatalog::explainTerm(), Route::thisMac);
    EXPECT_NE(plan.prompt.find(MeetingPlaybookCatalog::explainTerm().promptBody +
                               "\n\nWords list (how this person writes these terms): Okapi, okapi\n\n"),
              std::string::npos);

    std::vector<std::string> many;
    std::string said;
    for (int i = 0; i < 25; ++i) {
        many.push_back("term" + std::to_string(100 + i));
        said += " term" + std::to_string(100 + i);
    }
    library.spellings = many;
    library.live[live.id] = {{line(0, said)}, ""};
    const auto cloud = runLive(MeetingPlaybookCatalog::explainTerm(), Route::myKey);
    EXPECT_NE(cloud.prompt.find("term119"), std::string::npos);
    EXPECT_NE(cloud.prompt.find("these terms): term100, "), std::string::npos);
    EXPECT_EQ(cloud.prompt.find("term120,"), std::string::npos);
    EXPECT_EQ(cloud.prompt.find(", term120"), std::string::npos);

    // Other playbooks get no words list.
    EXPECT_EQ(runLive(MeetingPlaybookCatalog::whatDidIMiss(), Route::thisMac).prompt.find("Words list"),
              std::string::npos);
}

} // namespace
} // namespace lumivane
