#include "core/Ask/AIPlans.h"

#include "InMemoryAIPlanLibrary.h"
#include "core/Ask/AskPromptComposition.h"
#include "core/Ask/HubAskContext.h"
#include "core/base/Text.h"
#include "core/concurrency/Cancellation.h"
#include "core/text/UnicodeText.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using testing::InMemoryAIPlanLibrary;
using testing::PlanMeetingRecord;
using Candidate = AskContextBuilder::Candidate;

const DisplayCalendar utcEnglish{"UTC", "en_US"};

Uuid id(int n) {
    Uuid::Bytes bytes{};
    bytes[0] = 0x10;
    bytes[15] = static_cast<std::uint8_t>(n);
    return Uuid(bytes);
}

const Uuid folder = id(200);

AIPlanMeeting meeting(int n, std::string title = "") {
    return {id(n), title.empty() ? "Meeting " + std::to_string(n) : std::move(title),
            Instant::fromSecondsSince1970(1'700'000'000.0 + n * 3600)};
}

PlanMeetingRecord record(int n, bool kept = false) {
    PlanMeetingRecord r;
    r.meeting = meeting(n);
    r.kept = kept;
    r.folderID = folder;
    return r;
}

std::set<Uuid> idSet(std::initializer_list<int> numbers) {
    std::set<Uuid> ids;
    for (int n : numbers) ids.insert(id(n));
    return ids;
}

std::vector<Uuid> sourceIDs(const HubAskPlan& plan) {
    std::vector<Uuid> ids;
    for (const auto& source : plan.sources) ids.push_back(source.meetingID);
    return ids;
}

AIPlanContext context() {
    AIPlanContext c;
    c.calendar = utcEnglish;
    return c;
}

HubAskPlan askFolder(const InMemoryAIPlanLibrary& library, const std::string& question = "budget") {
    return AIPlans::folderAskPlan(folder, question, question, std::nullopt, std::nullopt, library, context());
}

// What the model would receive, whatever the route: the prompt, or nothing.
bool sends(const HubAskPlan& plan, const std::string& text) { return plan.prompt.find(text) != std::string::npos; }

TEST(AIPlansMaterial, WrittenNoteThenOwnNotes) {
    struct Case {
        std::optional<std::string> written, own;
        std::string expected;
    };
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, ""},
        {std::string(""), std::string("  x  \n"), "x"},
        {std::string("W\n"), std::string("\n x "), "W\n\n\nThe person's own notes:\nx"},
        {std::string("W"), std::string(" \n "), "W"},
        {std::nullopt, std::string("typed"), "typed"},
    };
    for (const auto& c : cases) {
        InMemoryAIPlanLibrary library;
        auto r = record(1);
        r.writtenNote = c.written;
        r.ownNotes = c.own;
        library.add(r);
        EXPECT_EQ(AIPlans::material(id(1), library), c.expected);
    }
}

TEST(AIPlansFolder, EmptyFolder) {
    InMemoryAIPlanLibrary library;
    const auto plan = askFolder(library);
    EXPECT_EQ(plan.answerWithoutModel, AIPlanWords::emptyFolder());
    EXPECT_EQ(plan.prompt, "");
    ASSERT_TRUE(plan.clearance);
    EXPECT_TRUE(plan.clearance->meetingIDs().empty());
    EXPECT_EQ(plan.keptOutLine, std::nullopt);
    EXPECT_TRUE(library.searches.empty());
}

TEST(AIPlansFolder, EverythingKept) {
    InMemoryAIPlanLibrary library;
    for (int n = 1; n <= 3; ++n) library.add(record(n, true)).writtenNote = "secret " + std::to_string(n);
    const auto plan = askFolder(library);
    EXPECT_EQ(plan.answerWithoutModel, "Everything in this folder is kept on this computer, so nothing was sent.");
    EXPECT_EQ(plan.keptOutLine, std::nullopt);
    EXPECT_EQ(plan.prompt, "");
    EXPECT_TRUE(library.searches.empty());
}

