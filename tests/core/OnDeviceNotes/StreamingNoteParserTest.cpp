#include "OnDeviceNotesFixtures.h"

#include "core/OnDeviceNotes/StreamingNoteParser.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using testing::sentence;
using P = StreamingNoteParser;
using IDs = std::vector<std::int64_t>;

const std::vector<NumberedSentence> sentences = {sentence(1, "a", 5'000), sentence(2, "b", 61'000),
                                                 sentence(3, "c", 95'000), sentence(4, "d", 120'000)};

const std::string note = "Intro text before any heading\n"
                         "# Title\n"
                         "## Launch [1]\n"
                         "- Ship it [3].\n"
                         "  - Friday, after QA [2, 4]\n"
                         "      - QA signs off [4]\n"
                         "- Pricing stays\n"
                         "  - Held until a cited line [1]\n"
                         "- Unknown source [99]\n"
                         "  - skipped under a dropped point [1]\n"
                         "## Empty\n"
                         "## Next steps\r\n"
                         "- Email Sam [2] (owner: Sam)\n"
                         "- [x] Done already `00:01:01`\n"
                         "- Nobody [4] (owner: )\n"
                         "- Bad range [4-2]\n"
                         "```\n";

TEST(StreamingNoteParser, ReadsSectionsPointsAndCitations) {
    P parser(sentences);
    parser.append(note);
    const auto markdown = parser.finish();
    ASSERT_TRUE(markdown.has_value());
    EXPECT_EQ(*markdown, "## Launch\n\n"
                         "- Ship it `00:01:35`\n"
                         "    - Friday, after QA `00:01:01`\n"
                         "    - QA signs off `00:02:00`\n"
                         "- Pricing stays\n"
                         "    - Held until a cited line `00:00:05`\n"
                         "\n"
                         "## Next steps\n\n"
                         "- [ ] Email Sam (Sam) `00:01:01`\n"
                         "- [x] Done already `00:01:01`\n"
                         "- [ ] Nobody `00:02:00`");
    EXPECT_EQ(parser.droppedUnresolved(), 2);
    EXPECT_EQ(parser.citedIDs(), (std::set<std::int64_t>{1, 2, 3, 4}));
}

TEST(StreamingNoteParser, AStreamInAwkwardPiecesReadsAsTheWholeText) {
    P whole(sentences);
    whole.append(note);
    const auto expected = whole.finish();
    for (const std::size_t size : {1u, 2u, 3u, 7u, 13u}) {
        P pieces(sentences);
        std::vector<bool> answers;
        for (std::size_t at = 0; at < note.size(); at += size) answers.push_back(pieces.append(note.substr(at, size)));
        EXPECT_EQ(pieces.visibleSections().size(), 1u) << "only closed sections are visible";
        EXPECT_EQ(std::count(answers.begin(), answers.end(), true), 1) << size;
        EXPECT_EQ(pieces.finish(), expected) << size;
        EXPECT_EQ(pieces.droppedUnresolved(), whole.droppedUnresolved());
    }
    P split(sentences); // a carriage return and its line feed in different pieces
    split.append("## A\r");
    split.append("\n- x [1]\r");
    split.append("\n");
    EXPECT_EQ(split.finish(), "## A\n\n- x `00:00:05`");
}

TEST(StreamingNoteParser, CitationsSplitOffTheLineEnd) {
    EXPECT_EQ(P::splitCitation("Ship it [3]."), (P::Citation{"Ship it", {3}, std::nullopt}));
    EXPECT_EQ(P::splitCitation("Ship it. [3]"), (P::Citation{"Ship it.", {3}, std::nullopt}));
    EXPECT_EQ(P::splitCitation("Mixed [1] [2-4]"), (P::Citation{"Mixed", {1, 2, 3, 4}, std::nullopt}));
    EXPECT_EQ(P::splitCitation("At `0:01:02` `0:00:09`"), (P::Citation{"At", {}, 9'000}));
    EXPECT_EQ(P::splitCitation("Bad [4-2]"), (P::Citation{"Bad [4-2]", {}, std::nullopt}));
    const std::vector<std::pair<std::string, std::optional<IDs>>> lists = {
        {"12", IDs{12}},          {"S12", IDs{12}},       {"#12", IDs{12}},  {"12, 14", IDs{12, 14}},
        {"12;14", IDs{12, 14}},   {"12-15", IDs{12, 13, 14, 15}}, {"s12-s15", IDs{12, 13, 14, 15}},
        {"12-", std::nullopt},    {"15-12", std::nullopt}, {"12-60", std::nullopt}, {"a12", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, ids] : lists) EXPECT_EQ(P::parseIDs(text), ids) << text;
    EXPECT_TRUE(P::endsInUnreadableIDs("x [1-41]"));
    EXPECT_FALSE(P::endsInUnreadableIDs("x [see]"));
    EXPECT_EQ(P::heading("### **Risks** [2]"), std::string("Risks"));
    EXPECT_EQ(P::heading("# Title"), std::nullopt);
}

TEST(EarlyNoteAlignment, AnEarlySentenceMayBeSplitButNotChanged) {
    const std::vector<NumberedSentence> early = {sentence(7, "we ship on Friday", 4'000)};
    EXPECT_TRUE(EarlyNoteAlignment::linesUp({7}, early, {sentence(1, "we ship", 4'000), sentence(2, "on Friday", 5'000)}));
    EXPECT_FALSE(EarlyNoteAlignment::linesUp({7}, early, {sentence(1, "we ship", 4'000), sentence(2, "on Fridays", 5'000)}));
    EXPECT_FALSE(EarlyNoteAlignment::linesUp({7}, early, {sentence(1, "we ship on Friday", 4'500)}));
    EXPECT_FALSE(EarlyNoteAlignment::linesUp({}, early, early));
}

} // namespace
} // namespace lumivane
