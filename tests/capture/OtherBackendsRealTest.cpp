#include "capture/MacOSMeetingCapture.h"
#include "capture/MacOSMicrophoneOnlyCapture.h"

#include "audio/CaptureError.h"
#include "platform/audio/SystemAudioSystem.h"
#include "support/PulseServer.h"
#include "support/TestEnvironment.h"
#include "WaveReading.h"

#include <gtest/gtest.h>

#include <thread>

namespace lumivane {
namespace {

using namespace std::chrono_literals;

class OtherBackendsRealTest : public ::testing::Test {
protected:
    void SetUp() override {
        meeting = environment.libraryRoot() / "meeting";
        std::filesystem::create_directories(meeting);
    }
    bool waitForChunkAudio(const std::string& folder) {
        const auto chunk = meeting / folder / "000000.wav";
        for (int i = 0; i < 500; ++i) {
            std::error_code error;
            if (std::filesystem::file_size(chunk, error) > 44 + 3200 && !error) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    testing::TestEnvironment environment;
    testing::PulseServer server;
    std::shared_ptr<SystemAudioSystem> audio = std::make_shared<SystemAudioSystem>();
    std::filesystem::path meeting;
};

TEST_F(OtherBackendsRealTest, MicrophoneOnlyWritesTheRoomAndASilentSystemChannelOfTheSameLength) {
    const auto speech = environment.root() / "speech.wav";
    testing::writeSpokenWave(speech, "Welcome to the room.", 48000, 1);
    MacOSMicrophoneOnlyCapture capture(audio);
    capture.start(meeting / "mic.wav", meeting / "system.wav", std::nullopt, nullptr, [](CaptureInterruption) {});
    auto player = server.startPlaying(speech, "micsink");
    ASSERT_TRUE(waitForChunkAudio(".mic.chunks"));
    ASSERT_TRUE(player.wait(20s).has_value());
    std::this_thread::sleep_for(300ms);
    const auto result = capture.stop();
    EXPECT_EQ(result.microphoneFrames, result.systemFrames);
    const auto mic = testing::readCanonicalWave(meeting / "mic.wav");
    const auto room = testing::readCanonicalWave(meeting / "system.wav");
    ASSERT_EQ(mic.size(), room.size());
    EXPECT_GE(testing::onset(mic, 0.02), 0);
    EXPECT_EQ(testing::rms(room, 0, room.size()), 0.0);
}

TEST_F(OtherBackendsRealTest, AMicrophoneOnlyRecordingWithoutAudioIsRefusedAndLeavesNothing) {
    // The remapped test microphone delivers nothing while nothing plays into it.
    MacOSMicrophoneOnlyCapture capture(audio);
    capture.start(meeting / "mic.wav", meeting / "system.wav", std::nullopt, nullptr, [](CaptureInterruption) {});
    try {
        capture.stop();
        FAIL();
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Case::microphoneCaptureProducedNoAudio);
    }
    EXPECT_FALSE(capture.isRecording());
    EXPECT_TRUE(std::filesystem::is_empty(meeting));
}

TEST_F(OtherBackendsRealTest, TheZeroBufferSelfTestPassesAndLeavesTheFolderEmpty) {
    EXPECT_TRUE(MicrophoneOnlyCaptureSelfTestSupport::rejectsZeroBufferCapture(meeting));
    EXPECT_TRUE(std::filesystem::is_empty(meeting));
}

TEST_F(OtherBackendsRealTest, TheWholeSystemPathRecordsTheMicrophoneAndTheDefaultOutput) {
    const auto speech = environment.root() / "speech.wav";
    testing::writeSpokenWave(speech, "The other side is talking now.", 48000, 2);
    MacOSMeetingCapture capture(audio);
    capture.start(meeting / "mic.wav", meeting / "system.wav", std::string(), nullptr, [](CaptureInterruption) {});
    EXPECT_TRUE(capture.isRecording());
    auto call = server.startPlaying(speech, "call");
    auto mic = server.startPlaying(speech, "micsink");
    ASSERT_TRUE(call.wait(20s).has_value());
    ASSERT_TRUE(mic.wait(20s).has_value());
    const auto result = capture.stop();
    EXPECT_GT(result.microphoneFrames, 16000);
    EXPECT_GT(result.systemFrames, 16000);
    EXPECT_GE(testing::onset(testing::readCanonicalWave(meeting / "system.wav"), 0.02), 0);
    EXPECT_GE(testing::onset(testing::readCanonicalWave(meeting / "mic.wav"), 0.02), 0);
    EXPECT_THROW(capture.finalizeAfterExternalStop(), CaptureError);
}

TEST(TimedRecordings, ADurationOfZeroOrLessIsRefusedWithoutTouchingAnything) {
    testing::TestEnvironment environment;
    MacOSMicrophoneOnlyCapture::Factories none;
    MacOSMicrophoneOnlyCapture capture(none);
    for (double duration : {0.0, -1.0}) {
        try {
            capture.record(duration, environment.root() / "mic.wav", environment.root() / "system.wav");
            FAIL();
        } catch (const CaptureError& error) {
            EXPECT_EQ(error.kind(), CaptureError::Case::invalidDuration);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(environment.root() / ".mic.chunks"));
}

} // namespace
} // namespace lumivane
