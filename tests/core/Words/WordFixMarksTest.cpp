#include "WordFixTestSupport.h"

#include "core/Words/WordFixMarks.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using testing::fixID;
using testing::makeFix;

const WordFixLayer layer({makeFix(1, {"cooper tino"}, "Cupertino")}, std::nullopt,
                         {WordFixUndo{fixID(1), WordFixUndo::Document::transcript, 5000, 0}});

TranscriptSegment segment(std::int64_t start, std::string text) {
    TranscriptSegment made;
    made.startMilliseconds = start;
    made.text = std::move(text);
    return made;
}

TEST(WordFixMarksTest, WrapsRanges) {
    const std::string open = WordFixMarkedText::open, close = WordFixMarkedText::close;
    EXPECT_EQ(WordFixMarkedText::marked("abc def", {{4, 7}, {0, 3}}), open + "abc" + close + " " + open + "def" + close);
    EXPECT_EQ(WordFixMarkedText::marked("abc def", {{0, 5}, {3, 7}}), open + "abc d" + close + "ef");
    EXPECT_EQ(WordFixMarkedText::marked("abc", {{1, 9}}), "abc");
    EXPECT_EQ(WordFixMarkedText::marked("abc", {{2, 2}}), "ab" + open + close + "c");
}

TEST(WordFixMarksTest, TranscriptMarksSkipUndoneAndHandEditedLines) {
    MeetingEdits edits(fixID(9));
    edits.lines.push_back(LineEdit(3000, "microphone", std::string("cooper tino typed"), std::nullopt, Instant()));
    const auto edited = layer.withLineEdits(edits);
    const auto marks = WordFixSpotMarks::transcriptMarks(
        {segment(1000, "cooper tino and cooper tino"), segment(3000, "cooper tino"), segment(5000, "cooper tino")}, edited);
    ASSERT_EQ(marks.size(), 1u);
    const auto& first = marks.at(0);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].occurrence, 0);
    EXPECT_EQ(first[1].occurrence, 1);
    EXPECT_EQ(first[1].at, 1000);
    EXPECT_EQ(first[1].range, (CharacterRange{14, 23}));
    EXPECT_EQ(first[1].undo(), (WordFixUndo{fixID(1), WordFixUndo::Document::transcript, 1000, 1}));
    EXPECT_TRUE(WordFixSpotMarks::transcriptMarks({segment(0, "cooper tino")}, WordFixLayer::none()).empty());
}

TEST(WordFixMarksTest, CleanMarksSkipNamedParagraphsAndIgnoreLineEdits) {
    MeetingEdits edits(fixID(9));
    edits.lines.push_back(LineEdit(1000, "system", std::string("typed by hand"), std::nullopt, Instant()));
    const auto edited = layer.withLineEdits(edits);
    const CleanTranscriptDocument clean(fixID(9), "hash", CleanTranscriptDocument::Pass::local,
                                        {CleanParagraph("Ana", 1000, "We met in cooper tino, and cooper tino.", {0}),
                                         CleanParagraph("Ben", 5000, "Cooper tino again.", {1}),
                                         CleanParagraph("Ana", 7000, "Cooper tino once more.", {2}),
                                         CleanParagraph("Ben", 9000, "Nothing to fix.", {3})});
    const auto marks = WordFixSpotMarks::cleanMarks(clean, edited, {2});
    // The hand edit of the line at 1000 ms does not stop the clean paragraph's marks; the undone first
    // occurrence at 5000 ms gives that paragraph no mark; paragraph 2 is skipped.
    ASSERT_EQ(marks.size(), 1u);
    const auto& first = marks.at(0);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].range, (CharacterRange{10, 19}));
    EXPECT_EQ(first[0].original, "cooper tino");
    EXPECT_EQ(first[1].undo(), (WordFixUndo{fixID(1), WordFixUndo::Document::transcript, 1000, 1}));
    EXPECT_EQ(WordFixSpotMarks::cleanMarks(clean, edited, {}).count(2), 1u);
    EXPECT_TRUE(WordFixSpotMarks::cleanMarks(clean, WordFixLayer::none(), {}).empty());
}

TEST(WordFixMarksTest, NoteBlocksCountThroughItemsAndNestedItems) {
    const std::string markdown = "# Title\n\n- cooper tino\n  - cooper tino\n";
    const auto blocks = MarkdownNoteParser::parseBlocks(markdown);
    const WordFixNoteBlocks::Context context(layer, WordFixUndo::Document::note, markdown);
    EXPECT_EQ(context.titleOffset, 1);
    const auto slots = WordFixNoteBlocks::fixes(blocks.at(1), 0, context, {});
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots.at({0, -1}).marks.at(0).occurrence, 0);
    EXPECT_EQ(slots.at({0, 0}).marks.at(0).occurrence, 1);
    EXPECT_EQ(slots.at({0, 0}).marks.at(0).at, 1);
    EXPECT_TRUE(WordFixNoteBlocks::fixes(NoteBlock::code("cooper tino"), 0, context, {}).empty());
    EXPECT_EQ(WordFixNoteBlocks::Context(layer, WordFixUndo::Document::note, "## Part\n").titleOffset, 0);
}

} // namespace
} // namespace lumivane
