#include "capture/ProcessTapError.h"
#include "capture/TapAudioNormalizer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumivane {
namespace {

CapturedPcm stereo48k(std::int64_t frames, std::int16_t left, std::int16_t right) {
    CapturedPcm pcm;
    pcm.sampleRate = 48000;
    pcm.channels = 2;
    for (std::int64_t i = 0; i < frames; ++i) {
        pcm.samples.push_back(left);
        pcm.samples.push_back(right);
    }
    return pcm;
}

TEST(TapAudioNormalizer, ConsecutiveBuffersComeOutAs16kMonoOnOneTimeline) {
    TapAudioNormalizer normalizer(0.02);
    const double anchor = 1000.0;
    std::int64_t delivered = 0;
    double first = 0;
    for (int n = 0; n < 10; ++n) {
        const auto input = stereo48k(480, 1000, 3000); // 10 ms
        const double host = anchor + n * 0.010 + (n % 2 ? 0.004 : -0.003); // jitter within tolerance
        const auto output = normalizer.normalize(input, host);
        ASSERT_TRUE(output);
        EXPECT_EQ(output->sampleRate, 16000u);
        EXPECT_EQ(output->channels, 1u);
        EXPECT_EQ(output->samples.front(), 2000); // the mean of both channels
        if (n == 0) first = output->hostSeconds;
        if (n > 0) {
            EXPECT_NEAR(output->hostSeconds, first + double(delivered) / 16000, 1e-6)
                << "buffer " << n << " must follow the previous one exactly";
        }
        delivered += output->frames();
    }
    EXPECT_NEAR(double(delivered), 1600, 2); // 100 ms at 16 kHz, no frames lost at the seams
}

TEST(TapAudioNormalizer, AJumpBeyondTheToleranceReanchorsOnTheNewHostTime) {
    TapAudioNormalizer normalizer(0.02);
    ASSERT_TRUE(normalizer.normalize(stereo48k(480, 0, 0), 10.0));
    const auto jumped = normalizer.normalize(stereo48k(480, 0, 0), 10.5);
    ASSERT_TRUE(jumped);
    EXPECT_DOUBLE_EQ(jumped->hostSeconds, 10.5);
}

TEST(TapAudioNormalizer, ANewFormatStartsANewRunAndEmptyInputGivesNothing) {
    TapAudioNormalizer normalizer(0.02);
    EXPECT_FALSE(normalizer.normalize(stereo48k(0, 0, 0), 1.0));
    ASSERT_TRUE(normalizer.normalize(stereo48k(480, 0, 0), 1.0));
    CapturedPcm mono16k;
    mono16k.sampleRate = 16000;
    mono16k.channels = 1;
    mono16k.samples.assign(160, 7);
    const auto output = normalizer.normalize(mono16k, 1.013);
    ASSERT_TRUE(output);
    EXPECT_DOUBLE_EQ(output->hostSeconds, 1.013); // not 1.010: the new format re-anchors
    EXPECT_EQ(output->samples, mono16k.samples);  // already in the recording format: unchanged
}

TEST(TapAudioNormalizer, PresentationTimesAreWholeTicksOf1600000PerSecond) {
    TapAudioNormalizer normalizer(0.02);
    const auto output = normalizer.normalize(stereo48k(48, 1, 1), 2.00000031);
    ASSERT_TRUE(output);
    EXPECT_DOUBLE_EQ(output->hostSeconds * 1'600'000, std::round(output->hostSeconds * 1'600'000));
}

TEST(TapAudioNormalizer, AFormatWithoutRateOrChannelsIsRefused) {
    TapAudioNormalizer normalizer(0.02);
    CapturedPcm broken;
    broken.sampleRate = 0;
    broken.channels = 1;
    broken.samples.assign(10, 0);
    try {
        normalizer.normalize(broken, 0);
        FAIL();
    } catch (const ProcessTapError& error) {
        EXPECT_EQ(error.logCode(), "tapFormat:unsupported");
    }
}

TEST(ProcessTapError, LogCodesAndTexts) {
    struct Case {
        ProcessTapError error;
        const char* code;
        const char* text;
    };
    const Case cases[] = {
        {ProcessTapError::tapCreationFailed(-50), "tapCreate:-50",
         "The sound server could not create the call audio tap (error -50)."},
        {ProcessTapError::noDefaultOutputDevice(0), "noOutput:0",
         "The sound server reported no default output device (error 0)."},
        {ProcessTapError::rebuildFailed(-1), "rebuild:-1",
         "The sound server could not follow the new output device (error -1)."},
        {ProcessTapError::noAudioDelivered(), "silentTap", "The call audio tap stopped delivering audio."},
        {ProcessTapError::unsupportedTapFormat(), "tapFormat:unsupported",
         "The call audio tap delivered an audio format Lumivane cannot convert."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.logCode(), c.code);
        EXPECT_STREQ(c.error.what(), c.text);
    }
}

} // namespace
} // namespace lumivane
