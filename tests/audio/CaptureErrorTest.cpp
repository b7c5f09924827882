#include "audio/CaptureError.h"
#include "audio/CaptureResult.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace lumivane {
namespace {

TEST(CaptureErrorTest, MessagesInsertValuesAsSpecified) {
    using C = CaptureError;
    const std::pair<CaptureError, std::string> cases[] = {
        {C::timelineDiscontinuity(1234.5678), "Captured audio jumped 1234.57 seconds on the shared timeline."},
        {C::invalidChunkDuration(0), "Audio chunk duration must be positive; received 0.0."},
        {C::invalidDuration(-2.5), "Capture duration must be positive; received -2.5."},
        {C::cannotCopyAudio(-12731), "Core Media could not copy captured audio samples (OSStatus -12731)."},
        {C::inconsistentRecoveryChunkLength("/m/.mic.chunks/000001.wav", 160000, 100000),
         "Recovery chunk 000001.wav has 100000 audio bytes; expected 160000 for every nonterminal checkpoint. "
         "Refusing to collapse the audio timeline."},
        {C::cannotCreateConverter("48000 Hz, 2 ch"),
         "Could not convert the captured audio format to 16 kHz mono PCM. Source format: 48000 Hz, 2 ch"},
        {C::assembledAudioVerificationFailed("/m/mic.wav", 10, 9),
         "Assembled audio verification failed for /m/mic.wav: expected 10 frames, found 9."},
        {C::recoveryPublishRollbackFailed("/m/mic.wav", "/m/mic.recovered-X.wav", "/m/mic.corrupt-Y.wav", "e1", "e2"),
         "Publishing recovered audio at /m/mic.wav failed (e1), and restoring the original also failed (e2). The "
         "original remains at /m/mic.corrupt-Y.wav; the verified replacement remains at /m/mic.recovered-X.wav."},
        {C::captureChannelsMisaligned(5, 6),
         "Capture channels are not aligned: microphone has 5 frames and system has 6 frames."},
        {C::stopAfterFailure("a", "b"), "Capture failed (a), and finalizing recoverable audio also failed (b)."},
        {C::simple(C::Case::microphonePermissionDenied),
         "Microphone access is required. Enable it for Lumivane, or for Terminal when using the CLI, in Settings → "
         "Privacy & Security → Microphone."},
    };
    for (const auto& [error, message] : cases) EXPECT_EQ(error.errorDescription(), message);
}

TEST(CaptureErrorTest, ShortestDecimalTextRoundTrips) {
    EXPECT_EQ(shortestDecimalText(0.0), "0.0");
    EXPECT_EQ(shortestDecimalText(5.0), "5.0");
    EXPECT_EQ(shortestDecimalText(44100.0), "44100.0");
    EXPECT_EQ(shortestDecimalText(0.1), "0.1");
    EXPECT_EQ(shortestDecimalText(900.000125), "900.000125");
}

TEST(CaptureResultTest, DurationsUseTheFileRate) {
    const CaptureResult result(Instant::fromSecondsSince1970(0), Instant::fromSecondsSince1970(10), "/m/mic.wav",
                               "/m/system.wav", 80000, 1);
    EXPECT_DOUBLE_EQ(result.microphoneDuration(), 5.0);
    EXPECT_DOUBLE_EQ(result.systemDuration(), 0.0000625);
    std::unordered_set<CaptureInterruption> seen{CaptureInterruption::userStopped, CaptureInterruption::userStopped};
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_NE(CaptureInterruption::userStopped, CaptureInterruption::streamFailed);
}

} // namespace
} // namespace lumivane
