#include "capture/MacOSCallAudioCapture.h"

#include "audio/CaptureError.h"
#include "platform/audio/SystemAudioSystem.h"
#include "support/PulseServer.h"
#include "support/TestEnvironment.h"
#include "WaveReading.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

namespace lumivane {
namespace {

using namespace std::chrono_literals;

struct Interruptions {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<CaptureInterruption> seen;
    CallCaptureBackend::InterruptionHandler handler() {
        return [this](CaptureInterruption interruption) {
            std::lock_guard lock(mutex);
            seen.push_back(interruption);
            changed.notify_all();
        };
    }
    bool waitForOne(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return !seen.empty(); });
    }
};

class CallAudioCaptureRealTest : public ::testing::Test {
protected:
    void SetUp() override {
        meeting = environment.libraryRoot() / "20260101-000000-meeting";
        std::filesystem::create_directories(meeting);
    }
    // Waits (bounded) until the microphone's first chunk holds audio.
    bool waitForMicrophoneAudio() {
        const auto chunk = meeting / ".mic.chunks" / "000000.wav";
        for (int i = 0; i < 500; ++i) {
            std::error_code error;
            if (std::filesystem::file_size(chunk, error) > 44 + 3200 && !error) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    std::vector<std::string> logLines() {
        std::lock_guard lock(logMutex);
        return log;
    }
    MacOSCallAudioCapture::Log logger() {
        return [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
        };
    }

    testing::TestEnvironment environment;
    testing::PulseServer server;
    std::shared_ptr<SystemAudioSystem> audio = std::make_shared<SystemAudioSystem>();
    std::filesystem::path meeting;
    std::mutex logMutex;
    std::vector<std::string> log;
};

TEST_F(CallAudioCaptureRealTest, RecordsTheMicrophoneAndTheCallIntoTwoAlignedChannelFiles) {
    // One sound played into both sides at once: the two channels must hear it at the same place.
    server.loadModule("module-combine-sink", "sink_name=both slaves=call,micsink");
    const auto speech = environment.root() / "speech.wav";
    testing::writeSpokenWave(speech, "Hello from both sides of the call.", 48000, 2);

    MacOSCallAudioCapture capture(audio, logger());
    Interruptions interruptions;
    const auto micURL = meeting / "mic.wav";
    const auto systemURL = meeting / "system.wav";
    const auto startedAt = capture.start(micURL, systemURL, std::nullopt, nullptr, interruptions.handler());
    EXPECT_TRUE(capture.isRecording());
    EXPECT_EQ(capture.systemPath(), CallAudioPath::processTap);
    std::this_thread::sleep_for(300ms);
    auto player = server.startPlaying(speech, "both");
    ASSERT_TRUE(player.wait(20s).has_value());
    std::this_thread::sleep_for(300ms);
    const auto result = capture.stop();

    EXPECT_FALSE(capture.isRecording());
    EXPECT_EQ(result.startedAt, startedAt);
    EXPECT_EQ(result.microphoneFrames, result.systemFrames);
    EXPECT_FALSE(std::filesystem::exists(meeting / ".mic.chunks"));
    EXPECT_FALSE(std::filesystem::exists(meeting / ".system.chunks"));
    const auto mic = testing::readCanonicalWave(micURL);
    const auto call = testing::readCanonicalWave(systemURL);
    ASSERT_EQ(std::int64_t(mic.size()), result.microphoneFrames);
    ASSERT_EQ(mic.size(), call.size());
    const auto micOnset = testing::onset(mic, 0.02);
    const auto callOnset = testing::onset(call, 0.02);
    ASSERT_GE(micOnset, 0) << "the microphone channel holds no speech";
    ASSERT_GE(callOnset, 0) << "the call channel holds no speech";
    EXPECT_LE(std::abs(micOnset - callOnset), 1600) << "channels drift apart by more than 100 ms";
    std::lock_guard lock(interruptions.mutex);
    EXPECT_TRUE(interruptions.seen.empty());
}

TEST_F(CallAudioCaptureRealTest, AnUnpluggedMicrophoneIsReportedOnceAndTheFilesStillFinish) {
    const int headset = server.loadModule("module-null-sink", "sink_name=headsetsink");
    const int headsetMic =
        server.loadModule("module-remap-source", "master=headsetsink.monitor source_name=headsetmic");
    // A remapped monitor only delivers while something plays into it; a real microphone always does.
    const auto hum = environment.root() / "hum.wav";
    testing::writeToneWave(hum, 200, 30, 48000, 1, 0.1);
    auto feed = server.startPlaying(hum, "headsetsink");
    MacOSCallAudioCapture capture(audio, logger());
    Interruptions interruptions;
    capture.start(meeting / "mic.wav", meeting / "system.wav", std::string("headsetmic"), nullptr,
                  interruptions.handler());
    ASSERT_TRUE(waitForMicrophoneAudio()) << "the microphone never delivered";
    server.unloadModule(headsetMic);
    server.unloadModule(headset);
    ASSERT_TRUE(interruptions.waitForOne(10s));
    std::this_thread::sleep_for(300ms);
    {
        std::lock_guard lock(interruptions.mutex);
        EXPECT_EQ(interruptions.seen, std::vector<CaptureInterruption>{CaptureInterruption::streamFailed});
    }
    try {
        capture.finalizeAfterExternalStop();
        FAIL() << "the stored error must surface";
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Case::microphoneCaptureInterrupted);
    }
    EXPECT_FALSE(capture.isRecording());
    // Both channels were finished before the error surfaced, at one length.
    const auto mic = testing::readCanonicalWave(meeting / "mic.wav");
    const auto call = testing::readCanonicalWave(meeting / "system.wav");
    EXPECT_EQ(mic.size(), call.size());
    EXPECT_GT(mic.size(), 0u);
}

TEST_F(CallAudioCaptureRealTest, AMissingMicrophoneFailsTheStartAndLeavesNoChunkFolders) {
    server.runTool({"pactl", "unload-module", "module-remap-source"});
    MacOSCallAudioCapture capture(audio, logger());
    Interruptions interruptions;
    try {
        capture.start(meeting / "mic.wav", meeting / "system.wav", std::nullopt, nullptr, interruptions.handler());
        FAIL();
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Case::noMicrophoneAvailable);
    }
    EXPECT_FALSE(capture.isRecording());
    EXPECT_TRUE(std::filesystem::is_empty(meeting));
}

} // namespace
} // namespace lumivane
