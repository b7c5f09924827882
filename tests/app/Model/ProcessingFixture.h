#pragma once

#include "WiringFixture.h"

#include "core/concurrency/Cancellation.h"
#include "platform/activity/RecordingProcessActivity.h"
#include "platform/trash/FakeTrash.h"
#include "processor/LocalMeetingProcessor.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace lumivane::testing {

// Speech for every channel file the processor transcribes, with a hook that runs first on the
// processor's thread (to block, fail or cancel while a run is under way). Records which meeting
// folders it was asked for, and the most runs it ever saw at once.
class ScriptedSpeech final : public Transcriber {
public:
    std::function<void(const std::filesystem::path& audio)> hook;

    std::vector<TranscriptSegment> transcribe(const std::filesystem::path& audio, AudioChannel channel,
                                              const RunContext& context) override {
        {
            std::lock_guard guard(lock_);
            if (++running_ > mostAtOnce_)
                mostAtOnce_ = running_;
            folders_.push_back(audio.parent_path().filename().string());
        }
        struct Leave {
            ScriptedSpeech* speech;
            ~Leave() {
                std::lock_guard guard(speech->lock_);
                --speech->running_;
            }
        } leave{this};
        if (hook)
            hook(audio);
        context.throwIfCancelled();
        const std::string text = channel == AudioChannel::microphone ? "We ship the report on Friday and review it."
                                                                     : "Sounds good, I will send the draft today.";
        return {TranscriptSegment::make(channel == AudioChannel::microphone ? 0 : 2000,
                                        channel == AudioChannel::microphone ? 1800 : 3800, channel, std::nullopt, text)};
    }

    std::vector<std::string> folders() {
        std::lock_guard guard(lock_);
        return folders_;
    }
    int mostAtOnce() {
        std::lock_guard guard(lock_);
        return mostAtOnce_;
    }

private:
    std::mutex lock_;
    int running_ = 0;
    int mostAtOnce_ = 0;
    std::vector<std::string> folders_;
};

// A one-shot gate a processor thread waits at (never longer than the time-out) until the test opens it.
class Gate {
public:
    void open() {
        {
            std::lock_guard guard(lock_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // Waits for the gate; true when it opened in time.
    bool pass() {
        std::unique_lock guard(lock_);
        ++waiting_;
        changed_.notify_all();
        return changed_.wait_for(guard, std::chrono::seconds(20), [&] { return open_; });
    }
    int waiting() {
        std::lock_guard guard(lock_);
        return waiting_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = false;
    int waiting_ = 0;
};

// The model with the real meeting processor over the test library, its speech scripted and its
// on-device note writer scripted (or absent: `noteScript` unset makes the writer unavailable).
class ProcessingTest : public WiringTest {
protected:
    using NoteScript = std::function<std::optional<OnDeviceNoteResult>(const NoteProgress&, const RunContext&)>;

    std::shared_ptr<ScriptedSpeech> speech = std::make_shared<ScriptedSpeech>();
    std::shared_ptr<MeetingDatabase> processorIndex;
    std::shared_ptr<LocalMeetingProcessor> processor;
    std::shared_ptr<NoteProgressTracker> tracker;
    std::shared_ptr<LumivaneAppModel> model;
    std::shared_ptr<NoteScript> noteScript = std::make_shared<NoteScript>();
    bool writerAvailable = true;

    void SetUp() override {
        processorIndex = std::make_shared<MeetingDatabase>(environment.root() / "processor-index.sqlite3");
        LocalMeetingProcessor::Dependencies made;
        made.database = processorIndex;
        made.fullPassTranscriber = speech;
        made.activity = std::make_shared<RecordingProcessActivity>();
        made.trash = std::make_shared<FakeTrash>(environment.root() / "trash");
        made.networkRecorder = NetworkRecorder::make();
        auto script = noteScript;
        made.noteGenerator = [script](const MeetingMetadata&, const TranscriptDocument&, const std::vector<RawNote>&,
                                      const std::optional<std::string>&, const std::optional<std::string>&,
                                      const NoteProgress& progress, const RunContext& context)
            -> std::optional<OnDeviceNoteResult> {
            if (!*script)
                return std::nullopt;
            return (*script)(progress, context);
        };
        made.templatedNoteGenerator = [generator = made.noteGenerator](const MeetingTemplate&) { return generator; };
        processor = std::make_shared<LocalMeetingProcessor>(made);
        tracker = std::make_shared<NoteProgressTracker>(WritingEstimateStore(defaults), [this] { return clock.now(); },
                                                         [](const std::string&) {});
        model = makeWired(false, [this](AppModelServices& s) {
            s.meetingProcessor = processor;
            s.noteProgress = tracker;
        });
        model->transcriptionPreferences->isConfigured = true;
        model->roughRetryConditions.appIsActive = [] { return true; };
        model->roughRetryConditions.writerIsAvailable = [this] { return writerAvailable; };
        takeCalls();
        diagnostics->taken();
    }

    void TearDown() override {
        // Every run ends before the model goes: nothing is left on a processor thread.
        if (model && model->processingTask) {
            auto task = model->processingTask;
            task->cancel();
            runUntil([&] { return task->ended.isSet(); });
        }
    }

    // A stopped meeting with both channel files, as a capture leaves it.
    MeetingListItem stopped(const std::string& title, double minutesAgo = 10) {
        auto item = saveMeeting(title, clock.now() - minutesAgo * 60, MeetingStatus::captured);
        writeCaptureFile(item.artifacts.microphoneAudio(), 1);
        writeCaptureFile(item.artifacts.systemAudio(), 1);
        // Short test recordings are not held for the keep decision.
        model->shortRecordingExemptIDs.insert(item.id());
        return item;
    }

    // A finished meeting with its transcript and a note written by the extractive fallback.
    MeetingListItem roughlyWritten(const std::string& title, double hoursAgo = 1) {
        auto item = saveMeeting(title, clock.now() - hoursAgo * 3600, MeetingStatus::ready);
        item.metadata.noteWriter = NoteWriterKind::extractive;
        library().save(item.metadata, item.artifacts);
        library().save(TranscriptDocument(item.id(), {TranscriptSegment::make(0, 1800, AudioChannel::microphone,
                                                                              std::nullopt, "We ship on Friday.")}),
                       item.artifacts);
        writeFile(item.artifacts.smartSummary(), "## Summary\n\nRough.\n");
        return item;
    }

    const MeetingListItem& listed(const Uuid& id) {
        for (const auto& item : model->meetings())
            if (item.id() == id)
                return item;
        throw std::runtime_error("not listed");
    }

    // Runs the main executor until no run holds the processing slot.
    void settle() {
        runUntil([&] { return !model->processingMeetingID() && !model->processingTask; });
        main.runPending();
    }

    std::vector<std::string> lines() { return diagnostics->taken(); }
    static std::string idOf(const MeetingListItem& item) { return item.id().uuidString(); }
};

} // namespace lumivane::testing
