#include "WiringFixture.h"

#include "app/RoughNoteRetry.h"

namespace lumivane::testing {
namespace {

using Calls = std::vector<std::string>;

// A model whose local processing is scripted: which meetings have audio to process, and a log of
// what the drain and the retry handed on.
class ProcessingQueueTest : public WiringTest {
protected:
    std::shared_ptr<LumivaneAppModel> model;
    std::set<Uuid> processable;
    std::set<Uuid> rewritable;
    bool pausedRewriteReady = false;

    struct Reader : LiveMeetingTranscriber {
        Reader(MeetingMetadata meeting, std::shared_ptr<NeighbourLog> log)
            : LiveMeetingTranscriber(std::move(meeting), MeetingArtifacts("unused")), log(std::move(log)) {}
        void abandon() override { log->calls.push_back("abandon " + meeting.title); }
        std::shared_ptr<NeighbourLog> log;
    };

    void SetUp() override {
        model = makeWired(false);
        model->transcriptionPreferences->isConfigured = true;
        model->localProcessingReady = true;
        auto& processing = model->localProcessing;
        processing.canProcess = [this](const MeetingListItem& item) { return processable.count(item.id()) > 0; };
        processing.beginLocalProcessing = [this](const MeetingListItem& item, bool automatic,
                                                 std::shared_ptr<LiveMeetingTranscriber> reader) {
            log->calls.push_back("process " + item.metadata.title + (automatic ? " auto" : "") +
                                 (reader ? " with reader" : ""));
            model->processingMeetingID.set(item.id());
        };
        processing.resumePausedRewriteIfReady = [this] {
            log->calls.push_back("resumePausedRewrite");
            return pausedRewriteReady;
        };
        processing.retryAfterLaunchQueueIfDrained = [this] { log->calls.push_back("retryAfterLaunch"); };
        processing.canRewriteNote = [this](const MeetingListItem& item) { return rewritable.count(item.id()) > 0; };
        processing.startRewrite = [this](const MeetingListItem& item, bool silent, std::int64_t attempt) {
            log->calls.push_back("rewrite " + item.metadata.title + (silent ? " silent" : "") + " attempt=" +
                                 std::to_string(attempt));
        };
        model->roughRetryConditions.appIsActive = [] { return true; };
        model->roughRetryConditions.writerIsAvailable = [] { return true; };
        takeCalls();
    }

    MeetingListItem queued(const std::string& title, double minutesAgo, bool withTranscript = false,
                           MeetingStatus status = MeetingStatus::captured) {
        auto item = saveMeeting(title, clock.now() - minutesAgo * 60, status);
        if (withTranscript)
            writeFile(item.artifacts.transcript(), "{}");
        return item;
    }

    // What the drain and the retry handed on, leaving out the other neighbours' calls.
    Calls takeHanded() {
        Calls handed;
        for (const auto& call : takeCalls()) {
            for (const char* prefix : {"process ", "abandon ", "resumePausedRewrite", "retryAfterLaunch", "rewrite "}) {
                if (call.rfind(prefix, 0) == 0) {
                    handed.push_back(call);
                    break;
                }
            }
        }
        return handed;
    }

