#include "app/Model/LumivaneAppModel.h"
#include "audio/AudioFileInspector.h"
#include "capture/NativeCaptureSessionController.h"
#include "core/concurrency/ManualMainExecutor.h"
#include "platform/audio/SystemAudioSystem.h"
#include "platform/defaults/InMemoryUserDefaults.h"
#include "support/PulseServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>

namespace lumivane::testing {
namespace {

using namespace std::chrono_literals;

// Start and stop through the model, with the capture on a private sound server whose microphone hears a
// tone: the meeting folder ends up with both channel files and the meeting goes to processing.
TEST(RecordingOnTheSoundServerTest, AModelRecordingLeavesBothChannelFilesAndReachesProcessing) {
    TestEnvironment environment;
    PulseServer server;
    ManualMainExecutor main;
    InMemoryUserDefaults defaults;
    AppModelServices services;
    services.main = &main;
    services.defaults = &defaults;
    services.isTestProcess = true;
    auto audio = std::make_shared<SystemAudioSystem>();
    auto permission = CallAudioPermission::makeSystem(
        {[&defaults](const std::string& key) { return defaults.string(key); },
         [&defaults](const std::string& key, const std::string& value) { defaults.setString(key, value); }},
        audio);
    services.captureController = std::make_shared<NativeCaptureSessionController>(audio, permission);
    auto model = LumivaneAppModel::make({}, services);
    model->microphoneAuthorized = [audio] {
        return NativeCaptureSessionController::microphoneIsAvailable(*audio);
    };
    model->canRecordCalls = [permission] {
        return permission->canRecordCalls();
    };
    model->transcriptionIsConfigured = [] {
        return true;
    };
    // Without a meeting processor, the stopped meeting waits in the processing queue.
    model->transcriptionPreferences->isConfigured = true;

    const auto tone = environment.root() / "tone.wav";
    writeToneWave(tone, 440, 8, 48000, 1, 0.3);
    auto player = server.startPlaying(tone, PulseServer::microphoneSink);

    RecordingStartRequest request;
    request.title = "Sound check";
    request.templateID = "general";
    request.captureMode = MeetingCaptureMode::inPerson;
    bool started = false;
    [](Task<> start, bool* done) -> Task<> {
        co_await start;
        *done = true;
    }(model->beginRecording(request), &started)
                                               .detach();
    ASSERT_TRUE(main.runUntil([&] { return started; }, 30s));
    ASSERT_EQ(model->phase(), RecordingPhase::recording()) << model->phase().message();
    const Uuid id = *model->activeMeetingID();
    const auto folder = model->activeArtifacts->directory();

    // Some of the tone reaches the first chunk before the stop.
    bool heard = false;
    for (int i = 0; i < 500 && !heard; ++i) {
        std::error_code error;
        heard = std::filesystem::file_size(folder / ".mic.chunks" / "000000.wav", error) > 44 + 16000 && !error;
        main.runPending();
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(heard);

    bool stopped = false;
    [](Task<> stop, bool* done) -> Task<> {
        co_await stop;
        *done = true;
    }(model->stopRecording(), &stopped)
                                         .detach();
    ASSERT_TRUE(main.runUntil([&] { return stopped; }, 30s));
    ASSERT_EQ(model->phase(), RecordingPhase::idle()) << model->phase().message();

    const auto microphone = AudioFileInspector::inspect(folder / "mic.wav");
    const auto system = AudioFileInspector::inspect(folder / "system.wav");
    EXPECT_GT(microphone.duration, 0.5);
    EXPECT_NEAR(microphone.duration, system.duration, 0.01);
    const auto saved = ArtifactStore(folder.parent_path()).loadMetadata(ArtifactStore(folder.parent_path()).artifacts(folder));
    EXPECT_EQ(saved.status, MeetingStatus::captured);
    ASSERT_EQ(model->processingQueue.entries.size(), 1u);
    EXPECT_EQ(model->processingQueue.entries[0].id, id);
}

} // namespace
} // namespace lumivane::testing