TEST(AIPlansFolder, NothingMatchedCountsTheKeptOnes) {
    InMemoryAIPlanLibrary library;
    for (int n = 1; n <= 5; ++n) library.add(record(n, n == 2 || n == 4));
    const auto plan = askFolder(library);
    EXPECT_EQ(plan.answerWithoutModel,
              "Nothing in this folder mentions that yet. 2 meetings kept on this computer were left out.");
    EXPECT_EQ(plan.keptOutLine, "2 meetings kept on this computer were left out.");
    EXPECT_EQ(plan.prompt, "");
    EXPECT_TRUE(plan.sources.empty());
    // The search only ever sees the meetings that may be sent.
    ASSERT_EQ(library.searches.size(), 1u);
    EXPECT_EQ(library.searches[0].second, idSet({1, 3, 5}));
}

// Kept meetings never reach the prompt or the sources, however they match.
TEST(AIPlansFolder, KeptMeetingsNeverReachTheCloudPrompt) {
    InMemoryAIPlanLibrary library;
    for (int n = 1; n <= 4; ++n) {
        auto& r = library.add(record(n, n % 2 == 0));
        r.writtenNote = "budget note of meeting " + std::to_string(n);
        r.ownNotes = "typed budget words " + std::to_string(n);
    }
    library.search = [](const std::string&, const std::set<Uuid>&) {
        // A search that ignores its restriction must still not leak.
        std::vector<Candidate> found;
        for (int n = 1; n <= 4; ++n)
            found.push_back(Candidate{id(n), "Meeting " + std::to_string(n), meeting(n).startedAt,
                                      {TranscriptSegment{1000, 2000, AudioChannel::system, "Ana", "budget line " + std::to_string(n)}},
                                      {1000}});
        return found;
    };
    const auto plan = askFolder(library);
    ASSERT_EQ(plan.answerWithoutModel, std::nullopt);
    for (int n : {1, 3}) {
        EXPECT_TRUE(sends(plan, "budget note of meeting " + std::to_string(n)));
        EXPECT_TRUE(sends(plan, "budget line " + std::to_string(n)));
    }
    for (int n : {2, 4}) {
        EXPECT_FALSE(sends(plan, "meeting " + std::to_string(n))) << n;
        EXPECT_FALSE(sends(plan, "Meeting " + std::to_string(n))) << n;
        EXPECT_FALSE(sends(plan, "budget line " + std::to_string(n))) << n;
        EXPECT_FALSE(sends(plan, "words " + std::to_string(n))) << n;
        EXPECT_FALSE(plan.clearance->covers(id(n)));
    }
    EXPECT_EQ(sourceIDs(plan), (std::vector<Uuid>{id(3), id(1)}));
    for (const auto& source : plan.sources) EXPECT_TRUE(source.segments.empty() && source.matchingTimestamps.empty());
    EXPECT_EQ(plan.keptOutLine, "2 meetings kept on this computer were left out.");
}

TEST(AIPlansFolder, AMeetingWhoseKeepMarkCannotBeReadCountsAsKept) {
    InMemoryAIPlanLibrary library;
    library.add(record(1)).ownNotes = "open notes";
    auto unreadable = record(2);
    unreadable.keepMarkUnreadable = true;
    unreadable.ownNotes = "notes that may not leave";
    library.add(unreadable);
    const auto plan = askFolder(library);
    EXPECT_TRUE(sends(plan, "open notes"));
    EXPECT_FALSE(sends(plan, "may not leave"));
    EXPECT_EQ(plan.keptOutLine, "1 meetings kept on this computer were left out.");
    EXPECT_EQ(sourceIDs(plan), std::vector<Uuid>{id(1)});
}

TEST(AIPlansFolder, AMeetingKeptDuringTheSearchDropsOut) {
    InMemoryAIPlanLibrary library;
    library.add(record(1));
    library.add(record(2));
    library.search = [&library](const std::string&, const std::set<Uuid>& within) {
        library.keep(id(2));
        CloudAIGate::meetingBecameKept(id(2));
        std::vector<Candidate> found;
        for (const auto& meetingID : within)
            found.push_back(Candidate{meetingID, "M", {}, {TranscriptSegment{0, 1, AudioChannel::system, "Ana", "said " + meetingID.uuidString()}}, {0}});
        return found;
    };
    const auto plan = askFolder(library);
    EXPECT_TRUE(sends(plan, "said " + id(1).uuidString()));
    // The clearance was revoked with the meeting: the prompt can no longer be sent.
    EXPECT_TRUE(plan.clearance->isRevoked());
    EXPECT_THROW(plan.clearance->checkStillCleared(), MeetingIsKeptOnDevice);
}

