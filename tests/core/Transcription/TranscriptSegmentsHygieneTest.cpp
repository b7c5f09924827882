#include "core/Transcription/TranscriptHallucinations.h"
#include "core/Transcription/TranscriptMerger.h"
#include "core/Transcription/TranscriptNonSpeech.h"
#include "core/Transcription/TranscriptionError.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TranscriptSegment line(int64_t start, int64_t end, const std::string& text, AudioChannel channel = AudioChannel::microphone) {
    TranscriptSegment segment = TranscriptSegment::make(start, end, channel, std::nullopt, "x");
    segment.text = text; // as stored, untrimmed
    return segment;
}

std::vector<std::string> texts(const std::vector<TranscriptSegment>& segments) {
    std::vector<std::string> out;
    for (const auto& s : segments) out.push_back(s.text);
    return out;
}

TEST(TranscriptNonSpeech, SpeechOnlyDropsLabelLinesAndKeepsTheRestOfALine) {
    const std::vector<TranscriptSegment> input = {line(0, 1, "[BLANK_AUDIO]"), line(1, 2, "Well [laughs] okay ."),
                                                  line(2, 3, "  untouched  ")};
    const auto kept = TranscriptNonSpeech::speechOnly(input);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].text, "Well okay.");
    EXPECT_EQ(kept[0].startMilliseconds, 1);
    EXPECT_EQ(kept[1], input[2]); // unchanged lines stay exactly as they were
}

TEST(TranscriptHallucinations, RunsOfShortRepeatsLoseAllButTheirFirstLine) {
    const std::vector<TranscriptSegment> four = {line(0, 1000, "Thank you."), line(2000, 3000, "Thank you."),
                                                 line(4000, 5000, "thank you"), line(6000, 7000, "Thank you.")};
    EXPECT_EQ(TranscriptHallucinations::clean(four).size(), 1u);
    EXPECT_TRUE(TranscriptHallucinations::wouldChange(four));

    const std::vector<TranscriptSegment> paused = {line(0, 1000, "Thank you."), line(2000, 3000, "Thank you."),
                                                   line(9000, 10000, "Thank you."), line(11000, 12000, "Thank you.")};
    EXPECT_EQ(TranscriptHallucinations::clean(paused), paused);
    EXPECT_FALSE(TranscriptHallucinations::wouldChange(paused));

    const std::string nine = "one two three four five six seven eight nine";
    const std::vector<TranscriptSegment> long_ = {line(0, 1, nine), line(1, 2, nine), line(2, 3, nine)};
    EXPECT_EQ(TranscriptHallucinations::clean(long_).size(), 3u);

    const std::vector<TranscriptSegment> mixed = {line(0, 1000, "Yes."), line(1000, 2000, "Yes.", AudioChannel::system),
                                                  line(2000, 3000, "Yes.")};
    EXPECT_EQ(TranscriptHallucinations::clean(mixed).size(), 3u);

    // Out of list order but in time order on one channel: the run is found by start time.
    const std::vector<TranscriptSegment> shuffled = {line(4000, 5000, "Okay."), line(0, 1000, "Okay."),
                                                     line(2000, 3000, "Okay.")};
    const auto cleaned = TranscriptHallucinations::clean(shuffled);
    ASSERT_EQ(cleaned.size(), 1u);
    EXPECT_EQ(cleaned[0].startMilliseconds, 0);
}

TEST(TranscriptHallucinations, CleanTrimsChangedLinesAndUsesThePrompt) {
    const auto cleaned = TranscriptHallucinations::clean(
        {line(0, 1, "\u266A la la \u266A"), line(1, 2, "Zephyr, Halcyon."), line(2, 3, "Thank you for watching!")},
        std::string("Terms: Zephyr, Halcyon"));
    EXPECT_EQ(texts(cleaned), std::vector<std::string>{"la la"});
}

TEST(TranscriptHallucinations, DocumentCopiesKeepIdAndDropEmptySpeakerLists) {
    TranscriptDocument document(Uuid::random(), {line(0, 1, "hello")}, std::vector<TranscriptSpeaker>{});
    const auto copy = TranscriptHallucinations::withoutHallucinations(document);
    EXPECT_EQ(copy.meetingID, document.meetingID);
    EXPECT_FALSE(copy.speakers().has_value());
    EXPECT_EQ(TranscriptNonSpeech::speechOnly(document).segments, document.segments);
}

TEST(TranscriptMerger, MergesByStartChannelAndEnd) {
    const auto mic = line(5000, 9000, "mic late end");
    const auto micShort = line(5000, 7000, "mic early end");
    const auto sys = line(5000, 6000, "system", AudioChannel::system);
    const auto merged = TranscriptMerger::merge({{sys}, {mic, micShort, line(1, 2, ""), line(0, 1, " ")}});
    EXPECT_EQ(texts(merged), (std::vector<std::string>{" ", "mic early end", "mic late end", "system"}));
}

TEST(TranscriptMerger, OffsetsAndResumedParts) {
    const auto shifted = TranscriptMerger::offset({line(0, 10, " hi ")}, 0);
    EXPECT_EQ(shifted[0].text, "hi");
    EXPECT_EQ(TranscriptMerger::offset({line(100, 200, "a")}, -150)[0].startMilliseconds, -50);

    const std::vector<TranscriptSegment> existing = {line(5000, 6000, "later"), line(0, 1000, "earlier")};
    const auto combined = TranscriptMerger::appendingResumedPart({line(500, 600, "b"), line(100, 200, "a")}, existing, -300);
    EXPECT_EQ(texts(combined), (std::vector<std::string>{"later", "earlier", "a", "b"}));
    EXPECT_EQ(combined[2].startMilliseconds, 100);

    EXPECT_EQ(TranscriptMerger::endMilliseconds({line(0, 9000, "a"), line(0, 4000, "b"), line(0, 12000, "c")}), 12000);
    EXPECT_EQ(TranscriptMerger::endMilliseconds({}), 0);
}

TEST(TranscriptMerger, ResumedPartOffsets) {
    const auto start = Instant::fromSecondsSince1970(1'700'000'000);
    EXPECT_EQ(TranscriptMerger::resumedPartOffsetMilliseconds(600'000, start, start + 700, start + 760, std::nullopt), 760'000);
    EXPECT_EQ(TranscriptMerger::resumedPartOffsetMilliseconds(-5, start, std::nullopt, start + 10, 90'000), 90'000);
    EXPECT_EQ(TranscriptMerger::resumedPartOffsetMilliseconds(-5, start, std::nullopt, start + 10, std::nullopt), 0);
    EXPECT_EQ(TranscriptMerger::resumedPartOffsetMilliseconds(1000, start, start - 50, start - 60, 999'999), 1000);
    EXPECT_EQ(TranscriptMerger::resumedPartOffsetMilliseconds(0, start, start + 1.0005, start + 2.0, std::nullopt), 1001 + 999);
}

TEST(TranscriptionError, AllValuesAreEqualAndReadTheSame) {
    EXPECT_EQ(TranscriptionError(), TranscriptionError());
    EXPECT_STREQ(TranscriptionError().what(), "No speech was recognized in this recording. Check the recording and try again.");
}

} // namespace
} // namespace lumivane