    void enqueue(const MeetingListItem& item, bool automatic = false) {
        model->processingQueue.entries.push_back({item.id(), automatic});
    }

};

TEST_F(ProcessingQueueTest, TheNewestNoteStartsFirstThenTheQueueInOrder) {
    const auto first = queued("First", 30);
    const auto second = queued("Second", 20);
    const auto newest = queued("Newest", 10);
    model->reloadMeetings();
    processable = {first.id(), second.id(), newest.id()};
    enqueue(first, true);
    enqueue(second);
    enqueue(newest);
    model->setNewestNoteMeetingID(newest.id());

    model->drainProcessingQueue();
    EXPECT_EQ(takeHanded(), Calls{"process Newest"});

    model->processingMeetingID.set(std::nullopt);
    model->drainProcessingQueue();
    EXPECT_EQ(takeHanded(), Calls{"process First auto"}) << "the newest meeting left the queue: its priority ends";
    EXPECT_FALSE(model->newestNoteMeetingID());
}

TEST_F(ProcessingQueueTest, ANewestNoteNotReadyGivesWayDuringAnotherRecording) {
    const auto earlier = queued("Earlier", 30, true);
    const auto newest = queued("Newest", 10, false);
    const auto recording = queued("Recording", 1, true);
    model->reloadMeetings();
    processable = {earlier.id(), newest.id(), recording.id()};
    enqueue(earlier);
    enqueue(newest);
    enqueue(recording);
    model->activeMeetingID.set(recording.id());
    model->phase.set(RecordingPhase::recording());
    model->setNewestNoteMeetingID(newest.id());
    takeHanded();

    model->drainProcessingQueue();
    // The newest meeting has no transcript yet while recording goes on: it waits, the earlier one starts.
    EXPECT_EQ(takeHanded(), Calls{"process Earlier"});
    EXPECT_FALSE(model->newestNoteMeetingID());
    EXPECT_EQ(model->processingQueue.entries.size(), 2u);
}

TEST_F(ProcessingQueueTest, VanishedAndFinishedEntriesAreDroppedWithTheirReaders) {
    const auto deleted = queued("Deleted", 40);
    const auto done = queued("Done", 30, true, MeetingStatus::ready);
    writeFile(done.artifacts.enhancedNotes(), "# Note");
    const auto next = queued("Next", 20);
    model->reloadMeetings();
    std::filesystem::remove_all(deleted.artifacts.directory());
    model->reloadMeetings();
    processable = {next.id()};
    model->processingQueue.entries.push_back({deleted.id(), false});
    enqueue(done);
    enqueue(next);
    model->queuedLiveReaders[deleted.id()] = std::make_shared<Reader>(deleted.metadata, log);
    model->queuedLiveReaders[next.id()] = std::make_shared<Reader>(next.metadata, log);

    model->drainProcessingQueue();
    EXPECT_EQ(takeHanded(), (Calls{"abandon Deleted", "process Next with reader"}));
    EXPECT_TRUE(model->processingQueue.entries.empty());
    EXPECT_TRUE(model->queuedLiveReaders.empty());
}

TEST_F(ProcessingQueueTest, AnEmptyQueueResumesAPausedRewriteElseRetriesTheLaunchWork) {
    model->drainProcessingQueue();
    EXPECT_EQ(takeHanded(), (Calls{"resumePausedRewrite", "retryAfterLaunch"}));
    pausedRewriteReady = true;
    model->drainProcessingQueue();
    EXPECT_EQ(takeHanded(), Calls{"resumePausedRewrite"});
}

TEST_F(ProcessingQueueTest, TheDrainWaitsWhileAnythingElseHoldsIt) {
    const auto meeting = queued("Waiting", 10);
    model->reloadMeetings();
    processable = {meeting.id()};
    enqueue(meeting);
    const std::vector<std::pair<std::string, std::function<void(bool)>>> holds = {
        {"beginning a recording", [&](bool on) { model->isBeginningRecording = on; }},
        {"processing another", [&](bool on) { model->processingMeetingID.set(on ? std::optional(Uuid::random()) : std::nullopt); }},
        {"not configured", [&](bool on) { model->transcriptionPreferences->isConfigured = !on; }},
        {"no processor", [&](bool on) { model->localProcessingReady = !on; }},
        {"newest stopping", [&](bool on) { model->newestNoteStopping = on; }},
    };
    for (const auto& [name, hold] : holds) {
        hold(true);
        model->drainProcessingQueue();
        EXPECT_TRUE(takeHanded().empty()) << name;
        hold(false);
    }
    // A recording that ends drains the queue by itself.
    model->phase.set(RecordingPhase::recording());
    model->phase.set(RecordingPhase::idle());
    EXPECT_TRUE(std::find(log->calls.begin(), log->calls.end(), "process Waiting") != log->calls.end());
}

TEST_F(ProcessingQueueTest, ARoughNoteIsRetriedAtMostThreeTimesTenMinutesApartWithinAWeek) {
    auto rough = [&](const std::string& title, double daysAgo) {
        auto item = saveMeeting(title, clock.now() - daysAgo * 86400, MeetingStatus::ready);
        item.metadata.noteWriter = NoteWriterKind::extractive;
        library().save(item.metadata, item.artifacts);
        writeFile(item.artifacts.transcript(), "{}");
        rewritable.insert(item.id());
        return item;
    };
    const auto old = rough("Old", 8);
    const auto recent = rough("Recent", 1);
    model->reloadMeetings();

    model->retryRoughNoteIfNeeded("selection");
    EXPECT_EQ(takeHanded(), Calls{"rewrite Recent silent attempt=1"});
    EXPECT_EQ(diagnostics->taken(),
              Calls{"note-writing: rough note retry start id=" + recent.id().uuidString() + " attempt=1 trigger=selection"});
    EXPECT_TRUE(defaults.value("note.roughRetry." + recent.id().uuidString()));
    const auto record = RoughRetryRecord::load(defaults, recent.id());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->attempts, 1);
    EXPECT_EQ(record->last, clock.now());

