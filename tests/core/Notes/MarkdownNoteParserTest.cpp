#include "core/Notes/MarkdownNoteParser.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Kind = NoteBlock::Kind;
namespace P = MarkdownNoteParser;

TEST(MarkdownNoteParser, EmptyTextHasNoBlocksAndOneLineMapEntry) {
    const auto parsed = P::parseBlocksWithLineMap("");
    EXPECT_TRUE(parsed.blocks.empty());
    EXPECT_EQ(parsed.lineMap, std::vector<int>{0});
}

TEST(MarkdownNoteParser, ParagraphsJoinAndBlankLinesSeparate) {
    EXPECT_EQ(P::parseBlocks("one\ntwo"), std::vector<NoteBlock>{NoteBlock::paragraph("one two")});
    EXPECT_EQ(P::parseBlocks("one\n\ntwo"),
              (std::vector<NoteBlock>{NoteBlock::paragraph("one"), NoteBlock::paragraph("two")}));
    EXPECT_EQ(P::parseBlocks("| a | b |\n|---|---|\n| 1 | 2 |"),
              std::vector<NoteBlock>{NoteBlock::paragraph("| a | b | |---|---| | 1 | 2 |")});
}

TEST(MarkdownNoteParser, HeadingsAndTitleSkipping) {
    const std::string note = "# Title\n\nBody";
    EXPECT_TRUE(P::skipsRedundantTitle(note));
    EXPECT_EQ(P::blocksSkippingRedundantTitle(note), std::vector<NoteBlock>{NoteBlock::paragraph("Body")});
    EXPECT_TRUE(P::headingOutline(note).empty());
    EXPECT_FALSE(P::skipsRedundantTitle("## Title\nBody"));
    EXPECT_EQ(P::parseBlocks("####### seven\n#word\n#\tTab"),
              std::vector<NoteBlock>{NoteBlock::paragraph("####### seven #word #\tTab")});
    EXPECT_EQ(P::parseBlocks("# "), std::vector<NoteBlock>{NoteBlock::heading(1, "")});
    EXPECT_EQ(P::headingOutline("# \n## Decisions \n### Next"),
              (std::vector<NoteHeading>{{0, 2, "Decisions"}, {1, 3, "Next"}}));
    EXPECT_TRUE(P::headingOutline("# ").empty());
}

TEST(MarkdownNoteParser, BulletsCheckboxesAndNestedItems) {
    const std::string note = "- [ ] call\n- [x] mail\n- plain\n  - [ ] nested";
    const auto blocks = P::parseBlocks(note);
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].kind, Kind::bullets);
    ASSERT_EQ(blocks[0].bullets.size(), 3u);
    EXPECT_EQ(blocks[0].bullets[0].checked, false);
    EXPECT_EQ(blocks[0].bullets[1].checked, true);
    EXPECT_EQ(blocks[0].bullets[2].checked, std::nullopt);
    EXPECT_EQ(blocks[0].bullets[2].children(), std::vector<std::string>{"[ ] nested"});
    const auto items = P::checklistItems(note);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id(), "0.0");
    EXPECT_FALSE(items[0].checked);
    EXPECT_EQ(items[1].id(), "0.1");
    EXPECT_TRUE(items[1].checked);

    EXPECT_EQ(P::parseBlocks("- [ ]")[0].bullets[0], NoteBullet("[ ]", {}, std::nullopt, 0));
    EXPECT_EQ(P::parseBlocks("   - not a bullet"), std::vector<NoteBlock>{NoteBlock::paragraph("- not a bullet")});
    const auto twoLists = P::checklistItems("- [ ] a\n\n- [ ] b");
    ASSERT_EQ(twoLists.size(), 2u);
    EXPECT_EQ(twoLists[1].id(), "1.0");
}

