#include "core/Library/MeetingArtifacts.h"
#include "core/Library/MeetingAudioParts.h"
#include "core/Library/MeetingLanguage.h"
#include "core/Library/MeetingRecency.h"
#include "core/Library/ShortRecording.h"

#include <gtest/gtest.h>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <memory>

namespace lumivane {
namespace {

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(MeetingLanguage, TellsScriptsAndCommonWords) {
    struct Case {
        std::string text;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        {"the and is", std::nullopt},
        {repeat("これは会議です。", 4), "Japanese"},
        {repeat("我们今天讨论预算问题", 3), "Chinese"},
        {repeat("안녕하세요 회의입니다 ", 4), "Korean"},
        // ten Cyrillic and ten Latin letters: exactly half
        {"приветмирп abcdefghij", "Russian"},
        {"приветмир abcdefghijk", std::nullopt},
        {"the the the the the und und und und zzzzzzzzzzzzzzz", std::nullopt},  // 5 vs 4
        {"the the the the the the und und und und zzzzzzzzzz", "English"},      // 6 vs 4
        {"the the the the zzzzzzzzzzzzzzzzzzzzzzzzzz", std::nullopt},           // 4 hits
        {"the the the the the und und und und und zzzzzzz", std::nullopt},      // tie
        {"C\u2019est vrai, c'est le plan et je pense que nous avons une idée pour vous", "French"},
    };
    for (const auto& c : cases) EXPECT_EQ(MeetingLanguage::nameOfText(c.text), c.expected) << c.text;
    EXPECT_EQ(MeetingLanguage::promptLanguage(std::string(" German\n"), {}), "German");
    EXPECT_EQ(MeetingLanguage::words("'quoted' it\u2019s a1b"), (std::vector<std::string>{"quoted", "it's", "a", "b"}));
}

TEST(MeetingRecency, BucketsFollowTheCalendarsDaysWeeksAndMonths) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar mondayFirst(icu::TimeZone::createTimeZone("UTC"), status);
    mondayFirst.setFirstDayOfWeek(UCAL_MONDAY);
    icu::GregorianCalendar sundayFirst(icu::TimeZone::createTimeZone("UTC"), status);
    sundayFirst.setFirstDayOfWeek(UCAL_SUNDAY);
    ASSERT_TRUE(U_SUCCESS(status));

    const auto wednesday = Instant::fromSecondsSince1970(1742342460); // 2025-03-19T00:01:00Z
    using K = MeetingRecency::Kind;
    EXPECT_EQ(MeetingRecency::of(wednesday + 3600, wednesday, mondayFirst).kind, K::today);
    EXPECT_EQ(MeetingRecency::of(wednesday + 86400 * 7, wednesday, mondayFirst).kind, K::today);
    EXPECT_EQ(MeetingRecency::of(wednesday - 120, wednesday, mondayFirst).kind, K::yesterday);
    const auto sunday = wednesday - 3 * 86400;
    EXPECT_EQ(MeetingRecency::of(sunday, wednesday, mondayFirst).kind, K::thisMonth);
    EXPECT_EQ(MeetingRecency::of(sunday, wednesday, sundayFirst).kind, K::thisWeek);
    EXPECT_EQ(MeetingRecency::of(Instant::fromSecondsSince1970(1740787200), wednesday, mondayFirst).kind, K::thisMonth); // Mar 1
    EXPECT_EQ(MeetingRecency::of(Instant::fromSecondsSince1970(1740700800), wednesday, mondayFirst), MeetingRecency::earlier(2025, 2));

    EXPECT_EQ(MeetingRecency::earlier(2025, 5).order(), 95699);
    EXPECT_EQ(MeetingRecency::earlier(2024, 12).order(), 95704);

    const std::vector<double> dates{1737000000 /* Jan 2025 */, 1742342500 /* today */, 1739500000 /* Feb */, 1739400000};
    const auto groups = MeetingRecency::group<double>(dates, wednesday, mondayFirst,
                                                      [](const double& d) { return Instant::fromSecondsSince1970(d); });
    ASSERT_EQ(groups.size(), 3U);
    EXPECT_EQ(groups[0].first.kind, K::today);
    EXPECT_EQ(groups[1].first, MeetingRecency::earlier(2025, 2));
    EXPECT_EQ(groups[1].second, (std::vector<double>{1739500000, 1739400000}));
    EXPECT_EQ(groups[2].first, MeetingRecency::earlier(2025, 1));
}

TEST(MeetingRecency, MonthTitlesNameTheYearOnlyOutsideTheCurrentYear) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    EXPECT_EQ(MeetingRecency::earlier(1999, 5).title(), "May 1999");
    EXPECT_EQ(MeetingRecency{}.title(), "Today");
}

