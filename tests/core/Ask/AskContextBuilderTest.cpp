#include "core/Ask/AskContextBuilder.h"
#include "core/Ask/AskPromptBuilder.h"

#include "core/base/Text.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Builder = AskContextBuilder;
using Candidate = Builder::Candidate;

const DisplayCalendar utcEnglish{"UTC", "en_US"};

Uuid id(int n) {
    Uuid::Bytes bytes{};
    bytes[15] = static_cast<std::uint8_t>(n);
    return Uuid(bytes);
}

TranscriptSegment line(std::int64_t start, std::string text, std::string speaker = "Ana") {
    return TranscriptSegment{start, start + 1000, AudioChannel::system, std::move(speaker), std::move(text)};
}

Candidate candidate(int n, double started, int matches, std::string title = "Meeting") {
    Candidate c{id(n), std::move(title), Instant::fromSecondsSince1970(started), {}, {}};
    for (int i = 0; i < matches; ++i) {
        c.segments.push_back(line(i * 1000, "line " + std::to_string(i)));
        c.matchingTimestamps.insert(i * 1000);
    }
    return c;
}

TEST(AskContextBuilder, SearchWords) {
    EXPECT_TRUE(Builder::searchWords("What did we do?").empty());
    EXPECT_EQ(Builder::searchWords("Q3 budget, Q3 plan!"), (std::vector<std::string>{"q3", "budget", "plan"}));
    EXPECT_EQ(Builder::searchWords("Café x"), (std::vector<std::string>{"café", "x"}));
}

TEST(AskContextBuilder, SelectionByRelevanceThenRecency) {
    const auto picked = Builder::selectedCandidates(
        {candidate(1, 100, 5), candidate(2, 300, 9), candidate(3, 200, 9), candidate(4, 400, 0)});
    ASSERT_EQ(picked.size(), 3u);
    EXPECT_EQ(picked[0].meetingID, id(2));
    EXPECT_EQ(picked[1].meetingID, id(3));
    EXPECT_EQ(picked[2].meetingID, id(1));

    std::vector<Candidate> seven;
    for (int n = 1; n <= 7; ++n) seven.push_back(candidate(n, n * 10.0, n == 4 ? 1 : 3));
    seven.push_back(candidate(8, 5, 1));
    const auto six = Builder::selectedCandidates(seven);
    ASSERT_EQ(six.size(), 6u);
    for (const auto& c : six) EXPECT_NE(c.meetingID, id(8));
}

TEST(AskContextBuilder, LinesAroundHits) {
    Candidate c{id(1), "T", Instant::fromSecondsSince1970(0), {}, {}};
    for (int i = 9; i >= 0; --i) c.segments.push_back(line(i * 1000, "l" + std::to_string(i)));
    c.matchingTimestamps = {0, 9000, 5000};
    std::string got;
    for (const auto& s : Builder::contextLines(c)) got += s.text + " ";
    EXPECT_EQ(got, "l0 l1 l4 l5 l6 l8 l9 ");

    Candidate many{id(2), "T", Instant::fromSecondsSince1970(0), {}, {}};
    for (int i = 0; i < 50; ++i) many.segments.push_back(line(i * 1000, "x"));
    for (int i = 0; i < 45; ++i) many.matchingTimestamps.insert(i * 1000);
    const auto lines = Builder::contextLines(many);
    ASSERT_EQ(lines.size(), 40u);
    EXPECT_EQ(lines.back().startMilliseconds, 39000);
}

