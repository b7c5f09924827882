#include "capture/MacOSCallAudioCapture.h"

#include "audio/CaptureError.h"
#include "capture/ProcessTapError.h"
#include "platform/audio/AudioSystem.h"
#include "support/TestEnvironment.h"
#include "FakeCallAudioSource.h"
#include "WaveReading.h"

#include <gtest/gtest.h>

#include <thread>

namespace lumivane {
namespace {

using testing::FakeSourceControl;

class CallAudioCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        meeting = environment.libraryRoot() / "meeting";
        std::filesystem::create_directories(meeting);
    }
    std::unique_ptr<MacOSCallAudioCapture> makeCapture() {
        MacOSCallAudioCapture::Factories factories;
        factories.makeMicrophone = [this](const std::optional<std::string>&) {
            return std::make_unique<testing::FakeCallAudioSource>(microphone, "microphone");
        };
        factories.makeTap = [this] { return std::make_unique<testing::FakeCallAudioSource>(tap, "tap"); };
        factories.makeFallback = [this] {
            return std::make_unique<testing::FakeCallAudioSource>(fallback, "screenCaptureKit");
        };
        factories.requestMicrophoneAccess = [this] { return accessGranted; };
        return std::make_unique<MacOSCallAudioCapture>(factories, [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
        });
    }
    Instant start(MacOSCallAudioCapture& capture) {
        return capture.start(meeting / "mic.wav", meeting / "system.wav", std::nullopt, nullptr,
                             [this](CaptureInterruption interruption) {
                                 std::lock_guard lock(logMutex);
                                 interruptions.push_back(interruption);
                             });
    }
    bool logged(const std::string& line) {
        std::lock_guard lock(logMutex);
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    testing::TestEnvironment environment;
    std::filesystem::path meeting;
    std::shared_ptr<FakeSourceControl> microphone = std::make_shared<FakeSourceControl>();
    std::shared_ptr<FakeSourceControl> tap = std::make_shared<FakeSourceControl>();
    std::shared_ptr<FakeSourceControl> fallback = std::make_shared<FakeSourceControl>();
    bool accessGranted = true;
    std::mutex logMutex;
    std::vector<std::string> log;
    std::vector<CaptureInterruption> interruptions;
};

TEST_F(CallAudioCaptureTest, ATapThatCannotStartFailsWithItsCodeAndLeavesNothingOnDisk) {
    tap->startError = std::make_exception_ptr(ProcessTapError::tapCreationFailed(-50));
    auto capture = makeCapture();
    try {
        start(*capture);
        FAIL();
    } catch (const CallAudioCaptureError& error) {
        EXPECT_EQ(error.code(), "tapCreate:-50");
    }
    EXPECT_FALSE(capture->isRecording());
    EXPECT_TRUE(std::filesystem::is_empty(meeting));
    EXPECT_EQ(microphone->starts, 0);
}

TEST_F(CallAudioCaptureTest, RefusedMicrophoneAccessCreatesNothing) {
    accessGranted = false;
    auto capture = makeCapture();
    try {
        start(*capture);
        FAIL();
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Case::microphonePermissionDenied);
    }
    EXPECT_TRUE(std::filesystem::is_empty(meeting));
}

TEST_F(CallAudioCaptureTest, AMicrophoneThatCannotStartStopsTheTapAndPassesItsErrorOn) {
    microphone->startError = std::make_exception_ptr(CaptureError::simple(CaptureError::Case::noMicrophoneAvailable));
    auto capture = makeCapture();
    EXPECT_THROW(start(*capture), CaptureError);
    EXPECT_EQ(tap->stops, 1);
    EXPECT_TRUE(std::filesystem::is_empty(meeting));
}

