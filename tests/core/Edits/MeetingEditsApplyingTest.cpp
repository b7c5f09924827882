#include "core/Edits/MeetingEdits.h"

#include "core/Models/TranscriptDocument.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

const Instant t1 = Instant::fromSecondsSince1970(1'700'000'000.75);
const Instant t2 = Instant::fromSecondsSince1970(1'700'000'100.25);

TranscriptSegment segment(int64_t start, AudioChannel channel, std::string speaker, std::string text)
{
    TranscriptSegment s;
    s.startMilliseconds = start;
    s.endMilliseconds = start + 1000;
    s.channel = channel;
    s.speaker = std::move(speaker);
    s.text = std::move(text);
    return s;
}

const TranscriptSegment mine = segment(1000, AudioChannel::microphone, "Me", "hello there");
const TranscriptSegment theirs = segment(1000, AudioChannel::system, "Them", "hi");

TEST(MeetingEditsApplying, SetLineRecordsOnlyRealChanges)
{
    MeetingEdits edits(Uuid::random());
    edits.setLine(mine, "  hello there \n", std::nullopt, t1);
    EXPECT_TRUE(edits.lines.empty()) << "the transcribed text is no change";
    edits.setLine(mine, std::nullopt, "   ", t1);
    EXPECT_TRUE(edits.lines.empty()) << "a blank speaker is no change";

    edits.setLine(theirs, "   ", std::nullopt, t1);
    ASSERT_EQ(edits.lines.size(), 1u);
    EXPECT_EQ(edits.lines[0].text, "") << "an edit that empties the line";
    EXPECT_EQ(edits.lines[0].editedAt, Instant::fromSecondsSince1970(1'700'000'000));

    edits.setLine(mine, std::nullopt, "Ana", t1);
    ASSERT_EQ(edits.lines.size(), 2u);
    EXPECT_EQ(edits.lines[0].channel, "microphone") << "microphone before system at the same start";

    edits.setLine(mine, "hello, there", std::nullopt, t2);
    ASSERT_NE(edits.line(mine), nullptr);
    EXPECT_EQ(edits.line(mine)->speaker, std::nullopt) << "the speaker change is dropped";
    EXPECT_EQ(edits.line(mine)->text, "hello, there");

    edits.setLine(mine, std::nullopt, std::nullopt, t2);
    EXPECT_EQ(edits.line(mine), nullptr);

    edits.lines[0].extra["future"] = 1;
    edits.setLine(theirs, "hi", "Them", t2);
    ASSERT_EQ(edits.lines.size(), 1u) << "an edit with unknown members stays";
    EXPECT_TRUE(edits.lines[0].isEmpty());
}

TEST(MeetingEditsApplying, ReplaceLinePutsBackOnlyAnEditOfThatKey)
{
    MeetingEdits edits(Uuid::random());
    edits.setLine(mine, "x", std::nullopt, t1);
    const auto earlier = *edits.line(mine);
    edits.setLine(mine, "y", std::nullopt, t2);

    edits.replaceLine(TranscriptLineKey(mine), earlier);
    EXPECT_EQ(*edits.line(mine), earlier);
    edits.replaceLine(TranscriptLineKey(mine), LineEdit(1000, "system", "z", std::nullopt, t1));
    EXPECT_TRUE(edits.lines.empty()) << "another key only removes";
    edits.replaceLine(TranscriptLineKey(mine), LineEdit(1000, "microphone", std::nullopt, std::nullopt, t1));
    EXPECT_TRUE(edits.lines.empty()) << "an edit that changes nothing only removes";
}

TEST(MeetingEditsApplying, RenamesSpeakersAndRecordsNoteEdits)
{
    MeetingEdits edits(Uuid::random());
    edits.setLine(mine, std::nullopt, "Ana", t1);
    edits.setLine(theirs, "changed", std::nullopt, t1);
    edits.renameSpeaker("Ana", "  Ana Lu ");
    EXPECT_EQ(edits.line(mine)->speaker, "  Ana Lu ");
    EXPECT_EQ(edits.line(theirs)->speaker, std::nullopt);

    edits.recordNoteEdit("smart-summary.md", "first", t1);
    edits.recordNoteEdit("enhanced.md", "e", t1);
    edits.recordNoteEdit("smart-summary.md", "second", t2);
    ASSERT_EQ(edits.notes.size(), 2u);
    EXPECT_EQ(edits.notes[0].file, "enhanced.md");
    EXPECT_EQ(edits.note("smart-summary.md")->original, "first");
    EXPECT_EQ(edits.note("smart-summary.md")->editedAt, Instant::fromSecondsSince1970(1'700'000'100));

    EXPECT_FALSE(edits.isEdited("smart-summary.md", std::nullopt));
    EXPECT_FALSE(edits.isEdited("smart-summary.md", std::string("first")));
    EXPECT_TRUE(edits.isEdited("smart-summary.md", std::string("edited")));
    edits.replaceOriginal("smart-summary.md", "edited");
    EXPECT_FALSE(edits.isEdited("smart-summary.md", std::string("edited")));
    edits.removeNoteEdit("smart-summary.md");
    EXPECT_EQ(edits.note("smart-summary.md"), nullptr);
    EXPECT_FALSE(edits.isEdited("smart-summary.md", std::string("x")));
}

TEST(MeetingEditsApplying, LaysLineEditsOverTheTranscript)
{
    const auto id = Uuid::random();
    const TranscriptDocument document(id, {mine, theirs, segment(1001, AudioChannel::system, "Them", "  untouched ")},
                                      std::nullopt);
    MeetingEdits edits(id);
    edits.recordNoteEdit("enhanced.md", "e", t1);
    EXPECT_EQ(edits.applied(document), document) << "note edits play no part";

    MeetingEdits lineEdits(id);
    lineEdits.lines.push_back(LineEdit(1000, "system", std::nullopt, "Bo", t1));
    lineEdits.lines.back().text = std::nullopt;
    auto spaced = document;
    spaced.segments[1].text = "  hi  ";
    lineEdits.setLine(mine, "hello, there", std::nullopt, t1);
    const auto shown = lineEdits.applied(spaced);
    EXPECT_EQ(shown.segments[0].text, "hello, there");
    EXPECT_EQ(shown.segments[1].text, "hi") << "a speaker-only edit keeps the text, trimmed";
    EXPECT_EQ(shown.segments[1].speaker, "Bo");
    EXPECT_EQ(shown.segments[2].text, "  untouched ") << "off by one millisecond: no effect, not trimmed";
    EXPECT_EQ(shown.speakers(), std::nullopt);
}

} // namespace
} // namespace lumivane
