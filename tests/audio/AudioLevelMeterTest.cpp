#include "audio/AudioLevelMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace lumivane {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(AudioLevelMathTest, ReadsDecibelsOfFullScale) {
    const std::vector<std::int16_t> fullScale(64, -32768);
    EXPECT_DOUBLE_EQ(AudioLevelMath::rmsDecibels(fullScale.data(), 64), 0);
    const std::vector<std::int16_t> zeros(64, 0);
    EXPECT_EQ(AudioLevelMath::rmsDecibels(zeros.data(), 64), -120);
    EXPECT_EQ(AudioLevelMath::rmsDecibels(static_cast<const std::int16_t*>(nullptr), 0), -120);
    EXPECT_EQ(AudioLevelMath::rmsDecibels(static_cast<const std::int16_t*>(nullptr), 5), -120);
    const std::vector<float> half{0.5f, -0.5f};
    EXPECT_NEAR(AudioLevelMath::rmsDecibels(half.data(), 2), 20 * std::log10(0.5), 1e-12);
    const std::vector<float> tiny{1e-10f};
    EXPECT_EQ(AudioLevelMath::rmsDecibels(tiny.data(), 1), -120);
}

TEST(AudioLevelMathTest, DisplayCurve) {
    const std::pair<double, double> cases[] = {{-60, 0}, {-90, 0}, {0, 1}, {6, 1}, {nan, 0}, {inf, 1}, {-inf, 0},
                                               {-30, std::pow(0.5, 1.5)}};
    for (const auto& [decibels, level] : cases) EXPECT_DOUBLE_EQ(AudioLevelMath::normalizedLevel(decibels), level) << decibels;
    EXPECT_NEAR(AudioLevelMath::normalizedLevel(-30), 0.354, 0.001);
}

TEST(AudioLevelSmootherTest, AttacksAndReleasesOverElapsedTime) {
    AudioLevelSmoother smoother(0.03, 0.3);
    EXPECT_DOUBLE_EQ(smoother.update(1, 0), 0);
    EXPECT_NEAR(smoother.update(1, 0.03), 1 - std::exp(-1.0), 1e-12);
    EXPECT_NEAR(smoother.released(0.3), smoother.value() * std::exp(-1.0), 1e-12);
    EXPECT_EQ(smoother.released(inf), 0);
    EXPECT_EQ(smoother.released(-5), smoother.value());
    EXPECT_EQ(smoother.update(0, 100), 0); // falls below 0.001: exactly 0

    AudioLevelSmoother instant(0, -1);
    EXPECT_EQ(instant.attackTime(), 0);
    EXPECT_EQ(instant.releaseTime(), 0);
    EXPECT_EQ(instant.update(0.7, 0), 0.7);
    EXPECT_EQ(instant.update(0.0005, 0), 0);
    EXPECT_EQ(instant.update(nan, 1), 0);
    EXPECT_EQ(instant.update(2, 1), 1);
    EXPECT_EQ(AudioLevelSmoother(nan, 1).attackTime(), 0);
}

TEST(AudioLevelThrottleTest, LetsThroughAtMostTheRate) {
    AudioLevelThrottle throttle(15);
    EXPECT_DOUBLE_EQ(throttle.minimumInterval(), 1.0 / 15);
    EXPECT_TRUE(throttle.shouldPublish(10));
    EXPECT_FALSE(throttle.shouldPublish(10.01));
    EXPECT_EQ(throttle.lastPublishedAt(), 10);
    EXPECT_TRUE(throttle.shouldPublish(10.07));
    EXPECT_DOUBLE_EQ(AudioLevelThrottle(0).minimumInterval(), 1000);
}

class AudioLevelMeterTest : public ::testing::Test {
protected:
    double now = 100;
    std::vector<double> published;
    std::unique_ptr<AudioLevelMeter> meter = std::make_unique<AudioLevelMeter>(
        [this](double level) { published.push_back(level); }, 15, AudioLevelSmoother(0, 0.3), [this] { return now; });
};

TEST_F(AudioLevelMeterTest, ThrottlesAndIgnoresSmallChanges) {
    meter->ingest(-30, 0.01, AudioLevelChannel::microphone);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_NEAR(published[0], std::pow(0.5, 1.5), 1e-12);
    now += 0.01;
    meter->ingest(0, 0.01, AudioLevelChannel::microphone); // throttled though louder
    EXPECT_EQ(published.size(), 1u);
    now += 0.1;
    meter->ingest(0, 0.01, AudioLevelChannel::microphone);
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published[1], 1);
    now += 0.1;
    meter->ingest(-0.01, 0.01, AudioLevelChannel::microphone); // passes the throttle, too small a change
    EXPECT_EQ(published.size(), 2u);
    now += 0.01;
    meter->ingest(-60, 0.01, AudioLevelChannel::microphone); // the throttle still counted the last reading
    EXPECT_EQ(published.size(), 2u);
}

