#include "core/Notes/LiveNoteLines.h"
#include "core/NoteLines.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Times = std::vector<std::optional<int64_t>>;
constexpr std::nullopt_t none = std::nullopt;

TEST(LiveNoteLines, ReadsTimedLinesAndWritesThemBackExactly)
{
    const LiveNoteLines lines("[t=00:01:23] Hello\nWorld");
    EXPECT_EQ(lines.text(), "Hello\nWorld");
    EXPECT_EQ(lines.timestamps(), (Times{83000, none}));
    EXPECT_EQ(lines.stored(), "[t=00:01:23] Hello\nWorld");

    const LiveNoteLines fresh;
    EXPECT_EQ(fresh.text(), "");
    EXPECT_EQ(fresh.timestamps(), (Times{none}));
    EXPECT_TRUE(fresh.isEmpty());
    EXPECT_TRUE(LiveNoteLines(" \n\t\n").isEmpty());
    EXPECT_FALSE(LiveNoteLines("[t=00:00:01] x").isEmpty());
}

TEST(LiveNoteLines, KeepsAHandWrittenTagUntilItsLineChanges)
{
    LiveNoteLines lines("[t=1:2:3] x\n[t=00:00:05,5] y");
    EXPECT_EQ(lines.text(), "x\ny");
    EXPECT_EQ(lines.timestamps(), (Times{3'723'000, 5'500}));
    EXPECT_EQ(lines.stored(), "[t=1:2:3] x\n[t=00:00:05,5] y");

    lines.update("x\ny!", std::nullopt);
    EXPECT_EQ(lines.stored(), "[t=1:2:3] x\n[t=00:00:05,5] y!") << "the first changed line keeps its time and tag";
    lines.update("x\nz", 8'000);
    lines.update("x\nz\nw", 9'000);
    EXPECT_EQ(lines.stored(), "[t=1:2:3] x\n[t=00:00:05,5] z\n[t=00:00:09] w");
}

TEST(LiveNoteLines, LinesWhoseTagDoesNotReadAreUntimed)
{
    for (const char* line : {"[t=99:99:99] x", "[t=abc] x", "[t=00:01:00]x", "[t=] x", "t=00:00:01] x"}) {
        const LiveNoteLines lines(line);
        EXPECT_EQ(lines.text(), line);
        EXPECT_EQ(lines.timestamps(), (Times{none})) << line;
        EXPECT_EQ(lines.stored(), line);
    }
}

TEST(LiveNoteLines, WritesTagsWithMillisecondsOnlyWhenThereAreAny)
{
    EXPECT_EQ(LiveNoteLines::writerTag(83'000), "[t=00:01:23] ");
    EXPECT_EQ(LiveNoteLines::writerTag(3'723'450), "[t=01:02:03.450] ");
    EXPECT_EQ(LiveNoteLines::writerTag(360'000'000), "[t=100:00:00] ");
    EXPECT_EQ(LiveNoteLines::writerTag(7), "[t=00:00:00.007] ");
    EXPECT_EQ(LiveNoteLines::writerTag(-5), "[t=00:00:00] ");
}

TEST(LiveNoteLines, ALineBeingTypedKeepsTheTimeItWasStarted)
{
    LiveNoteLines lines;
    lines.update("Intro", 1'000);
    lines.update("Intro\n", 4'000);
    EXPECT_EQ(lines.timestamps(), (Times{1'000, none})) << "an empty line gets no time";
    lines.update("Intro\na", 5'000);
    lines.update("Intro\nab", 9'000);
    EXPECT_EQ(lines.timestamps(), (Times{1'000, 5'000}));
    EXPECT_EQ(lines.stored(), "[t=00:00:01] Intro\n[t=00:00:05] ab");

    lines.update("Intro\nab\n- [ ] ", 10'000);
    EXPECT_EQ(lines.timestamps(), (Times{1'000, 5'000, none})) << "a bare marker is not content";
    lines.update("Intro\nab\n- [ ] milk", 12'000);
    EXPECT_EQ(lines.timestamps(), (Times{1'000, 5'000, 12'000}));
}

TEST(LiveNoteLines, UnchangedLinesKeepTheirTimesWhereverTheyMove)
{
    LiveNoteLines lines("[t=00:00:10] A\n[t=00:00:20] B");
    lines.update("new\nA\nB", 30'000);
    EXPECT_EQ(lines.timestamps(), (Times{30'000, 10'000, 20'000}));

    LiveNoteLines swapped("[t=00:00:10] A\n[t=00:00:20] B");
    swapped.update("B\nA", 30'000);
    EXPECT_EQ(swapped.timestamps(), (Times{20'000, 30'000})) << "only B is paired";
    swapped = LiveNoteLines("[t=00:00:10] A\n[t=00:00:20] B");
    swapped.update("B\nA", std::nullopt);
    EXPECT_EQ(swapped.timestamps(), (Times{20'000, none}));
}

TEST(LiveNoteLines, NothingIsStampedOutsideARecording)
{
    LiveNoteLines lines("[t=00:00:10] A\nB");
    lines.update("A\nB\nC\nD", std::nullopt);
    EXPECT_EQ(lines.timestamps(), (Times{10'000, none, none, none}));
    EXPECT_EQ(lines.stored(), "[t=00:00:10] A\nB\nC\nD");
}

TEST(LiveNoteLines, AHugeEditStampsMovedLinesAfresh)
{
    std::string before;
    std::string after;
    for (int i = 0; i < 600; ++i) {
        before += (i ? "\n" : "") + std::string("[t=00:00:01] line ") + std::to_string(i);
        after += (i ? "\n" : "") + std::string("line ") + std::to_string(599 - i);
    }
    LiveNoteLines lines(before);
    lines.update("changed first\n" + after + "\nchanged last", 2'000);
    // 601 × 601 middle lines exceed the matching limit: nothing in the middle is paired, and only
    // the first changed line keeps the time it had.
    const auto& times = lines.timestamps();
    ASSERT_EQ(times.size(), 602u);
    EXPECT_EQ(times[0], 1'000);
    for (size_t i = 1; i < times.size(); ++i) {
        EXPECT_EQ(times[i], 2'000) << i;
    }
}

TEST(NoteLines, SplitsAtEveryKindOfBreak)
{
    EXPECT_EQ(NoteLines::split("a\r\nb\rc\n"), (std::vector<std::string>{"a", "b", "c", ""}));
    EXPECT_EQ(NoteLines::split(""), (std::vector<std::string>{""}));
    const auto pairs = NoteLines::splitKeepingBreaks("a\r\nb");
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0], (std::pair<std::string, std::string>{"a", "\r\n"}));
    EXPECT_EQ(pairs[1], (std::pair<std::string, std::string>{"b", ""}));
    EXPECT_TRUE(NoteLines::isBreak("\r\n"));
    EXPECT_FALSE(NoteLines::isBreak("a"));
}

} // namespace
} // namespace lumivane
