#include "processor/NoteProgress/NoteProgressTracker.h"

#include "platform/defaults/InMemoryUserDefaults.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

class NoteProgressTrackerTest : public ::testing::Test {
protected:
    InMemoryUserDefaults defaults;
    Instant now = Instant::fromSecondsSince1970(1765000000);
    std::vector<std::string> lines;
    int announcements = 0;
    NoteProgressTracker tracker{WritingEstimateStore(defaults), [this] { return now; },
                                [this](const std::string& line) { lines.push_back(line); }};
    Uuid meeting = Uuid::random();

    void SetUp() override { tracker.addObserver([this] { ++announcements; }); }
    void advance(double seconds) { now = now + seconds; }
};

TEST_F(NoteProgressTrackerTest, OnDeviceTimeLeftComesFromTheModelCalls) {
    WritingEstimateStore store(defaults);
    for (int i = 0; i < 3; ++i) store.recordModelCall(20);
    tracker.beginProcessing(meeting, true, 60, NoteWritingRoute::onDevice());
    tracker.enter(NoteProgressStage::writing, meeting, 1500);
    advance(7);
    tracker.steps(2, 5, meeting);
    EXPECT_DOUBLE_EQ(*tracker.session(meeting)->estimate, 3 * 20 + 20 + 5 + 7);
    advance(5);
    EXPECT_EQ(tracker.snapshot(meeting, false)->secondsLeft, 80);

    tracker.steps(5, 5, meeting);
    advance(17);
    EXPECT_EQ(tracker.snapshot(meeting, false)->secondsLeft, 8);
    advance(3);
    const auto done = tracker.snapshot(meeting, false);
    EXPECT_EQ(done->secondsLeft, std::nullopt);
    EXPECT_TRUE(done->almostDone);
}

TEST_F(NoteProgressTrackerTest, AProviderEstimateComesFromTheWordsAlone) {
    const auto route = NoteWritingRoute::provider("Cloud AI", "model-1");
    WritingEstimateStore(defaults).record(100, 1000, route); // 100 s per thousand words
    tracker.beginRewrite(meeting, 1000, route);
    EXPECT_DOUBLE_EQ(*tracker.session(meeting)->estimate, 100);
    advance(50);
    EXPECT_EQ(tracker.snapshot(meeting, false)->secondsLeft, 50);
    advance(50);
    EXPECT_TRUE(tracker.snapshot(meeting, false)->almostDone);
    // A rewrite shows the start of its only stage under reduce motion.
    EXPECT_EQ(tracker.snapshot(meeting, true)->fraction, 0);

    const auto other = Uuid::random();
    tracker.beginRewrite(other, 0, route);
    const auto none = tracker.snapshot(other, false);
    EXPECT_EQ(none->secondsLeft, std::nullopt);
    EXPECT_FALSE(none->almostDone);
}

TEST_F(NoteProgressTrackerTest, EstimatesAreBoundedFromFourSecondsToTwentyMinutes) {
    const auto route = NoteWritingRoute::provider("p", "m");
    WritingEstimateStore store(defaults);
    store.record(1, 1000, route);
    tracker.beginRewrite(meeting, 1000, route);
    EXPECT_DOUBLE_EQ(*tracker.session(meeting)->estimate, 4);
    defaults.remove(std::string(WritingEstimateStore::writingRatePrefix) + route.storageKey());
    store.record(600, 1000, route);
    tracker.beginRewrite(meeting, 3000, route);
    EXPECT_DOUBLE_EQ(*tracker.session(meeting)->estimate, 1200);
}

