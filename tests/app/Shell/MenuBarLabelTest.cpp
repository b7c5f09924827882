#include "app/LumivaneApp/MenuBarLabel.h"

#include <cmath>
#include <gtest/gtest.h>

#include <cmath>

namespace lumivane {
namespace {

const Instant start = Instant::fromSecondsSince1970(1'767'225'600);

TEST(MenuBarLabel, GlyphFollowsPhaseAndNoteWork) {
    const Uuid meeting = Uuid::random();
    struct Case {
        RecordingPhase phase;
        std::optional<Uuid> processing;
        std::optional<NoteProgressStage> stage;
        MenuBarGlyphState glyph;
    };
    const std::vector<Case> cases{
        {RecordingPhase::idle(), std::nullopt, std::nullopt, MenuBarGlyphState::idle},
        {RecordingPhase::preparing(), std::nullopt, std::nullopt, MenuBarGlyphState::recording},
        {RecordingPhase::recording(), meeting, NoteProgressStage::writing, MenuBarGlyphState::recording},
        {RecordingPhase::paused(), std::nullopt, std::nullopt, MenuBarGlyphState::paused},
        {RecordingPhase::stopping(), meeting, NoteProgressStage::transcript,
         MenuBarGlyphState::processingTranscript},
        {RecordingPhase::stopping(), std::nullopt, std::nullopt, MenuBarGlyphState::processing},
        {RecordingPhase::idle(), meeting, std::nullopt, MenuBarGlyphState::processing},
        {RecordingPhase::idle(), meeting, NoteProgressStage::finishingAudio, MenuBarGlyphState::processing},
        {RecordingPhase::failed("x"), meeting, NoteProgressStage::speakers,
         MenuBarGlyphState::processingSpeakers},
        {RecordingPhase::stopFailed("x"), meeting, NoteProgressStage::writing,
         MenuBarGlyphState::processingWriting},
        {RecordingPhase::stopFailed("x"), std::nullopt, NoteProgressStage::writing, MenuBarGlyphState::idle},
    };
    for (const auto& c : cases) {
        MenuBarLabelInputs inputs;
        inputs.phase = c.phase;
        inputs.processingMeetingID = c.processing;
        inputs.processingStage = c.stage;
        EXPECT_EQ(menuBarLabel(inputs).glyph, c.glyph) << static_cast<int>(c.phase.kind());
    }
}

TEST(MenuBarLabel, IdleWithTheSettingOffIsTheGlyphAlone) {
    MenuBarLabelInputs inputs;
    inputs.nextMeetingText = "in 5m";
    const auto view = menuBarLabel(inputs);
    EXPECT_EQ(view, (MenuBarLabelView{MenuBarGlyphState::idle, std::nullopt, "Lumivane"}));
}

TEST(MenuBarLabel, RunningTimeNeedsTheSettingAndAClock) {
    MenuBarLabelInputs inputs;
    inputs.phase = RecordingPhase::recording();
    inputs.recordingStartedAt = start;
    inputs.currentMinute = start + 30;
    EXPECT_EQ(menuBarLabel(inputs).text, std::nullopt);

    inputs.showNextMeetingInMenuBar = true;
    auto view = menuBarLabel(inputs);
    EXPECT_EQ(view.text, "<1m");
    EXPECT_EQ(view.accessibilityLabel, "Lumivane is transcribing. less than a minute");

    inputs.phase = RecordingPhase::paused();
    inputs.pausedAt = start + 12 * 60;
    inputs.currentMinute = start + 40 * 60;
    view = menuBarLabel(inputs);
    EXPECT_EQ(view.text, "12m");
    EXPECT_EQ(view.accessibilityLabel, "Lumivane transcribing paused. 12 minutes");

    // Clock skew never gives a negative time.
    inputs.phase = RecordingPhase::recording();
    inputs.pausedAt.reset();
    inputs.currentMinute = start - 100;
    EXPECT_EQ(menuBarLabel(inputs).text, "<1m");
}

TEST(MenuBarLabel, NoTextWhileAStartOrStopIsUnderWay) {
    MenuBarLabelInputs inputs;
    inputs.showNextMeetingInMenuBar = true;
    inputs.nextMeetingText = "Standup in 5m";
    for (auto phase :
         {RecordingPhase::preparing(), RecordingPhase::stopping(), RecordingPhase::stopFailed("x")}) {
        inputs.phase = phase;
        EXPECT_EQ(menuBarLabel(inputs).text, std::nullopt);
    }
    inputs.phase = RecordingPhase::failed("x");
    const auto view = menuBarLabel(inputs);
    EXPECT_EQ(view.text, "Standup in 5m");
    EXPECT_EQ(view.accessibilityLabel, "Lumivane. Standup in 5m");
}

TEST(MenuBarLabel, NarrowRunningTime) {
    const std::vector<std::pair<double, std::string>> cases{
        {0, "<1m"},      {-5, "<1m"},
        {59.9, "<1m"},   {59.995, "1m"},
        {60, "1m"},      {12 * 60, "12m"},
        {3599, "59m"},   {3600, "1h"},
        {3900, "1h 05"}, {2 * 3600 + 59 * 60, "2h 59"},
        {1e12, "999h"},  {std::nan(""), "<1m"},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(narrowRunningTime(seconds), expected) << seconds;
}

TEST(MenuBarLabel, TheNextMarkIsTheNextWholeRecordingMinute) {
    EXPECT_NEAR(secondsToNextRecordingMark(start, start + 30), 30.05, 1e-9);
    EXPECT_NEAR(secondsToNextRecordingMark(start, start + 60), 60.05, 1e-9);
    EXPECT_NEAR(secondsToNextRecordingMark(start, start + 125.5), 54.55, 1e-9);
    EXPECT_NEAR(secondsToNextRecordingMark(start, start - 10), 60.05, 1e-9);
}

TEST(MenuBarLabel, SpokenLabels) {
    EXPECT_EQ(accessibilityLabel(MenuBarGlyphState::processingWriting), "Lumivane is writing your note");
    EXPECT_EQ(accessibilityLabel(MenuBarGlyphState::processingSpeakers), "Lumivane is naming the speakers");
    EXPECT_EQ(spokenRunningTime(3900), "1 hour 5 minutes");
    EXPECT_EQ(spokenRunningTime(7200), "2 hours");
    EXPECT_EQ(spokenRunningTime(60), "1 minute");
}

} // namespace
} // namespace lumivane
