#include "core/Ask/HubAskContext.h"

#include "core/base/Text.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Candidate = AskContextBuilder::Candidate;
using Item = HubAskContext::Item;

const DisplayCalendar utcEnglish{"UTC", "en_US"};

Uuid id(int n) {
    Uuid::Bytes bytes{};
    bytes[15] = static_cast<std::uint8_t>(n);
    return Uuid(bytes);
}

Candidate candidate(int n, double started, std::string title = "Meeting") {
    return Candidate{id(n), std::move(title), Instant::fromSecondsSince1970(started), {}, {}};
}

std::vector<int> order(const std::vector<Candidate>& candidates) {
    std::vector<int> numbers;
    for (const auto& c : candidates) numbers.push_back(c.meetingID.bytes()[15]);
    return numbers;
}

TranscriptSegment line(std::int64_t start, std::string text) {
    return TranscriptSegment{start, start + 1000, AudioChannel::system, "Ana", std::move(text)};
}

TEST(HubAskContextRanked, KeepsTheBestEight) {
    std::vector<std::pair<Candidate, std::string>> pairs;
    for (int n = 1; n <= 10; ++n) pairs.push_back({candidate(n, n), ""});
    EXPECT_EQ(order(HubAskContext::ranked(pairs, {})), (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3}));
    pairs.resize(3);
    EXPECT_EQ(order(HubAskContext::ranked(pairs, {})), (std::vector<int>{3, 2, 1}));
}

TEST(HubAskContextRanked, MoreWordsFirstThenLaterThenIdentifierText) {
    const std::vector<std::pair<Candidate, std::string>> pairs{
        {candidate(1, 100, "Budget budget BUDGET budget budget"), ""}, // one word, however often
        {candidate(2, 50, "Planning"), "the budget and the hiring plan"},
        {candidate(3, 200, "Unrelated"), "nothing here"},
        {candidate(5, 300, "Also unrelated"), ""},
        {candidate(4, 300, "Same start"), ""},
    };
    EXPECT_EQ(order(HubAskContext::ranked(pairs, {"budget", "hiring"})), (std::vector<int>{2, 1, 4, 5, 3}));
}

TEST(HubAskContextRanked, WordsAreUsedAsPassed) {
    const std::vector<std::pair<Candidate, std::string>> pairs{{candidate(1, 1, "Budget"), ""},
                                                                {candidate(2, 2, "Other"), ""}};
    // The text is lower-cased, the words are not.
    EXPECT_EQ(order(HubAskContext::ranked(pairs, {"Budget"})), (std::vector<int>{2, 1}));
    EXPECT_EQ(order(HubAskContext::ranked(pairs, {"budget"})), (std::vector<int>{1, 2}));
}

TEST(HubAskContextBuild, NothingToSay) {
    EXPECT_EQ(HubAskContext::build({}, 12000, utcEnglish), "");
    EXPECT_EQ(HubAskContext::build({Item{candidate(1, 0), "  \n ", {}}, Item{candidate(2, 0), "", {}}}, 12000,
                                   utcEnglish),
              "");
}

TEST(HubAskContextBuild, OneItemWholeWithItsTrailingLineBreak) {
    const Item item{candidate(1, 0, "Kickoff"), "\n  the notes  \n", {line(1000, "hello")}};
    EXPECT_EQ(HubAskContext::build({item}, 12000, utcEnglish),
              "## " + item.candidate.label(utcEnglish) + "\nthe notes\n[00:00:01 Ana] hello\n");
}