TEST(MarkdownNoteParser, OrderedQuotesCodeRulesAndHtml) {
    EXPECT_EQ(P::parseBlocks("1. one\n2. two\n3) three"),
              (std::vector<NoteBlock>{NoteBlock::ordered({"one", "two"}), NoteBlock::paragraph("3) three")}));
    EXPECT_EQ(P::parseBlocks("> a\n>  b\n>c"),
              (std::vector<NoteBlock>{NoteBlock::quote("a\n b"), NoteBlock::paragraph(">c")}));
    EXPECT_EQ(P::parseBlocks("```swift\nx"), std::vector<NoteBlock>{NoteBlock::paragraph("```swift x")});
    EXPECT_EQ(P::parseBlocks("text\n```"), (std::vector<NoteBlock>{NoteBlock::paragraph("text"), NoteBlock::code("")}));
    EXPECT_EQ(P::parseBlocks("```\na\nb"), std::vector<NoteBlock>{NoteBlock::code("a\nb")});
    EXPECT_EQ(P::parseBlocks("<details>\n<summary>Full transcript (verbatim)</summary>\n\nline\n</details>"),
              (std::vector<NoteBlock>{NoteBlock::heading(3, "Full transcript (verbatim)"), NoteBlock::paragraph("line")}));
    EXPECT_EQ(P::parseBlocks("a\n<div class=\"x\">\nb"), std::vector<NoteBlock>{NoteBlock::paragraph("a b")});
    EXPECT_EQ(P::parseBlocks("<b>bold</b>"), std::vector<NoteBlock>{NoteBlock::paragraph("<b>bold</b>")});

    const auto mapped = P::parseBlocksWithLineMap("para\n---\n- a\n- b\n\n```\ncode\n```");
    EXPECT_EQ(mapped.blocks, (std::vector<NoteBlock>{NoteBlock::paragraph("para"), NoteBlock::rule(),
                                                     NoteBlock::bulletList({NoteBullet("a", {}, std::nullopt, 0),
                                                                            NoteBullet("b", {}, std::nullopt, 0)}),
                                                     NoteBlock::code("code")}));
    EXPECT_EQ(mapped.lineMap, (std::vector<int>{0, 0, 2, 2, 3, 3, 3, 3}));
}

TEST(MarkdownNoteParser, StandaloneHtmlTags) {
    for (const char* tag : {"<br>", "<div class=\"a\">", "</div>", "<br/>", "<!-- note -->", "<?xml?>", "<my-tag />"})
        EXPECT_TRUE(P::isStandaloneHTMLTag(tag)) << tag;
    for (const char* notTag : {"<>", "<1>", "<b>x</b>", "<a<b>", "<ab"}) EXPECT_FALSE(P::isStandaloneHTMLTag(notTag)) << notTag;
}

TEST(MarkdownNoteParser, TogglingChangesOneCharacterAndKeepsTerminators) {
    const std::string note = "- [ ] a\r\n- [X] b\n```\n- [ ] code\n```\n- [ ] c\r- [ ] d";
    EXPECT_EQ(P::togglingChecklistItem(note, 0, 0), "- [x] a\r\n- [X] b\n```\n- [ ] code\n```\n- [ ] c\r- [ ] d");
    EXPECT_EQ(P::togglingChecklistItem(note, 0, 1), "- [ ] a\r\n- [ ] b\n```\n- [ ] code\n```\n- [ ] c\r- [ ] d");
    EXPECT_EQ(P::togglingChecklistItem(note, 1, 1), "- [ ] a\r\n- [X] b\n```\n- [ ] code\n```\n- [ ] c\r- [x] d");
    EXPECT_EQ(P::togglingChecklistItem(note, 2, 0), std::nullopt);
    EXPECT_EQ(P::togglingChecklistItem(note, 0, 2), std::nullopt);
    // A title heading is skipped by the checklist, not by the line scan.
    EXPECT_EQ(P::togglingChecklistItem("# T\n- [ ] a", 0, 0), "# T\n- [x] a");
}

TEST(MarkdownNoteParser, BulletsUnderAHeading) {
    const std::string note = "# Note\n## Decisions\n- one\n  - nested\n### Detail\n- skipped\n## decisions\nIntro\n- two\n## Other\n- no";
    // The level-3 heading pauses collecting; the second matching section resumes it; "Other" stops the scan.
    EXPECT_EQ(P::bulletsUnderHeading(" decisions ", note), (std::vector<std::string>{"one", "two"}));
    const std::string resumed = "## Actions\n- a\n### Sub\n- x\n### Actions\n- b\n## Next\n- c";
    EXPECT_EQ(P::bulletsUnderHeading("actions", resumed), (std::vector<std::string>{"a", "b"}));
}

TEST(MarkdownNoteParser, PlainText) {
    EXPECT_EQ(P::plainText("**Bold** and `code` and *soft* end `01:02:03`"), "Bold and code and soft end");
    EXPECT_EQ(P::plainText("keep_underscores `12:30`  "), "keep_underscores");
    EXPECT_EQ(P::plainTextDocument("# Title\n- item\n  - sub\n1. first\n---\n```\ncode\n```"),
              "Title\n\n\u2022 item\n   - sub\n\n1. first\n\ncode");
    EXPECT_EQ(P::plainTextDocument("1. a\n\n1. b"), "1. a\n\n1. b");
}

} // namespace
} // namespace lumivane