TEST(MeetingAudioParts, NeverReusesANumberWithLeftoverFiles) {
    EXPECT_EQ(MeetingAudioParts::nextPartNumber({}, 0), 2);
    EXPECT_EQ(MeetingAudioParts::nextPartNumber({"mic-2.wav"}, 0), 3);
    EXPECT_EQ(MeetingAudioParts::nextPartNumber({"mic-2.wav", ".system-3.chunks"}, 0), 4);
    EXPECT_EQ(MeetingAudioParts::nextPartNumber({"mic-20.wav"}, 0), 2);
    EXPECT_EQ(MeetingAudioParts::nextPartNumber({"mic-2.wav.tmp"}, 0), 3);
    EXPECT_EQ(MeetingAudioParts::nextPartNumber({}, 5), 7);
    EXPECT_EQ(MeetingAudioParts::nextPartNumber({}, -4), 2);

    const MeetingArtifacts artifacts("/lib/m");
    EXPECT_EQ(artifacts.microphoneAudio(-3), "/lib/m/mic.wav");
    EXPECT_EQ(artifacts.microphoneAudio(3), "/lib/m/mic-3.wav");
    EXPECT_EQ(artifacts.systemAudio(12), "/lib/m/system-12.wav");
}

MeetingMetadata recording() {
    return MeetingMetadata(Uuid::random(), "Untitled", Instant::fromSecondsSince1970(1000), Instant::fromSecondsSince1970(1045),
                           MeetingStatus::processing, "general", MeetingCaptureMode::conversation);
}

TEST(MeetingResume, DurationsAndResumability) {
    auto meeting = recording();
    meeting.endedAt = Instant::fromSecondsSince1970(900);
    EXPECT_EQ(meeting.recordedDuration(), 0.0);
    meeting.endedAt.reset();
    EXPECT_FALSE(meeting.recordedDuration());
    meeting.totalDurationSeconds = 77;
    EXPECT_EQ(meeting.recordedDuration(), 77.0);
    meeting.totalDurationSeconds.reset();
    EXPECT_EQ(meeting.recordedSecondsBeforeResume(0.0, 12500), 12.5);
    EXPECT_EQ(meeting.recordedSecondsBeforeResume(std::nullopt, -500), 0.0);
    EXPECT_EQ(meeting.recordedSecondsBeforeResume(31.0, 0), 31.0);

    EXPECT_FALSE(meeting.isResumable());
    meeting.status = MeetingStatus::ready;
    EXPECT_TRUE(meeting.isResumable());
    meeting.importedFrom = "Audio file";
    EXPECT_FALSE(meeting.isResumable());
}

std::vector<TranscriptSegment> lines(std::initializer_list<const char*> texts) {
    std::vector<TranscriptSegment> out;
    for (const auto* text : texts) out.push_back(TranscriptSegment::make(0, 1, AudioChannel::microphone, std::nullopt, text));
    return out;
}

TEST(ShortRecording, HoldsOnlyShortRecordingsThatTheRuleCovers) {
    using V = ShortRecordingGate::Verdict;
    const auto eight = lines({"one two three four,", "five six seven eight."});
    const auto meeting = recording();
    EXPECT_EQ(ShortRecording::wordCount(eight), 8);
    EXPECT_EQ(ShortRecording::wordCount(lines({"[music]", "[music]"})), 0);
    EXPECT_EQ(ShortRecordingGate::verdict(meeting, eight, std::nullopt, false), V::writeNote());
    EXPECT_EQ(ShortRecordingGate::verdict(meeting, eight, 30.0, false), V::writeNote());
    EXPECT_EQ(ShortRecordingGate::verdict(meeting, eight, 29.999, false), V::hold(8));
    EXPECT_EQ(ShortRecordingGate::verdict(meeting, lines({"one two three"}), std::nullopt, false), V::hold(3));
    EXPECT_EQ(ShortRecordingGate::verdict(meeting, {}, 45.0, false), V::hold(0));
    EXPECT_EQ(ShortRecordingGate::verdict(meeting, {}, 2.0, true), V::notAsked());
    auto resumed = meeting;
    resumed.resumedAt = std::vector<Instant>{meeting.startedAt};
    EXPECT_EQ(ShortRecordingGate::verdict(resumed, {}, 2.0, false), V::notAsked());

    EXPECT_FALSE(ShortRecordingGate::isVeryShortAtStop(std::nullopt, std::nullopt));
    EXPECT_TRUE(ShortRecordingGate::isVeryShortAtStop(12.0, std::nullopt));

    auto latest = meeting;
    latest.title = "Budget";
    latest.titleIsUserOwned = true;
    latest.folderID = Uuid::random();
    const auto held = ShortRecordingGate::held(meeting, latest);
    EXPECT_EQ(held.title, "Budget");
    EXPECT_EQ(held.folderID, latest.folderID);
    EXPECT_TRUE(ShortRecording::isWaitingForKeep(held));
    EXPECT_FALSE(ShortRecordingGate::keeping(held, Uuid::random()));
    const auto kept = ShortRecordingGate::keeping(held, held.id);
    ASSERT_TRUE(kept);
    auto expected = held;
    expected.awaitingKeep = false;
    EXPECT_EQ(*kept, expected);
    EXPECT_FALSE(ShortRecordingGate::keeping(*kept, held.id));
    EXPECT_EQ(ShortRecordingCopy::keep(), "Keep");
}

} // namespace
} // namespace lumivane