TEST(AIPlansFolder, AFailingSearchStillAsksFromTheNotes) {
    InMemoryAIPlanLibrary library;
    library.add(record(1)).ownNotes = "we agreed on the budget";
    library.add(record(2)).ownNotes = "unrelated";
    library.searchFails = true;
    const auto plan = askFolder(library, "What about the budget?");
    ASSERT_EQ(plan.answerWithoutModel, std::nullopt);
    EXPECT_TRUE(sends(plan, "we agreed on the budget"));
    EXPECT_EQ(sourceIDs(plan), (std::vector<Uuid>{id(1), id(2)}));
    EXPECT_EQ(plan.prompt.find("What about the budget?"), 0u);
    EXPECT_TRUE(plan.prompt.ends_with(AskPromptComposition::evidenceInstruction()));
    EXPECT_EQ(plan.keptOutLine, std::nullopt);
}

TEST(AIPlansFolder, EvidenceStaysWithinTheBudget) {
    InMemoryAIPlanLibrary library;
    for (int n = 1; n <= 12; ++n) library.add(record(n)).writtenNote = std::string(4000, 'a');
    const auto plan = askFolder(library);
    EXPECT_EQ(plan.sources.size(), 8u);
    const auto evidence = plan.prompt.substr(plan.prompt.find("--- MEETING EVIDENCE ---\n") + 25);
    const auto context = evidence.substr(0, evidence.size() - AskPromptComposition::evidenceInstruction().size() - 2);
    EXPECT_LE(graphemeCount(context), static_cast<std::size_t>(HubAskContext::characterBudget));
}

TEST(AIPlansFolder, CancelledAfterTheSearch) {
    InMemoryAIPlanLibrary library;
    library.add(record(1)).ownNotes = "notes";
    std::stop_source stop;
    library.search = [&](const std::string&, const std::set<Uuid>&) {
        stop.request_stop();
        return std::vector<Candidate>();
    };
    AIPlanContext c = context();
    c.stop = stop.get_token();
    EXPECT_THROW(AIPlans::folderAskPlan(folder, "q", "q", std::nullopt, std::nullopt, library, c), CancellationError);
}

TEST(AIPlansPeople, Cases) {
    InMemoryAIPlanLibrary library;
    for (int n = 1; n <= 3; ++n) library.add(record(n, n == 3)).ownNotes = "notes " + std::to_string(n);
    library.people.people = {{"ana", "Ana", std::nullopt, {id(1), id(2), id(3)}},
                             {"kim", "Kim", std::nullopt, {id(3)}},
                             {"lee", "Lee", std::nullopt, {}}};
    library.people.companies = {{id(50), "Acme", {"ana"}, {id(2)}}};
    const auto ask = [&](const std::string& key) {
        return AIPlans::peopleAskPlan(key, "launch", "What about the launch?", std::nullopt, std::nullopt, library,
                                      context());
    };
    EXPECT_EQ(ask("nobody").answerWithoutModel, AIPlanWords::noPeopleMeetings());
    EXPECT_EQ(ask("lee").answerWithoutModel, AIPlanWords::noPeopleMeetings());
    EXPECT_EQ(ask("kim").answerWithoutModel, "Every meeting with them is kept on this computer, so nothing was sent.");

    const auto plan = ask("ana");
    EXPECT_EQ(plan.prompt.find("About Ana, in these meetings: What about the launch?"), 0u);
    EXPECT_EQ(library.searches.back().first, "launch");
    EXPECT_FALSE(sends(plan, "notes 3"));
    EXPECT_EQ(plan.keptOutLine, "1 meetings kept on this computer were left out.");

    const auto company = ask(AIPlanPeople::companyKey(id(50)));
    EXPECT_EQ(company.prompt.find("About Acme, in these meetings: "), 0u);
    EXPECT_EQ(sourceIDs(company), (std::vector<Uuid>{id(2)}));
}