TEST_F(NoteProgressTrackerTest, AStopIsTakenOverByProcessingWithinFortyFiveSeconds) {
    tracker.stopPressed(meeting);
    advance(10);
    tracker.beginProcessing(meeting, true, 30, NoteWritingRoute::onDevice());
    const auto* session = tracker.session(meeting);
    EXPECT_EQ(session->stage, NoteProgressStage::finishingAudio);
    EXPECT_EQ(session->plan, NoteProgressPlan::make(true, true, true));
    EXPECT_LE(tracker.snapshot(meeting, false)->fraction, 1.0 / 7);

    const auto other = Uuid::random();
    tracker.stopPressed(other);
    advance(45);
    EXPECT_TRUE(tracker.snapshot(other, false).has_value());
    advance(0.001);
    EXPECT_FALSE(tracker.snapshot(other, false).has_value());
}

TEST_F(NoteProgressTrackerTest, StagesOnlyMoveForwardAndTheBarNeverDrops) {
    tracker.beginProcessing(meeting, false, 240, NoteWritingRoute::onDevice());
    advance(5);
    tracker.enter(NoteProgressStage::speakers, meeting, std::nullopt);
    const int before = announcements;
    tracker.enter(NoteProgressStage::transcript, meeting, std::nullopt);
    EXPECT_EQ(announcements, before);
    EXPECT_EQ(tracker.session(meeting)->stage, NoteProgressStage::speakers);
    double last = 0;
    for (int i = 0; i < 20; ++i) {
        const auto fraction = tracker.snapshot(meeting, false)->fraction;
        EXPECT_GE(fraction, last);
        last = fraction;
        advance(0.1);
    }
}

TEST_F(NoteProgressTrackerTest, WritingRatesAndModelCallsAreKeptWithinTheirLimits) {
    WritingEstimateStore store(defaults);
    const auto route = NoteWritingRoute::onDevice();
    EXPECT_FALSE(store.record(0.5, 1000, route));
    EXPECT_FALSE(store.record(10, 29, route));
    EXPECT_TRUE(store.record(60, 1500, route));
    EXPECT_EQ(store.samples(route), std::vector<double>{40});
    for (int i = 0; i < 10; ++i) store.record(10, 1000, route);
    EXPECT_EQ(store.samples(route), std::vector<double>(10, 10));

    store.recordModelCall(1000);
    store.recordModelCall(0.2);
    store.recordModelCall(0);
    EXPECT_EQ(defaults.value(WritingEstimateStore::modelCallKey), nlohmann::json::array({720.0, 1.0}));
    defaults.setValue(WritingEstimateStore::modelCallKey, "broken");
    EXPECT_EQ(store.secondsPerModelCall(), std::nullopt);
}

TEST_F(NoteProgressTrackerTest, TheTimingLineOfARewrite) {
    const auto route = NoteWritingRoute::provider("My Cloud, Inc.", "gpt/4:o");
    tracker.beginRewrite(meeting, 1534, route);
    advance(2.5);
    tracker.finish(meeting, NoteProgressOutcome::written);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "timing id=" + meeting.uuidString() +
                            " kind=run route=My_Cloud__Inc.|gpt/4:o words=1534 steps=n/a audioMs=n/a speakersMs=n/a "
                            "transcriptToFirstTokenMs=n/a firstTokenToDoneMs=n/a writeMs=2500");
    EXPECT_EQ(WritingEstimateStore(defaults).samples(route).size(), 1u);
}

TEST_F(NoteProgressTrackerTest, AFailedRunKeepsItsBarAndAnUnknownMeetingAnnouncesNothing) {
    tracker.beginProcessing(meeting, false, std::nullopt, NoteWritingRoute::onDevice());
    advance(30);
    const auto shown = tracker.snapshot(meeting, false)->fraction;
    tracker.finish(meeting, NoteProgressOutcome::failed);
    EXPECT_DOUBLE_EQ(*tracker.failedFraction(meeting), shown);
    const int before = announcements;
    tracker.finish(Uuid::random(), NoteProgressOutcome::written);
    EXPECT_EQ(announcements, before);
    EXPECT_FALSE(tracker.isPinnedForRendering(meeting));
}

} // namespace
} // namespace lumivane