    clock.advance(std::chrono::seconds(599));
    model->retryRoughNoteIfNeeded("foreground");
    EXPECT_TRUE(takeHanded().empty()) << "within ten minutes of the last try";

    for (int attempt = 2; attempt <= 3; ++attempt) {
        clock.advance(std::chrono::seconds(601));
        model->retryRoughNoteIfNeeded("foreground");
        EXPECT_EQ(takeHanded(), Calls{"rewrite Recent silent attempt=" + std::to_string(attempt)});
    }
    clock.advance(std::chrono::seconds(3600));
    model->retryRoughNoteIfNeeded("foreground");
    EXPECT_TRUE(takeHanded().empty()) << "three tries are all; the eight-day-old note is never tried";
    EXPECT_FALSE(defaults.value("note.roughRetry." + old.id().uuidString()));
}

TEST_F(ProcessingQueueTest, ARetryWaitsForAQuietForegroundApp) {
    auto item = saveMeeting("Rough", clock.now() - 3600, MeetingStatus::ready);
    item.metadata.noteWriter = NoteWriterKind::extractive;
    library().save(item.metadata, item.artifacts);
    writeFile(item.artifacts.transcript(), "{}");
    rewritable.insert(item.id());
    model->reloadMeetings();

    bool active = false;
    model->roughRetryConditions.appIsActive = [&] { return active; };
    model->retryRoughNoteIfNeeded("foreground");
    active = true;
    const std::vector<RecordingPhase> busy = {RecordingPhase::preparing(), RecordingPhase::recording(),
                                              RecordingPhase::paused(), RecordingPhase::stopping(),
                                              RecordingPhase::stopFailed("disk full")};
    for (const auto& phase : busy) {
        model->phase.set(phase);
        model->retryRoughNoteIfNeeded("foreground");
    }
    model->phase.set(RecordingPhase::failed("no microphone"));
    model->processingQueue.entries.push_back({Uuid::random(), false});
    model->retryRoughNoteIfNeeded("foreground");
    model->processingQueue.entries.clear();
    EXPECT_TRUE(std::none_of(log->calls.begin(), log->calls.end(),
                             [](const std::string& call) { return call.rfind("rewrite", 0) == 0; }));

    takeHanded();
    model->retryRoughNoteIfNeeded("chain");
    EXPECT_EQ(takeHanded(), Calls{"rewrite Rough silent attempt=1"}) << "a failed recording holds nothing";
}

TEST(RoughNoteRetryTest, TheSelectedMeetingComesFirstThenTheLaterStart) {
    const Instant now = Instant::fromSecondsSince1970(1'767'225'600);
    auto item = [&](double hoursAgo) {
        MeetingMetadata metadata(Uuid::random(), "M", now - hoursAgo * 3600, now, MeetingStatus::ready, "general",
                                 MeetingCaptureMode::conversation);
        metadata.noteWriter = NoteWriterKind::extractive;
        return MeetingListItem{metadata, MeetingArtifacts("/library/" + metadata.id.uuidString())};
    };
    const auto older = item(5);
    const auto newer = item(1);
    const auto transcriptOnly = [](const std::filesystem::path& file) { return file.filename() == "transcript.json"; };
    auto order = RoughNoteRetry::candidates({older, newer}, std::nullopt, {}, now, transcriptOnly);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].id(), newer.id());
    order = RoughNoteRetry::candidates({older, newer}, older.id(), {}, now, transcriptOnly);
    EXPECT_EQ(order[0].id(), older.id());
}

} // namespace
} // namespace lumivane::testing
