#include "processor/NoteProgress/NoteProgressStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumivane {
namespace {

using Stage = NoteProgressStage;

TEST(NoteProgressPlan, StartsAndWidthsOfThePlans) {
    struct Row {
        NoteProgressPlan plan;
        Stage stage;
        double start;
        double width;
    };
    const auto transcriptAtHand = NoteProgressPlan::make(true, true, false);
    const auto afterStopWithTranscript = NoteProgressPlan::make(true, true, true);
    const std::vector<Row> rows{
        {NoteProgressPlan::full(), Stage::finishingAudio, 0, 0.1},
        {NoteProgressPlan::full(), Stage::transcript, 0.1, 0.3},
        {NoteProgressPlan::full(), Stage::speakers, 0.4, 0.1},
        {NoteProgressPlan::full(), Stage::writing, 0.5, 0.5},
        {NoteProgressPlan::writingOnly(), Stage::writing, 0, 1},
        {NoteProgressPlan::writingOnly(), Stage::transcript, 0, 0},
        {transcriptAtHand, Stage::speakers, 0, 1.0 / 6},
        {transcriptAtHand, Stage::writing, 1.0 / 6, 5.0 / 6},
        {afterStopWithTranscript, Stage::transcript, 1.0 / 7, 0},
        {NoteProgressPlan{}, Stage::writing, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(rawValue(row.stage));
        EXPECT_NEAR(row.plan.start(row.stage), row.start, 1e-12);
        EXPECT_NEAR(row.plan.width(row.stage), row.width, 1e-12);
    }
    EXPECT_EQ(NoteProgressPlan::make(true, false, false), NoteProgressPlan::writingOnly());
    EXPECT_EQ(noteProgressStageFromRaw(4), std::nullopt);
}

TEST(NoteProgressTiming, WritingShareTable) {
    using Steps = std::optional<std::pair<int, int>>;
    struct Row {
        double elapsed;
        std::optional<double> estimate;
        Steps steps;
        double share;
    };
    const std::vector<Row> rows{
        {40, std::nullopt, std::nullopt, 0.95 * (1 - std::exp(-3.0))},
        {10, 10, std::nullopt, 0.95},
        {5, 10, std::nullopt, 0.7125},
        {-3, 10, std::nullopt, 0},
        {100, 0, std::nullopt, 0},
        {0, std::nullopt, Steps{{1, 4}}, 0},
        {0, std::nullopt, Steps{{5, 4}}, 0.95},
        {0, std::nullopt, Steps{{0, 4}}, 0},
        {0, std::nullopt, Steps{{3, 4}}, 2 * 0.95 / 4},
        {1000, std::nullopt, Steps{{1, 4}}, 0.95 / 4}, // time never runs past the step in work
        {40, std::nullopt, Steps{{2, 0}}, 0.95 * (1 - std::exp(-3.0))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.elapsed);
        EXPECT_NEAR(NoteProgressTiming::writing(row.elapsed, row.estimate, row.steps), row.share, 1e-9);
    }
    EXPECT_NEAR(NoteProgressTiming::writing(40, std::nullopt, std::nullopt), 0.9027, 1e-4);
}

TEST(NoteProgressSnapshot, FallbackFromAPlaceholderState) {
    using State = SavedNotePlaceholderState;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        State state;
        std::optional<double> fraction;
    };
    const std::vector<Row> rows{
        {State{State::Transcribing{0.5, 30}}, 0.25},
        {State{State::Transcribing{std::nullopt, std::nullopt}}, 0.1},
        {State{State::Transcribing{-2, std::nullopt}}, 0.1},
        {State{State::Transcribing{nan, std::nullopt}}, 0.1},
        {State{State::Transcribing{7, std::nullopt}}, 0.4},
        {State{State::Writing{3, 4}}, 0.7375},
        {State{State::Writing{2, std::nullopt}}, 0.5},
        {State{State::Other{}}, std::nullopt},
    };
    for (std::size_t index = 0; index < rows.size(); ++index) {
        SCOPED_TRACE(index);
        const auto snapshot = fallbackSnapshot(rows[index].state);
        ASSERT_EQ(snapshot.has_value(), rows[index].fraction.has_value());
        if (!snapshot) continue;
        EXPECT_NEAR(snapshot->fraction, *rows[index].fraction, 1e-9);
        EXPECT_FALSE(snapshot->secondsLeft.has_value());
        EXPECT_FALSE(snapshot->almostDone);
    }
}

TEST(NoteProgressCopy, RemainingTimeWording) {
    const std::vector<std::pair<long long, std::optional<std::string>>> rows{
        {0, std::nullopt},          {-4, std::nullopt},
        {7, "a few seconds"},       {8, "about 10 seconds"},
        {12, "about 10 seconds"},   {13, "about 15 seconds"},
        {52, "about 50 seconds"},   {53, "about a minute"},
        {89, "about a minute"},     {90, "about 2 minutes"},
        {149, "about 2 minutes"},   {150, "about 3 minutes"},
    };
    for (const auto& [seconds, text] : rows) EXPECT_EQ(NoteProgressCopy::amount(seconds), text) << seconds;
}

} // namespace
} // namespace lumivane
