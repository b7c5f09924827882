#include "WordFixTestSupport.h"

#include "core/Words/WordFixLayer.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using testing::fixID;
using testing::makeFix;

const std::vector<WordFix> fixes{makeFix(1, {"cooper tino"}, "Cupertino")};

TranscriptSegment segment(std::int64_t start, std::string text, AudioChannel channel = AudioChannel::microphone) {
    TranscriptSegment made;
    made.startMilliseconds = start;
    made.endMilliseconds = start + 1000;
    made.channel = channel;
    made.speaker = "Me";
    made.text = std::move(text);
    return made;
}

TEST(WordFixLayerTest, NoneChangesNothing) {
    const auto& none = WordFixLayer::none();
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(none.changesNothing());
    EXPECT_EQ(none.note("cooper tino", WordFixUndo::Document::note), "cooper tino");
}

TEST(WordFixLayerTest, UndoneOccurrenceStaysInItsSegmentOnly) {
    const WordFixLayer layer(fixes, std::nullopt, {WordFixUndo{fixID(1), WordFixUndo::Document::transcript, 61000, 1}});
    const std::string text = "cooper tino, cooper tino, cooper tino";
    EXPECT_EQ(layer.segment(segment(61000, text)).text, "Cupertino, cooper tino, Cupertino");
    EXPECT_EQ(layer.segment(segment(62000, text)).text, "Cupertino, Cupertino, Cupertino");
    EXPECT_EQ(layer.text(text), "Cupertino, Cupertino, Cupertino");
    EXPECT_EQ(layer.transcriptText(text, 61000), "Cupertino, cooper tino, Cupertino");
    // No fix applied: the segment comes back as it was, leading space included.
    EXPECT_EQ(layer.segment(segment(0, " hello")).text, " hello");
}

TEST(WordFixLayerTest, LineEditsOverTheTranscript) {
    MeetingEdits edits(fixID(9));
    edits.lines.push_back(LineEdit(1000, "microphone", std::string(" cooper tino edited "), std::nullopt,
                                   Instant::fromSecondsSince1970(0)));
    edits.lines.push_back(LineEdit(2000, "microphone", std::nullopt, std::string("Ann"), Instant::fromSecondsSince1970(0)));
    const auto layer = WordFixLayer(fixes, std::nullopt, {}).withLineEdits(edits);
    EXPECT_EQ(layer.segment(segment(1000, "whatever")).text, "cooper tino edited");
    EXPECT_TRUE(layer.result(segment(1000, "whatever")).matches.empty());
    const auto speakerOnly = layer.segment(segment(2000, " at cooper tino "));
    EXPECT_EQ(speakerOnly.speaker, "Ann");
    EXPECT_EQ(speakerOnly.text, "at Cupertino");
    EXPECT_EQ(layer.segment(segment(1000, "x", AudioChannel::system)).text, "x");

    const auto editsOnly = WordFixLayer({}, std::nullopt, {}).withLineEdits(edits);
    EXPECT_TRUE(editsOnly.isEmpty());
    EXPECT_FALSE(editsOnly.changesNothing());
    EXPECT_EQ(editsOnly.segments({segment(1000, "y")}).at(0).text, "cooper tino edited");
}

TEST(WordFixLayerTest, NotesCountPerBlockAndKeepLineEnds) {
    const std::string note = "# Title\r\n\r\nIntro paragraph.\r\n\r\n- cooper tino and cooper tino\r\n- nothing\r\n- cooper tino\r\n";
    const WordFixLayer undone(fixes, std::nullopt, {WordFixUndo{fixID(1), WordFixUndo::Document::note, 2, 2}});
    EXPECT_EQ(undone.note(note, WordFixUndo::Document::note),
              "# Title\r\n\r\nIntro paragraph.\r\n\r\n- Cupertino and Cupertino\r\n- nothing\r\n- cooper tino\r\n");
    EXPECT_EQ(undone.note(note, WordFixUndo::Document::myNotes),
              "# Title\r\n\r\nIntro paragraph.\r\n\r\n- Cupertino and Cupertino\r\n- nothing\r\n- Cupertino\r\n");
    EXPECT_EQ(WordFixLayer::blockIndex(0, "# Title\n\nText"), 1);
    EXPECT_EQ(WordFixLayer::blockIndex(0, "## Part\n\nText"), 0);
    EXPECT_EQ(WordFixLayer::blockIndex(0, "Text"), 0);
}

} // namespace
} // namespace lumivane
