#include "core/Transcription/SpeakerBleedFilter.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TranscriptSegment mic(std::int64_t start, std::int64_t end, const std::string& text) {
    return TranscriptSegment::make(start, end, AudioChannel::microphone, std::nullopt, text);
}
TranscriptSegment sys(std::int64_t start, std::int64_t end, const std::string& text) {
    return TranscriptSegment::make(start, end, AudioChannel::system, std::nullopt, text);
}

bool removed(const TranscriptSegment& line, const std::vector<TranscriptSegment>& system) {
    return SpeakerBleedFilter::removeBleed({line}, system).empty();
}

TEST(SpeakerBleedFilter, OnlyNearbySystemLinesCount) {
    const auto line = mic(10000, 12000, "thanks everyone");
    EXPECT_FALSE(removed(line, {}));
    EXPECT_TRUE(removed(line, {sys(5000, 6000, "thanks everyone")})); // ends exactly 4 s before
    EXPECT_FALSE(removed(line, {sys(5000, 5999, "thanks everyone")}));
    EXPECT_TRUE(removed(line, {sys(16000, 17000, "thanks everyone")})); // starts exactly 4 s after
    EXPECT_FALSE(removed(line, {sys(16001, 17000, "thanks everyone")}));
}

TEST(SpeakerBleedFilter, ShortLinesNeedAContiguousRunInOneSystemLine) {
    const std::pair<std::string, bool> cases[] = {
        {"thanks everyone for joining", true},
        {"Thanks, EVERYONE!", true},
        {"thanks to everyone", false},
        {"everyone thanks", false},
    };
    for (const auto& [system, bleed] : cases) {
        EXPECT_EQ(removed(mic(0, 1000, "Thanks, everyone!"), {sys(0, 1000, system)}), bleed) << system;
    }
    // Fillers stay in the short test's words.
    EXPECT_TRUE(removed(mic(0, 1000, "Um, yes."), {sys(0, 1000, "well um yes indeed")}));
    EXPECT_FALSE(removed(mic(0, 1000, "Um, yes."), {sys(0, 1000, "yes um")}));
    // Split across two system lines is not one run.
    EXPECT_FALSE(
        removed(mic(0, 1000, "thanks everyone"), {sys(0, 500, "thanks"), sys(500, 1000, "everyone")}));
    // Nothing to compare.
    EXPECT_FALSE(removed(mic(0, 1000, "?!  …"), {sys(0, 1000, "?!")}));
}

TEST(SpeakerBleedFilter, LongLinesNeedSeventyPercentOfContentWordsInOrder) {
    const std::string line = "alpha bravo charlie delta echo foxtrot golf hotel india juliet";
    const auto withFillers = "um " + line + " you know like";
    EXPECT_TRUE(
        removed(mic(0, 5000, withFillers), {sys(0, 5000, "alpha bravo charlie delta echo foxtrot golf")}));
    EXPECT_FALSE(
        removed(mic(0, 5000, withFillers), {sys(0, 5000, "alpha bravo charlie delta echo foxtrot")}));
    // Order matters: reversed words share only one in order.
    EXPECT_FALSE(removed(mic(0, 5000, "one two three"), {sys(0, 5000, "three two one")}));
    // Near system lines are joined by start time, whatever their order in the list.
    EXPECT_TRUE(removed(mic(0, 5000, line), {sys(3000, 5000, "foxtrot golf hotel india juliet"),
                                             sys(0, 2000, "alpha bravo charlie")}));
    EXPECT_FALSE(removed(mic(0, 5000, "Don't stop now"), {sys(0, 5000, "don stop")}));
    EXPECT_TRUE(removed(mic(0, 5000, "Don't stop now"), {sys(0, 5000, "don't stop")}));
}

TEST(SpeakerBleedFilter, KeepsSurvivorsExactlyAndInOrder) {
    auto first = mic(0, 1000, "my own words here");
    first.speaker = "Chair";
    const auto echo = mic(2000, 3000, "we should ship it");
    const auto last = mic(9000, 9500, "  fine  ");
    const auto kept =
        SpeakerBleedFilter::removeBleed({first, echo, last}, {sys(2000, 3000, "So we should ship it.")});
    EXPECT_EQ(kept, (std::vector<TranscriptSegment>{first, last}));
}

} // namespace
} // namespace lumivane
