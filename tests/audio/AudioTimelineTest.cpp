#include "audio/AudioTimeline.h"
#include "audio/CaptureError.h"

#include <gtest/gtest.h>

#include <limits>

namespace lumivane {
namespace {

struct PlanCase {
    std::int64_t current;
    std::int64_t incoming;
    double start;
    AudioWritePlan expected;
};

TEST(AudioTimelineTest, PlacesBuffersOnTheSharedTimeline) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const PlanCase cases[] = {
        {32000, 1600, 2.5, {8000, 0, 1600}},
        {32000, 1600, 1.95, {0, 800, 800}},
        {32000, 1600, 1.25, {0, 1600, 0}},
        {0, 1600, -0.1, {0, 0, 1600}},
        {32000, 1600, nan, {0, 0, 1600}},
        {32000, 1600, std::numeric_limits<double>::infinity(), {0, 0, 1600}},
        {0, 1600, 900.0, {14400000, 0, 1600}},
        {0, 1, 0.00003125, {1, 0, 1}},
        {100, 0, 0.5, {7900, 0, 0}},
        {32000, 1600, -3.0, {0, 1600, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AudioTimeline::plan(c.current, c.incoming, c.start, 16000, 900), c.expected)
            << "current " << c.current << " start " << c.start;
    }
}

TEST(AudioTimelineTest, RefusesAGapOneFrameLongerThanTheLimit) {
    EXPECT_NO_THROW(AudioTimeline::plan(0, 10, 1.0, 16000, 1.0));
    try {
        AudioTimeline::plan(0, 1600, 900.0001, 16000, 900);
        FAIL() << "expected a refusal";
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Case::timelineDiscontinuity);
        EXPECT_DOUBLE_EQ(error.seconds(), 900.000125);
        EXPECT_STREQ(error.what(), "Captured audio jumped 900.00 seconds on the shared timeline.");
    }
    EXPECT_THROW(AudioTimeline::plan(0, 10, 16001.0 / 16000, 16000, 1.0), CaptureError);
}

} // namespace
} // namespace lumivane
