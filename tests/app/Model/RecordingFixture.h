#pragma once

#include "ModelFixture.h"

#include "app/Model/LumivaneAppModel.h"
#include "capture/MeetingCaptureSessionControlling.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace lumivane::testing {

// A capture session that does what the test says: starts at a given moment or fails, stops with channel
// files of a given length or fails, keeps its session after a failure or lets it go.
class ScriptedCapture final : public MeetingCaptureSessionControlling {
public:
    Instant start(const std::filesystem::path& microphone, const std::filesystem::path& system,
                  MeetingCaptureMode mode) override {
        std::lock_guard lock(mutex);
        calls.push_back("start " + microphone.filename().string() + " " + system.filename().string() + " " +
                        std::string(rawValue(mode)));
        if (startError) {
            active = holdsSessionAfterFailure;
            throw std::runtime_error(*startError);
        }
        active = true;
        files = {microphone, system};
        sessionStart = startAt;
        return startAt;
    }

    CaptureResult stop() override {
        std::lock_guard lock(mutex);
        calls.push_back("stop");
        if (stopError) {
            active = holdsSessionAfterFailure;
            throw std::runtime_error(*stopError);
        }
        active = false;
        std::error_code error;
        if (std::filesystem::is_directory(files.first.parent_path(), error)) {
            writeCaptureFile(files.first, seconds);
            writeCaptureFile(files.second, seconds);
        }
        const auto frames = static_cast<std::int64_t>(seconds * 16000);
        return CaptureResult(sessionStart, sessionStart + seconds, files.first, files.second, frames, frames);
    }

    bool hasActiveSession() const override {
        std::lock_guard lock(mutex);
        return active;
    }

    std::vector<std::string> takeCalls() {
        std::lock_guard lock(mutex);
        return std::exchange(calls, {});
    }

    mutable std::mutex mutex;
    Instant startAt = Instant::fromSecondsSince1970(1'767'225'700);
    Instant sessionStart;
    double seconds = 40;
    std::optional<std::string> startError;
    std::optional<std::string> stopError;
    bool holdsSessionAfterFailure = false;
    bool active = false;
    std::pair<std::filesystem::path, std::filesystem::path> files;
    std::vector<std::string> calls;
};

// A live transcriber that hands back the words it is given.
class ScriptedTranscriber final : public LiveMeetingTranscriber {
public:
    ScriptedTranscriber(MeetingMetadata meeting, MeetingArtifacts artifacts, std::string words)
        : LiveMeetingTranscriber(std::move(meeting), std::move(artifacts)), words(std::move(words)) {}
    std::optional<TranscriptDocument> finish(double) override {
        finished = true;
        if (words.empty())
            return std::nullopt;
        return TranscriptDocument(Uuid::random(),
                                  {TranscriptSegment::make(0, 4000, AudioChannel::microphone, std::nullopt, words)});
    }
    void abandon() override { abandoned = true; }
    std::string words;
    std::atomic<bool> finished = false;
    std::atomic<bool> abandoned = false;
};

struct RecordingLog : RecordingCompanions {
    std::vector<std::string> lines;
    std::string liveWords;
    std::vector<std::shared_ptr<ScriptedTranscriber>> transcribers;
    std::vector<std::shared_ptr<SilenceWatcher>> watchers;

    std::shared_ptr<LiveMeetingTranscriber> makeLiveTranscriber(const MeetingMetadata& meeting, const MeetingArtifacts& artifacts,
                                                                const std::optional<ChannelFiles>& part,
                                                                bool savesPartial) override {
        if (liveWords.empty())
            return nullptr;
        lines.push_back(std::string("live ") + (part ? part->mic.filename().string() : "main") +
                        (savesPartial ? " partial" : ""));
        transcribers.push_back(std::make_shared<ScriptedTranscriber>(meeting, artifacts, liveWords));
        return transcribers.back();
    }
    std::shared_ptr<SilenceWatcher> makeSilenceWatcher(SilenceWatchPlan plan) override {
        watchers.push_back(std::make_shared<SilenceWatcher>(std::move(plan)));
        return watchers.back();
    }
    void diagnostics(const std::string& line, const std::string& category) override {
        lines.push_back(category + ": " + line);
    }
    void postMeetingSavedAfterQuiet(const Uuid&, std::optional<std::int64_t> minutes) override {
        lines.push_back("saved after quiet " + (minutes ? std::to_string(*minutes) : std::string("-")));
    }
};

class RecordingTest : public ModelTest {
protected:
    std::shared_ptr<ScriptedCapture> capture = std::make_shared<ScriptedCapture>();
    std::shared_ptr<RecordingLog> companions = std::make_shared<RecordingLog>();

    std::shared_ptr<LumivaneAppModel> makeRecordingModel() {
        auto s = services();
        s.captureController = capture;
        auto model = makeModel({}, std::move(s));
        model->recordingCompanions = companions;
        model->capturePermissionPreparation = [](MeetingCaptureMode) {
            return true;
        };
        model->transcriptionIsConfigured = [] {
            return true;
        };
        // Without a meeting processor, a meeting handed to processing waits in the queue.
        model->transcriptionPreferences->isConfigured = true;
        return model;
    }

    // The meetings handed to processing, in queue order.
    static std::vector<Uuid> queuedForProcessing(const LumivaneAppModel& model) {
        std::vector<Uuid> ids;
        for (const auto& entry : model.processingQueue.entries)
            ids.push_back(entry.id);
        return ids;
    }

    // Runs one operation of the model to its end on the manual main executor.
    void await(Task<> task) {
        bool done = false;
        [](Task<> inner, bool* finished) -> Task<> {
            co_await std::move(inner);
            *finished = true;
        }(std::move(task), &done)
                                                 .detach();
        ASSERT_TRUE(main.runUntil([&] { return done; }, std::chrono::seconds(20)));
    }

    RecordingStartRequest request(MeetingCaptureMode mode = MeetingCaptureMode::conversation,
                                  std::string title = "Planning") {
        RecordingStartRequest request;
        request.title = std::move(title);
        request.templateID = "general";
        request.captureMode = mode;
        return request;
    }

    MeetingMetadata onDisk(const LumivaneAppModel& model, const Uuid& id) {
        for (const auto& item : model.meetings()) {
            if (item.id() == id)
                return library().loadMetadata(item.artifacts);
        }
        throw std::runtime_error("no such meeting");
    }

    MeetingArtifacts folderOf(const LumivaneAppModel& model, const Uuid& id) {
        for (const auto& item : model.meetings()) {
            if (item.id() == id)
                return item.artifacts;
        }
        throw std::runtime_error("no such meeting");
    }
};

} // namespace lumivane::testing
