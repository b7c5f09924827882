#include "core/WritingNote/WritingNote.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(WritingNoteWords, AnnouncementAndReasonLine) {
    EXPECT_EQ(WritingNoteWords::announcement(std::string("")), "Writing your note");
    EXPECT_EQ(WritingNoteWords::announcement(std::string("Naming the Speakers")), "Writing your note, naming the Speakers");
    EXPECT_EQ(WritingNoteWords::reasonLine("The model stopped.\nTry again."), "The model stopped.");
    EXPECT_EQ(WritingNoteWords::reasonLine("\n \u2028\t\n"), std::nullopt);
    EXPECT_EQ(WritingNoteWords::reasonLine("It timed out  Try again"), "It timed out");
    EXPECT_EQ(WritingNoteWords::privacy(KeepDevice::mac), "Your audio stays on this computer.");
}

TEST(WritingNoteTitle, ChoosesTheBestKnownTitle) {
    using Source = WritingNoteTitle::Source;
    const auto fromNotes = [](std::string_view text) -> std::optional<std::string> {
        const auto end = text.find('\n');
        return std::string(text.substr(0, end));
    };
    EXPECT_EQ(WritingNoteTitle::display(" Draft ", "Stored", std::nullopt, std::nullopt).source, Source::typed);
    EXPECT_EQ(WritingNoteTitle::display("", "Board sync", std::nullopt, std::nullopt).text, "Board sync");
    EXPECT_EQ(WritingNoteTitle::display("", "Untitled", std::string("Quarterly review"), std::nullopt).source, Source::calendar);
    const auto notes = WritingNoteTitle::display("  ", "Untitled", std::string("Monday"), std::string("[t=00:00:05] Pricing ideas\nmore"), fromNotes);
    EXPECT_EQ(notes, (WritingNoteTitle::Display{"Pricing ideas", Source::notes}));
    const auto none = WritingNoteTitle::display("", "", std::nullopt, std::nullopt);
    EXPECT_TRUE(none.isPlaceholder());
    EXPECT_EQ(none.text, "Writing the title\u2026");
}

TEST(WritingNoteExtra, ShowsNotesOrOffersTheTranscript) {
    EXPECT_EQ(WritingNoteExtra::resolve(std::string("[t=00:00:01]  Ask about pricing "), true, false),
              (WritingNoteExtra{WritingNoteExtra::Kind::myNotes, "Ask about pricing"}));
    EXPECT_EQ(WritingNoteExtra::resolve(std::string("-- !"), true, false).kind, WritingNoteExtra::Kind::readTranscript);
    EXPECT_EQ(WritingNoteExtra::resolve(std::string("-- !"), true, true).kind, WritingNoteExtra::Kind::nothing);
}

TEST(WritingGhostShape, GhostsFollowTheStreamedSections) {
    const auto& shapes = WritingGhostShape::shapes();
    EXPECT_EQ(WritingGhostShape::ghosts(0, false), (std::vector<std::pair<int, WritingGhostShape>>{{0, shapes[0]}, {1, shapes[1]}}));
    EXPECT_EQ(WritingGhostShape::ghosts(0, true), (std::vector<std::pair<int, WritingGhostShape>>{{0, shapes[1]}}));
    EXPECT_EQ(WritingGhostShape::ghosts(1, false), (std::vector<std::pair<int, WritingGhostShape>>{{1, shapes[1]}}));
    EXPECT_EQ(WritingGhostShape::ghosts(5, false).front().first, 5);
    EXPECT_EQ(WritingGhostShape::ghosts(-3, false), WritingGhostShape::ghosts(0, false));
    EXPECT_EQ(WritingBreathing::opacity(false, WritingBreathing::markLow, true), 1.0);
    EXPECT_EQ(WritingBreathing::opacity(false, WritingBreathing::ghostLow, false), 0.5);
}

} // namespace
} // namespace lumivane