// Eight items share (12000 − 14) ÷ 8 = 1498 characters; notes without lines may take the share less the
// heading less one.
TEST(HubAskContextBuild, EqualSharesCutLongNotes) {
    const auto first = candidate(1, 0, "T");
    const auto headingLength = graphemeCount("## " + first.label(utcEnglish) + "\n");
    // A title that makes the heading exactly 40 characters.
    const auto title = std::string(40 - headingLength + 1, 'x');
    std::vector<Item> items;
    for (int n = 1; n <= 8; ++n) items.push_back(Item{candidate(n, 0, title), std::string(5000, 'a' + n), {}});
    ASSERT_EQ(graphemeCount("## " + items[0].candidate.label(utcEnglish) + "\n"), 40u);
    const auto context = HubAskContext::build(items, 12000, utcEnglish);
    const auto expectedItem = "## " + items[0].candidate.label(utcEnglish) + "\n" + std::string(1457, 'b') + "\n";
    EXPECT_EQ(graphemeCount(expectedItem), 1498u);
    EXPECT_EQ(context.substr(0, expectedItem.size() + 2), expectedItem + "\n\n");
    EXPECT_EQ(graphemeCount(context), 8u * 1498u + 7u * 2u);
}

TEST(HubAskContextBuild, NotesTakeTwoThirdsWhenThereAreLines) {
    const auto c = candidate(1, 0, "T");
    const auto heading = "## " + c.label(utcEnglish) + "\n";
    const long long share = static_cast<long long>(graphemeCount(heading)) + 300;
    const auto context = HubAskContext::build({Item{c, std::string(1000, 'n'), {line(0, "x")}}},
                                              static_cast<int>(share), utcEnglish);
    EXPECT_EQ(context.substr(heading.size(), 201), std::string(200, 'n') + "\n");
    EXPECT_NE(context.find("[00:00:00 Ana] x\n"), std::string::npos);
}

TEST(HubAskContextBuild, LinesFitWholeOrAreCutFromSixtyFourCharacters) {
    const auto c = candidate(1, 0, "T");
    const auto heading = "## " + c.label(utcEnglish) + "\n";
    const long long headingLength = static_cast<long long>(graphemeCount(heading));
    // "[00:00:00 Ana] " is 15 characters.
    const auto short64 = line(0, std::string(49, 's'));  // 64 characters written
    const auto long200 = line(0, std::string(185, 'l')); // 200 characters written
    const auto lineText = [](const TranscriptSegment& s) { return AskContextBuilder::transcriptLine(s); };
    ASSERT_EQ(graphemeCount(lineText(short64)), 64u);

    // Room for 63 characters: a 64-character line does not fit, and adding stops there.
    EXPECT_EQ(HubAskContext::build({Item{c, "", {short64, line(0, "tiny")}}}, static_cast<int>(headingLength + 64),
                                   utcEnglish),
              heading);
    // Room for exactly 64: it fits whole.
    EXPECT_EQ(HubAskContext::build({Item{c, "", {short64}}}, static_cast<int>(headingLength + 65), utcEnglish),
              heading + lineText(short64) + "\n");
    // A long line is cut to the room left once at least 64 characters remain.
    EXPECT_EQ(HubAskContext::build({Item{c, "", {long200}}}, static_cast<int>(headingLength + 100), utcEnglish),
              heading + lineText(long200).substr(0, 99) + "\n");
    EXPECT_EQ(HubAskContext::build({Item{c, "", {long200}}}, static_cast<int>(headingLength + 64), utcEnglish),
              heading);
}

TEST(HubAskContextBuild, ShareSmallerThanTheHeadingLeavesTheCutHeading) {
    const auto c = candidate(1, 0, "A rather long meeting title");
    const auto heading = "## " + c.label(utcEnglish) + "\n";
    EXPECT_EQ(HubAskContext::build({Item{c, "notes", {line(0, "x")}}}, 10, utcEnglish), heading.substr(0, 10));
}

TEST(HubAskContextBuild, ItemsJoinWithABlankLine) {
    const Item a{candidate(1, 0, "A"), "one", {}};
    const Item b{candidate(2, 0, "B"), "two", {}};
    const auto context = HubAskContext::build({a, b}, 12000, utcEnglish);
    EXPECT_EQ(context, "## " + a.candidate.label(utcEnglish) + "\none\n\n\n## " + b.candidate.label(utcEnglish) + "\ntwo\n");
}

} // namespace
} // namespace lumivane