TEST(AskContextBuilder, LineFormAndLabels) {
    EXPECT_EQ(Builder::transcriptLine(line(3'723'000, "two\r\nlines")), "[01:02:03 Ana] two  lines");
    Candidate c{id(1), "Budget\nreview", Instant::fromSecondsSince1970(1'741'097'100), {}, {}};  // 2025-03-04 14:05
    EXPECT_EQ(c.timestampLabel(), "Budget review (2025-03-04T14:05:00Z)");
    EXPECT_EQ(c.label(utcEnglish), "Budget review (Tue, Mar 4, 2025, 2:05\u202FPM)");
    Candidate longTitle{id(2), std::string(100, 'a') + "\n" + std::string(100, 'b'), Instant::fromSecondsSince1970(0), {}, {}};
    EXPECT_EQ(Builder::oneLineTitle(longTitle.title), std::string(100, 'a') + " " + std::string(59, 'b'));
}

TEST(AskContextBuilder, BuildBudgetsAndCuts) {
    EXPECT_EQ(Builder::build("What did we do?", {candidate(1, 1, 3)}, utcEnglish), "");
    const auto one = Builder::build("budget", {candidate(1, 1, 2, "Plan")}, utcEnglish);
    EXPECT_EQ(one, "## Plan (Thu, Jan 1, 1970, 12:00\u202FAM)\n[00:00:00 Ana] line 0\n[00:00:01 Ana] line 1\n");

    // Two meetings share 5999 characters each; a long line is cut to the room left and ends the section.
    Candidate first{id(1), "A", Instant::fromSecondsSince1970(200), {}, {0, 1000, 2000}};
    first.segments = {line(0, std::string(5000, 'x')), line(1000, std::string(6000, 'y')), line(2000, "zz")};
    Candidate second{id(2), "B", Instant::fromSecondsSince1970(100), {}, {0}};
    second.segments = {line(0, "short")};
    const auto evidence = Builder::build("budget", {first, second}, utcEnglish);
    const auto split = evidence.find("\n\n## B");
    ASSERT_NE(split, std::string::npos);
    const auto firstSection = evidence.substr(0, split);
    EXPECT_EQ(graphemeCount(firstSection), 5999u);
    EXPECT_TRUE(firstSection.ends_with("y\n"));
    EXPECT_EQ(firstSection.find("zz"), std::string::npos);
    EXPECT_TRUE(evidence.ends_with("[00:00:00 Ana] short\n"));

    // A meeting without matching lines gives no section, and the others keep the budget of the full count.
    Candidate silent{id(3), "C", Instant::fromSecondsSince1970(300), {}, {77}};
    silent.segments = {line(0, "nothing")};
    const auto withSilent = Builder::build("budget", {first, silent, second}, utcEnglish);
    EXPECT_EQ(withSilent.find("## C"), std::string::npos);
    EXPECT_EQ(graphemeCount(withSilent.substr(0, withSilent.find("\n\n## B"))), 3998u);
}

TEST(AskContextBuilder, AnswerSectionsFollowTheirHeadings) {
    Candidate budget{id(1), "Budget", Instant::fromSecondsSince1970(1'741'097'100), {line(0, "a")}, {}};
    Candidate hiring{id(2), "Hiring", Instant::fromSecondsSince1970(1'741'097'100), {line(0, "b")}, {}};
    Candidate twin{id(3), "Hiring", Instant::fromSecondsSince1970(1'741'097'100), {}, {}};
    const std::string answer =
        "Overview first.\n"
        "## Budget (Tue, Mar 4, 2025, 2:05 PM)\n- cut `00:00:01`\n"
        "## Hiring — 2025-03-04 14:05:00Z???\n- x\n"
        "## Other (2025-03-04T14:05:00Z)\n- y\n"
        "## Bad (2025-13-40T99:00:00Z)\n";
    const auto sections = Builder::answerSections(answer, {budget, hiring}, utcEnglish);
    ASSERT_EQ(sections.size(), 5u);
    EXPECT_EQ(sections[0].markdown, "Overview first.");
    EXPECT_EQ(sections[0].meetingID, std::nullopt);
    EXPECT_EQ(sections[1].meetingID, id(1));
    EXPECT_EQ(sections[1].markdown, "## Budget (Tue, Mar 4, 2025, 2:05\u202FPM)\n- cut `00:00:01`");
    EXPECT_EQ(sections[1].segments.size(), 1u);
    EXPECT_EQ(sections[2].meetingID, std::nullopt);  // a dash and a different date form are other words
    EXPECT_EQ(sections[3].markdown, "## Other (Tue, Mar 4, 2025, 2:05\u202FPM)\n- y");
    EXPECT_EQ(sections[4].markdown, "## Bad (2025-13-40T99:00:00Z)");
    const auto both = Builder::answerSections("## Hiring (2025-03-04T14:05:00Z)\n- z", {hiring, twin}, utcEnglish);
    ASSERT_EQ(both.size(), 1u);
    EXPECT_EQ(both[0].meetingID, std::nullopt);
    EXPECT_TRUE(Builder::answerSections("\n \n", {budget}, utcEnglish).empty());
}

TEST(AskPromptBuilder, EvidenceInstructionsAndPrompts) {
    EXPECT_EQ(AskPromptBuilder::evidenceInstructions().size(), 768u);
    EXPECT_EQ(AskPromptBuilder::profileContext(" \n"), "");
    const auto across = AskPromptBuilder::acrossMeetings("Why?", "", std::nullopt);
    EXPECT_TRUE(across.starts_with("Why?\n\nAnswer in short Markdown"));
    EXPECT_TRUE(across.ends_with("--- MEETING EVIDENCE ---\n"));
    const auto withProfile = AskPromptBuilder::acrossMeetings("Why?", "E", std::string("\n I lead sales. \n"));
    EXPECT_TRUE(withProfile.starts_with("Why?\n\nAbout the note owner, who is asking, as background only: I lead sales. Use this"));
    EXPECT_TRUE(withProfile.ends_with("---\nE"));

    const auto bare = AskPromptBuilder::meeting("Q", "Title", std::nullopt, {}, std::nullopt);
    EXPECT_EQ(bare, "Q\n\n" + AskPromptBuilder::evidenceInstructions() + "\n\nNo meeting material is available yet.");
    const auto emptyNote = AskPromptBuilder::meeting("Q", "Title", std::string(), {}, std::nullopt);
    EXPECT_TRUE(emptyNote.ends_with("\n\n--- MEETING: Title\n\n--- NOTE ---\n"));
    const auto full = AskPromptBuilder::meeting("Q", "Title", std::nullopt, {line(0, "a\nb"), line(61000, "c")}, std::nullopt);
    EXPECT_TRUE(full.ends_with("--- TRANSCRIPT ---\n[00:00:00 Ana] a b\n[00:01:01 Ana] c"));
}

class KeptSet final : public KeptMeetingLookup {
public:
    std::set<Uuid> kept;
    bool isKeptOnDevice(const Uuid& meeting) const override { return kept.count(meeting) > 0; }
};

TEST(AskKeptMeetings, KeptMeetingsLeaveTheCandidates) {
    auto library = std::make_shared<KeptSet>();
    library->kept = {id(2)};
    const auto result = AskKeptMeetings::leaveOutKept({candidate(1, 1, 1), candidate(2, 2, 1), candidate(1, 3, 1)}, library);
    ASSERT_EQ(result.candidates.size(), 2u);
    EXPECT_EQ(result.kept, std::vector<Uuid>{id(2)});
    EXPECT_TRUE(result.clearance->covers(id(1)));

    library->kept = {id(1), id(2)};
    const auto none = AskKeptMeetings::leaveOutKept({candidate(1, 1, 1), candidate(2, 2, 1)}, library);
    EXPECT_TRUE(none.candidates.empty());
    EXPECT_EQ(none.kept, (std::vector<Uuid>{id(1), id(2)}));
    EXPECT_THROW(none.clearance->checkStillCleared(), MeetingIsKeptOnDevice);
    EXPECT_EQ(AskKeptMeetings::onlyKeptMatched(), "Only meetings kept on this computer mention that, so nothing was sent.");
}

} // namespace
} // namespace lumivane