TEST_F(AudioLevelMeterTest, AQuietChannelFadesWhileTheOtherCarriesOn) {
    meter->ingest(0, 0.1, AudioLevelChannel::microphone);  // level 1 at t=100, audio to t=100.1
    now += 0.4;                                            // 0.3 s after the microphone's audio ended
    meter->ingest(-60, 0.1, AudioLevelChannel::system);
    ASSERT_EQ(published.size(), 2u);
    EXPECT_NEAR(published[1], std::exp(-1.0), 1e-12);
    now += 5;
    meter->ingest(-60, 0.1, AudioLevelChannel::system);
    ASSERT_EQ(published.size(), 3u);
    EXPECT_EQ(published[2], 0); // a fall to 0 is always published
    now += 1;
    meter->ingest(-60, 0.1, AudioLevelChannel::system);
    EXPECT_EQ(published.size(), 3u); // … but only once
}

TEST_F(AudioLevelMeterTest, MeasuresBuffersByTheirSampleLayout) {
    std::vector<std::pair<AudioLevelChannel, double>> readings;
    meter->observeReadings([&](AudioLevelChannel channel, double decibels, double duration) {
        readings.emplace_back(channel, decibels);
        EXPECT_DOUBLE_EQ(duration, 0.25);
    });
    // Interleaved stereo 16-bit: every sample counts.
    auto stereo = *PCMBuffer::make(*AudioFormat::make(8000, 2, AudioSampleType::int16, true), 2000);
    stereo.setFrameLength(2000);
    for (int i = 0; i < 4000; ++i) stereo.int16Data()[i] = (i % 2 == 0) ? -32768 : 0;
    meter->ingest(stereo, AudioLevelChannel::system);
    // Planar float stereo: only the first channel.
    auto planar = *PCMBuffer::make(*AudioFormat::make(8000, 2, AudioSampleType::float32, false), 2000);
    planar.setFrameLength(2000);
    for (int i = 0; i < 2000; ++i) reinterpret_cast<float*>(planar.plane(0))[i] = 1.0f;
    meter->ingest(planar, AudioLevelChannel::microphone);
    // 32-bit integers are not measured.
    auto wide = *PCMBuffer::make(*AudioFormat::make(8000, 1, AudioSampleType::int32, true), 2000);
    wide.setFrameLength(2000);
    meter->ingest(wide, AudioLevelChannel::microphone);
    ASSERT_EQ(readings.size(), 2u);
    EXPECT_EQ(readings[0].first, AudioLevelChannel::system);
    EXPECT_NEAR(readings[0].second, 10 * std::log10(0.5), 1e-12);
    EXPECT_EQ(readings[1].first, AudioLevelChannel::microphone);
    EXPECT_DOUBLE_EQ(readings[1].second, 0);
}

TEST_F(AudioLevelMeterTest, ResetForgetsLevelsButKeepsTheObserver) {
    int observed = 0;
    meter->observeReadings([&](AudioLevelChannel, double, double) { ++observed; });
    meter->ingest(-30, 0.01, AudioLevelChannel::microphone);
    meter->reset();
    meter->ingest(-30, 0.01, AudioLevelChannel::microphone); // same level, same instant: published again
    EXPECT_EQ(published.size(), 2u);
    EXPECT_EQ(observed, 2);
    meter->observeReadings(nullptr);
    now += 1;
    meter->ingest(-30, 0.01, AudioLevelChannel::microphone);
    EXPECT_EQ(observed, 2);
    EXPECT_EQ(audioLevelChannelFromRaw(1), AudioLevelChannel::system);
    EXPECT_FALSE(audioLevelChannelFromRaw(2));
}

TEST_F(AudioLevelMeterTest, CallbacksMayCallBackIntoTheMeter) {
    AudioLevelMeter* self = nullptr;
    AudioLevelMeter reentrant([&](double) { self->reset(); }, 15, AudioLevelSmoother(0.03, 0.3), [this] { return now; });
    self = &reentrant;
    reentrant.observeReadings([&](AudioLevelChannel, double, double) { self->observeReadings(nullptr); });
    reentrant.ingest(-10, 0.01, AudioLevelChannel::system); // would deadlock if called under the lock
    SUCCEED();
}

} // namespace
} // namespace lumivane
