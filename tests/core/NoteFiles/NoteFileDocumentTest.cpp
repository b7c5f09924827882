#include "core/Models/MeetingMetadata.h"
#include "core/Models/TranscriptDocument.h"
#include "core/NoteFiles/NoteFileSource.h"
#include "core/Notes/MarkdownNoteParser.h"

#include <gtest/gtest.h>

#include <unicode/timezone.h>

namespace lumivane {
namespace {

using namespace NoteFileSource;

std::unique_ptr<icu::TimeZone> utc() { return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone("UTC")); }

TEST(NoteFileDocument, InlineRunsMoveTimesToTheEndAndCleanMarkup)
{
    struct Case {
        std::string text;
        std::vector<Inline> runs;
    };
    const std::vector<Case> cases{
        {"Fix the **login** form (12:34)",
         {Inline::plain("Fix the "), Inline::strong("login"), Inline::plain(" form"), Inline::time("12:34")}},
        {"See [the plan](https://x.org/p) and [last week](lumivane://meeting/1).",
         {Inline::plain("See "), Inline::link("the plan", "https://x.org/p"), Inline::plain(" and "),
          Inline::link("last week", std::nullopt), Inline::plain(".")}},
        {"a **b", {Inline::plain("a **b")}},
        {"x **** y", {Inline::plain("x **** y")}},
        {"`code` and *it* and _em_", {Inline::plain("code and it and em")}},
        {"Shipped [1:02:03] , done", {Inline::plain("Shipped, done"), Inline::time("1:02:03")}},
        {"  ", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(inlines(c.text), c.runs) << c.text;
    }
    EXPECT_EQ(merged({Inline::plain("a"), Inline::plain("b"), Inline::time("1"), Inline::time("2")}),
              (std::vector<Inline>{Inline::plain("ab"), Inline::time("1"), Inline::time("2")}));
}

TEST(NoteFileDocument, BlocksFollowTheDecisionsHeading)
{
    const auto blocks = convert(MarkdownNoteParser::parseBlocks(
        "## Decisions\n\n- Ship Friday\n\n- [ ] Ship Friday\n\n## Budget 12:30\n\n- Later\n\n1. one\n\n```\nlet x = 1\n```\n\n---"));
    ASSERT_EQ(blocks.size(), 7u);
    EXPECT_EQ(blocks[0], Block::makeHeading("Decisions"));
    EXPECT_EQ(blocks[1].list.kind, ListBlock::Kind::decisions);
    EXPECT_EQ(blocks[2].list.kind, ListBlock::Kind::bullets);
    EXPECT_EQ(blocks[2].list.items[0].checked, false);
    EXPECT_EQ(blocks[3], Block::makeHeading("Budget12:30"));
    EXPECT_EQ(blocks[4].list.kind, ListBlock::Kind::bullets);
    EXPECT_EQ(blocks[5].list.kind, ListBlock::Kind::ordered);
    EXPECT_EQ(blocks[6], Block::makeParagraph({Inline::plain("let x = 1")}));
}

TEST(NoteFileDocument, DocumentTitleMetaAndTranscript)
{
    const auto zone = utc();
    const icu::Locale english("en_US");
    Meeting meeting;
    meeting.title = "   ";
    meeting.startedAt = 1'773'100'800; // Tuesday 10 March 2026, 00:00 UTC
    meeting.isNote = true;
    meeting.durationSeconds = 4000;
    const std::vector<TranscriptSegment> transcript{
        TranscriptSegment{1500, 2000, AudioChannel::microphone, "  ", " Hello "},
        TranscriptSegment{3'599'600, 3'600'000, AudioChannel::system, "Ana", "   "},
        TranscriptSegment{3'599'600, 3'600'000, AudioChannel::system, "Ana", "Bye"},
    };
    const auto note = document("# Weekly sync\n## Actions", meeting, transcript, english, *zone);
    EXPECT_EQ(note.title, "Untitled note");
    EXPECT_EQ(note.meta, (std::vector<std::string>{"Tuesday, March 10, 2026"}));
    EXPECT_EQ(note.blocks, (std::vector<Block>{Block::makeHeading("Actions")}));
    EXPECT_EQ(note.transcript, (std::vector<TranscriptLine>{{"Speaker", "0:02", "Hello"}, {"Ana", "1:00:00", "Bye"}}));
    EXPECT_EQ(document("## Actions", meeting, {}, english, *zone).blocks.size(), 1u);

    meeting.isNote = false;
    EXPECT_EQ(document("", meeting, {}, english, *zone).title, "Untitled meeting");
    struct Length {
        double seconds;
        std::optional<std::string> line;
    };
    for (const auto& c : std::vector<Length>{{59, std::nullopt}, {89, "1 min"}, {3599, "60 min"}, {3600, "1 hr"},
                                             {5400, "1 hr 30 min"}}) {
        meeting.durationSeconds = c.seconds;
        const auto lines = meta(meeting, english, *zone);
        EXPECT_EQ(lines.size() > 1 ? std::optional(lines[1]) : std::nullopt, c.line) << c.seconds;
    }

    meeting.durationSeconds.reset();
    meeting.people = {"Ann", " ", "Bob"};
    meeting.unnamedPeople = 2;
    EXPECT_EQ(meta(meeting, english, *zone).back(), "Ann, Bob +2");
    meeting.unnamedPeople = 0;
    meeting.people = {"Ann", "Bob", "Cy"};
    EXPECT_EQ(meta(meeting, english, *zone).back(), "Ann, Bob, and Cy");
    meeting.people = {};
    meeting.unnamedPeople = 3;
    EXPECT_EQ(meta(meeting, english, *zone).size(), 1u);

    MeetingMetadata record(Uuid::random(), "T", Instant::fromSecondsSince1970(100), Instant::fromSecondsSince1970(3700),
                           MeetingStatus::ready, "general", MeetingCaptureMode::conversation);
    EXPECT_EQ(Meeting::from(record).durationSeconds, 3600);
    EXPECT_FALSE(Meeting::from(record).isNote);
}

} // namespace
} // namespace lumivane
