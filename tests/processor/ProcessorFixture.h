#pragma once

#include "core/Library/ArtifactStore.h"
#include "core/NetworkLog/NetworkRecorder.h"
#include "core/concurrency/SystemClock.h"
#include "platform/activity/RecordingProcessActivity.h"
#include "platform/trash/FakeTrash.h"
#include "processor/LocalMeetingProcessor.h"
#include "storage/MeetingDatabase.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace lumivane::testing {

// A transcriber that gives fixed lines per channel and can run a hook first (to change the folder or
// fail while a run is under way).
class ScriptedTranscriber final : public Transcriber {
public:
    std::vector<TranscriptSegment> microphone;
    std::vector<TranscriptSegment> system;
    std::function<void(AudioChannel)> hook;
    std::function<void(const std::filesystem::path&, AudioChannel)> reads;
    std::atomic<int> calls{0};

    std::vector<TranscriptSegment> transcribe(const std::filesystem::path& audio, AudioChannel channel,
                                              const RunContext& context) override {
        ++calls;
        if (reads) reads(audio, channel);
        if (hook) hook(channel);
        context.throwIfCancelled();
        return channel == AudioChannel::microphone ? microphone : system;
    }
};

inline TranscriptSegment line(std::int64_t start, AudioChannel channel, const std::string& text) {
    return TranscriptSegment::make(start, start + 1500, channel, std::nullopt, text);
}

// A library with an index, a recorded activity, a trash in the test folder and a processor over them.
class ProcessorFixture : public ::testing::Test {
protected:
    TestEnvironment environment;
    ArtifactStore store{environment.libraryRoot() / "meetings"};
    std::shared_ptr<MeetingDatabase> database =
        std::make_shared<MeetingDatabase>(environment.libraryRoot() / "lumivane.sqlite3");
    std::shared_ptr<RecordingProcessActivity> activity = std::make_shared<RecordingProcessActivity>();
    std::shared_ptr<FakeTrash> trash = std::make_shared<FakeTrash>(environment.root() / "trash");
    std::shared_ptr<NetworkRecorder> recorder = NetworkRecorder::make();
    std::mutex logLock;
    std::vector<std::string> logLines;

    LocalMeetingProcessor::Dependencies dependencies() {
        LocalMeetingProcessor::Dependencies made;
        made.database = database;
        made.activity = activity;
        made.trash = trash;
        made.networkRecorder = recorder;
        made.diagnosticsLog = [this](const std::string& text, const std::string& category) {
            std::lock_guard guard(logLock);
            logLines.push_back(category + ": " + text);
        };
        return made;
    }

    static MeetingMetadata captured(const std::string& title = "Meeting · 3") {
        MeetingMetadata meeting(Uuid::random(), title, Instant::fromSecondsSince1970(1765000000),
                                Instant::fromSecondsSince1970(1765000090), MeetingStatus::captured, "general",
                                MeetingCaptureMode::conversation);
        return meeting;
    }

    // A meeting folder whose channel files hold `bytes` (the scripted transcriber never reads them).
    MeetingArtifacts folderWithAudio(const MeetingMetadata& meeting) {
        const auto artifacts = store.createMeeting(meeting);
        writeFile(artifacts.microphoneAudio(), "RIFF");
        writeFile(artifacts.systemAudio(), "RIFF");
        return artifacts;
    }

    static LocalTranscriptionPreferencesSnapshot preferences() {
        LocalTranscriptionPreferencesSnapshot snapshot;
        snapshot.language = "en-US";
        return snapshot;
    }

    static RunContext context() { return RunContext(SystemClock::shared()); }
};

} // namespace lumivane::testing
