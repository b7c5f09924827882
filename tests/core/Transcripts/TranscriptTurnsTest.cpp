#include "core/Transcripts/TranscriptTurns.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TranscriptSegment line(std::int64_t start, const std::string& speaker, const std::string& text) {
    auto segment = TranscriptSegment::make(start, start + 1000, AudioChannel::system, speaker, "x");
    segment.text = text; // kept raw, as a stored line may be
    return segment;
}

TEST(TranscriptTurns, OneSpeakerWithinAMinuteIsOneTurn) {
    const std::vector<TranscriptSegment> segments = {line(0, "Ana", "We  ship\n on Friday."),
                                                     line(30'000, "Ana", " \t\r\n"),
                                                     line(30'000, "Ana", "Budget\tis fine."),
                                                     line(59'999, "Ana", "QA next."),
                                                     line(60'000, "Ana", "New turn."),
                                                     line(61'000, "Ben", "Agreed.\u00a0"),
                                                     line(62'000, "Ana", "Good.")};
    const auto turns = TranscriptTurns::numberWithMembers(segments);
    ASSERT_EQ(turns.size(), 4u);
    EXPECT_EQ(turns[0].turn, (NumberedSentence{1, 0, "Ana", "We ship on Friday. Budget is fine. QA next."}));
    EXPECT_EQ(turns[0].members, (std::vector<std::size_t>{0, 2, 3})); // the blank line belongs to no turn
    EXPECT_EQ(turns[1].turn, (NumberedSentence{2, 60'000, "Ana", "New turn."}));
    EXPECT_EQ(turns[2].turn.text, "Agreed.\u00a0"); // only space, tab and line ends collapse
    EXPECT_EQ(turns[3].turn.id, 4);
    EXPECT_EQ(TranscriptTurns::number(segments).size(), 4u);
    EXPECT_EQ(TranscriptTurns::line(turns[1].turn), "2. Ana: New turn.");
    EXPECT_TRUE(TranscriptTurns::number({}).empty());
}

} // namespace
} // namespace lumivane