TEST_F(CallAudioCaptureTest, ATapEndingMidCallMovesTheCallAudioToTheFallbackWithoutAnInterruption) {
    auto capture = makeCapture();
    start(*capture);
    const double t0 = hostTimeSeconds();
    microphone->push(16000, t0 + 0.01);
    tap->push(8000, t0 + 0.01);
    tap->end(std::make_exception_ptr(ProcessTapError::noAudioDelivered()));
    for (int i = 0; i < 500 && capture->systemPath() != CallAudioPath::screenCaptureKit; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(capture->systemPath(), CallAudioPath::screenCaptureKit);
    EXPECT_TRUE(logged("call audio tap stopped mid-recording: reason=silentTap; switching the call audio to ScreenCaptureKit"));
    fallback->push(4000, t0 + 0.75);
    // A second request while already on the fallback changes nothing.
    capture->switchCallAudioToFallback("notAllowed");
    EXPECT_EQ(fallback->starts, 1);
    const auto result = capture->stop();
    EXPECT_EQ(result.microphoneFrames, result.systemFrames);
    const auto call = testing::readCanonicalWave(meeting / "system.wav");
    // The gap between the tap's last buffer and the fallback's first is silence.
    // Positions are relative to where the tap's first buffer landed (start-up time shifts them all alike).
    const auto tapStart = testing::onset(call, 0.02);
    ASSERT_GE(tapStart, 0);
    const auto at = [&](std::int64_t offset) { return std::size_t(tapStart + offset); };
    EXPECT_GT(testing::rms(call, at(0), at(8000)), 0.02);
    // Scheduling can move the fallback's first buffer by a few samples; a few samples in a 3,600-sample
    // window stay far below the level of real audio.
    EXPECT_LT(testing::rms(call, at(8200), at(11800)), 0.005);
    EXPECT_GT(testing::rms(call, at(12200), at(15800)), 0.02);
    std::lock_guard lock(logMutex);
    EXPECT_TRUE(interruptions.empty());
}

TEST_F(CallAudioCaptureTest, AFailedFallbackLetsTheCallChannelFollowTheMicrophoneWithSilence) {
    fallback->startError = std::make_exception_ptr(AudioSystemError(AudioSystemError::Code::noSuchDevice, 5, "gone"));
    auto capture = makeCapture();
    start(*capture);
    capture->switchCallAudioToFallback("notAllowed");
    EXPECT_TRUE(logged("call audio tap stopped mid-recording: reason=notAllowed; switching the call audio to ScreenCaptureKit"));
    EXPECT_TRUE(logged("call audio fallback could not start: reason=pulse:5; the microphone keeps recording, the call "
                       "audio track is silent from here"));
    const double t0 = hostTimeSeconds();
    microphone->push(24000, t0 + 0.01);
    const auto result = capture->stop();
    EXPECT_EQ(result.systemFrames, result.microphoneFrames);
    EXPECT_GE(result.microphoneFrames, 24000);
}

TEST_F(CallAudioCaptureTest, OnlyTheFirstErrorIsKeptAndOneInterruptionDelivered) {
    auto capture = makeCapture();
    start(*capture);
    microphone->end(std::make_exception_ptr(CaptureError::simple(CaptureError::Case::microphoneCaptureInterrupted)));
    microphone->end(std::make_exception_ptr(CaptureError::simple(CaptureError::Case::noMicrophoneAvailable)));
    {
        std::lock_guard lock(logMutex);
        EXPECT_EQ(interruptions, std::vector<CaptureInterruption>{CaptureInterruption::streamFailed});
    }
    try {
        capture->finalizeAfterExternalStop();
        FAIL();
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Case::microphoneCaptureInterrupted);
    }
    EXPECT_FALSE(capture->isRecording());
}

TEST_F(CallAudioCaptureTest, FinalizingWithoutAReportedEndIsRefusedAndTheRecordingGoesOn) {
    auto capture = makeCapture();
    start(*capture);
    try {
        capture->finalizeAfterExternalStop();
        FAIL();
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Case::externalStopNotConfirmed);
    }
    EXPECT_TRUE(capture->isRecording());
    EXPECT_THROW(start(*capture), CaptureError); // already recording
    microphone->push(1600, hostTimeSeconds());
    capture->stop();
    try {
        capture->stop();
        FAIL();
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Case::notRecording);
    }
}

TEST_F(CallAudioCaptureTest, BuffersDeliveredBeforeTheTimelineStartsAreDropped) {
    microphone->framesAtStart = 8000;
    tap->framesAtStart = 8000;
    auto capture = makeCapture();
    start(*capture);
    microphone->push(1600, hostTimeSeconds());
    capture->stop();
    // Only the later buffer is audio; everything before it on the timeline is the gap's silence.
    const auto mic = testing::readCanonicalWave(meeting / "mic.wav");
    ASSERT_GE(mic.size(), 1600u);
    EXPECT_EQ(testing::rms(mic, 0, mic.size() - 1600), 0.0);
    EXPECT_GT(testing::rms(mic, mic.size() - 1600, mic.size()), 0.02);
    EXPECT_EQ(testing::rms(testing::readCanonicalWave(meeting / "system.wav"), 0, mic.size()), 0.0);
}

} // namespace
} // namespace lumivane