TEST(AIPlansPeople, NothingMatched) {
    InMemoryAIPlanLibrary library;
    library.add(record(1));
    library.people.people = {{"ana", "Ana", std::nullopt, {id(1)}}};
    const auto plan =
        AIPlans::peopleAskPlan("ana", "x", "x", std::nullopt, std::nullopt, library, context());
    EXPECT_EQ(plan.answerWithoutModel, AIPlanWords::peopleNothingMatched());
    EXPECT_EQ(plan.keptOutLine, std::nullopt);
}

class LinkedNoteTest : public ::testing::Test {
protected:
    const Uuid note = id(100);
    InMemoryAIPlanLibrary library;

    std::optional<HubAskPlan> ask() {
        return AIPlans::linkedNoteAskPlan(note, "What is open?", std::nullopt, std::nullopt, library, context());
    }
    PlanMeetingRecord& addNote(std::vector<int> links, bool kept = false) {
        PlanMeetingRecord r;
        r.meeting = {note, "Project note", Instant::fromSecondsSince1970(1'700'000'000)};
        r.kept = kept;
        for (int n : links) r.links.push_back(n == 100 ? note : id(n));
        return library.add(r);
    }
};

TEST_F(LinkedNoteTest, NoPlanWithoutTheNoteOrWithoutOtherLinks) {
    EXPECT_EQ(ask(), std::nullopt);
    addNote({100});
    EXPECT_EQ(ask(), std::nullopt);
}

TEST_F(LinkedNoteTest, AKeptNoteThrowsEvenWithReadableLinks) {
    addNote({1}, true);
    library.add(record(1)).ownNotes = "readable";
    try {
        ask();
        FAIL() << "a kept note was planned";
    } catch (const MeetingIsKeptOnDevice& error) {
        EXPECT_EQ(error.ids(), std::vector<Uuid>{note});
        EXPECT_FALSE(error.canAskFirst());
    }
}

TEST_F(LinkedNoteTest, LinkedMaterialSharesTheBudgetAmongNonEmptyBlocks) {
    addNote({1, 2, 3, 4, 1}).fixedNote = "The note's own text";
    library.add(record(1)).writtenNote = std::string(9000, 'a');
    library.add(record(2)).ownNotes = " \n ";
    library.add(record(3)).writtenNote = std::string(9000, 'c');
    library.add(record(4, true)).writtenNote = "kept words";
    const auto plan = ask();
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->answerWithoutModel, std::nullopt);
    EXPECT_EQ(plan->keptOutLine, "1 meetings kept on this computer were left out.");
    EXPECT_FALSE(sends(*plan, "kept words"));
    const auto blockA = text::prefixGraphemes("## " + Candidate{id(1), "Meeting 1", meeting(1).startedAt, {}, {}}.label(utcEnglish) +
                                                  "\n" + std::string(9000, 'a'),
                                              6000);
    const auto blockC = text::prefixGraphemes("## " + Candidate{id(3), "Meeting 3", meeting(3).startedAt, {}, {}}.label(utcEnglish) +
                                                  "\n" + std::string(9000, 'c'),
                                              6000);
    EXPECT_EQ(plan->prompt,
              AskPromptComposition::meeting("What is open?", "Project note",
                                            "The note's own text\n\n--- MEETINGS AND NOTES THIS NOTE LINKS TO ---\n" +
                                                blockA + "\n\n" + blockC,
                                            {}, std::nullopt, std::nullopt));
    EXPECT_TRUE(plan->clearance->covers(note));
    EXPECT_FALSE(plan->clearance->covers(id(4)));
}

TEST_F(LinkedNoteTest, WithoutTextAndWithEveryLinkKept) {
    addNote({1, 2});
    library.add(record(1, true)).ownNotes = "kept";
    library.add(record(2, true)).ownNotes = "kept";
    const auto plan = ask();
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->prompt, AskPromptComposition::meeting("What is open?", "Project note", std::nullopt, {},
                                                          std::nullopt, std::nullopt));
    EXPECT_EQ(plan->keptOutLine, "2 meetings kept on this computer were left out.");
}

} // namespace
} // namespace lumivane
