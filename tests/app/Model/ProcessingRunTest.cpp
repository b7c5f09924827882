#include "ProcessingFixture.h"

#include "app/SanitizedEnhancementFailure.h"
#include "core/OnDeviceNotes/NoteWorkCache.h"
#include "core/OnDeviceNotes/OnDeviceNoteWriterError.h"

namespace lumivane::testing {
namespace {

using Lines = std::vector<std::string>;

OnDeviceNoteResult writtenNote() {
    return OnDeviceNoteResult{"## Summary\n\nThe report ships on Friday.\n", "Report planning", 0, std::nullopt};
}

class ProcessingRunTest : public ProcessingTest {
protected:
    void start(const MeetingListItem& item, bool automatic) {
        if (automatic) {
            model->processingQueue.enqueue(item.id(), true, false);
            model->drainProcessingQueue();
        } else {
            model->startLocalProcessing(listed(item.id()), nullptr);
        }
    }
};

TEST_F(ProcessingRunTest, EveryWayARunEndsBecomesStateNoticesLinesAndRequeueing) {
    struct Case {
        std::string name;
        bool automatic = false;
        // Before the run starts, and once it holds the slot (with its task).
        std::function<void(const MeetingListItem&)> before;
        std::function<void(const MeetingListItem&, std::shared_ptr<ProcessingTask>)> during;
        Lines finished;                          // the run's lines after "started"
        std::optional<std::string> noticeTitle;  // none: no notice
        bool noticeNeedsTheUser = false;
        std::optional<ProcessingQueue::Entry> requeued;
        std::int64_t failures = 0;
    };
    const auto fail = [&](const MeetingListItem&, std::shared_ptr<ProcessingTask>) {
        speech->hook = [](const std::filesystem::path&) { throw std::runtime_error("The disk   is full."); };
    };
    const auto cancel = [&](const MeetingListItem&, std::shared_ptr<ProcessingTask> task) {
        speech->hook = [task](const std::filesystem::path&) { task->cancel(); };
    };
    const auto nothing = [](const MeetingListItem&) {};
    const std::vector<Case> cases = {
        {"success", false, nothing, [](const MeetingListItem&, std::shared_ptr<ProcessingTask>) {},
         {"finished id=<ID> result=success"}, std::nullopt},
        {"failed, by hand", false, nothing, fail, {"finished id=<ID> result=failed"},
         "Local transcription could not finish"},
        {"failed, automatic, first time", true, nothing, fail,
         {"finished id=<ID> result=failed", "enqueued id=<ID> reason=retry"}, "Local transcription could not finish",
         true, ProcessingQueue::Entry{Uuid(), true}, 1},
        {"failed, automatic, again", true, [&](const MeetingListItem& item) { model->recordAutomaticFailure(item.id()); },
         fail, {"finished id=<ID> result=failed", "loop guard hit id=<ID>"}, "Local transcription could not finish",
         true, std::nullopt, 2},
        {"cancelled", false, nothing, cancel, {"finished id=<ID> result=cancelled"}, "Local transcription cancelled"},
        {"cancelled for improve-now", false,
         [&](const MeetingListItem& item) { model->processingCancelledForEnhancement = item.id(); }, cancel,
         {"finished id=<ID> result=cancelled"}, std::nullopt},
        {"preempted by a recording", false,
         [&](const MeetingListItem& item) { model->preemptedForRecording = item.id(); }, cancel,
         {"finished id=<ID> result=preempted", "enqueued id=<ID> reason=preempted"}, std::nullopt, false,
         ProcessingQueue::Entry{Uuid(), true}},
    };
    for (const auto& c : cases) {
        const auto item = stopped(c.name);
        model->reloadMeetings();
        model->notice.set(std::nullopt);
        speech->hook = nullptr;
        c.before(item);
        start(item, c.automatic);
        ASSERT_EQ(model->processingMeetingID(), item.id()) << c.name;
        c.during(item, model->processingTask);
        // The drain at the end of the run waits, so that a re-queued entry stays to be seen.
        model->isBeginningRecording = true;
        settle();
        model->isBeginningRecording = false;

        auto withID = [&](std::string line) {
            line.replace(line.find("<ID>"), 4, idOf(item));
            if (const auto again = line.find("<ID>"); again != std::string::npos)
                line.replace(again, 4, idOf(item));
            return "transcription: " + line;
        };
        Lines expected{withID(std::string("started id=<ID> automatic=") + (c.automatic ? "true" : "false"))};
        for (const auto& line : c.finished)
            expected.push_back(withID(line));
        EXPECT_EQ(lines(), expected) << c.name;

        const auto& notice = model->notice();
        EXPECT_EQ(notice ? std::optional(notice->title) : std::nullopt, c.noticeTitle) << c.name;
        if (notice && c.noticeTitle == "Local transcription could not finish") {
            EXPECT_EQ(notice->kind, AppNotice::Kind::problem);
            EXPECT_EQ(notice->message, "The disk   is full.") << "the notice shows the error as it came";
            EXPECT_EQ(notice->needsAction, c.noticeNeedsTheUser) << c.name;
            EXPECT_EQ(notice->meetingID, c.noticeNeedsTheUser ? std::optional(item.id()) : std::nullopt) << c.name;
            EXPECT_EQ(notice->noticeKey,
                      c.noticeNeedsTheUser ? std::optional("failed-note:" + idOf(item)) : std::nullopt);
            EXPECT_EQ(model->processingFailures().at(item.id()), "The disk is full.");
        }
        if (notice && c.noticeTitle == "Local transcription cancelled") {
            EXPECT_EQ(notice->kind, AppNotice::Kind::info);
        }
        if (c.requeued) {
            EXPECT_EQ(model->processingQueue.entries,
                      (std::vector<ProcessingQueue::Entry>{{item.id(), c.requeued->automatic}}))
                << c.name;
        } else {
            EXPECT_TRUE(model->processingQueue.entries.empty()) << c.name;
        }
        EXPECT_EQ(model->automaticFailureCount(item.id()), c.failures) << c.name;
        EXPECT_FALSE(model->preemptedForRecording) << c.name;
        EXPECT_FALSE(model->writingNoteMeetingID()) << c.name;
        EXPECT_EQ(library().loadMetadata(item.artifacts).status,
                  c.name == "success" ? MeetingStatus::ready : MeetingStatus::captured)
            << c.name << ": a run that does not finish leaves the meeting as it was";
        // The re-queued entry waits for a test that wants it.
        model->processingQueue.entries.clear();
        model->processingCancelledForEnhancement.reset();
    }
}

TEST_F(ProcessingRunTest, ANoteRunThatPausesForARecordingKeepsItsPlaceAndItsChunks) {
    const auto item = stopped("Paused");
    library().save(TranscriptDocument(item.id(), {TranscriptSegment::make(0, 1800, AudioChannel::microphone,
                                                                        std::nullopt, "We ship on Friday.")}),
                   item.artifacts);
    model->reloadMeetings();
    *noteScript = [](const NoteProgress&, const RunContext& context) -> std::optional<OnDeviceNoteResult> {
        NoteModelRun::current(context)->checkpoint();
        return writtenNote();
    };
    model->activeMeetingID.set(Uuid::random());
    model->phase.set(RecordingPhase::recording());
    model->startLocalProcessing(listed(item.id()), nullptr);
    settle();

    EXPECT_EQ(lines(), (Lines{"transcription: started id=" + idOf(item) + " automatic=false",
                              "transcription: finished id=" + idOf(item) + " result=paused kept=0",
                              "transcription: enqueued id=" + idOf(item) + " reason=paused"}));
    EXPECT_EQ(model->pausedNoteRuns.count(item.id()), 1u);
    EXPECT_EQ(model->processingQueue.entries, (std::vector<ProcessingQueue::Entry>{{item.id(), false}}))
        << "a paused run waits while the recording goes on";
    EXPECT_FALSE(model->notice());
    EXPECT_FALSE(std::filesystem::exists(item.artifacts.smartSummary()));

    // The next run of the meeting takes the paused run's chunks over.
    const auto next = model->makeNoteModelRun(item.id());
    EXPECT_TRUE(next->held().empty());
    EXPECT_FALSE(model->pausedNoteRuns.count(item.id()));
    model->processingQueue.entries.clear();
    model->phase.set(RecordingPhase::idle());
}

TEST_F(ProcessingRunTest, AutomaticFailuresAllowOneRetryAndASuccessClearsTheCount) {
    const auto item = stopped("Flaky");
    model->reloadMeetings();
    speech->hook = [](const std::filesystem::path&) { throw std::runtime_error("The recogniser crashed."); };
    model->processingQueue.enqueue(item.id(), true, false);
    model->drainProcessingQueue();
    settle();
    // The retry that the first failure queued fails too; the loop guard stops there.
    model->drainProcessingQueue();
    settle();
    EXPECT_EQ(defaults.integer("transcription.autoFailures." + idOf(item)), 2);
    EXPECT_TRUE(model->processingQueue.entries.empty());
    model->reloadMeetings();
    EXPECT_TRUE(model->automaticRetryExhausted(listed(item.id())));

    speech->hook = nullptr;
    model->startLocalProcessing(listed(item.id()), nullptr);
    EXPECT_FALSE(model->automaticRetryExhausted(listed(item.id()))) << "while it is processed";
    settle();
    EXPECT_FALSE(defaults.value("transcription.autoFailures." + idOf(item)));
    EXPECT_FALSE(model->automaticRetryExhausted(listed(item.id())));
    EXPECT_EQ(listed(item.id()).metadata.status, MeetingStatus::ready);
}

TEST_F(ProcessingRunTest, ALateCallbackOfARunThatLostTheSlotChangesNothing) {
    const auto item = stopped("Late");
    model->reloadMeetings();
    Gate gate;
    *noteScript = [&](const NoteProgress& progress, const RunContext&) -> std::optional<OnDeviceNoteResult> {
        progress(1, 2);
        EXPECT_TRUE(gate.pass());
        progress(2, 2);
        return writtenNote();
    };
    model->startLocalProcessing(listed(item.id()), nullptr);
    const auto task = model->processingTask;
    runUntil([&] { return model->noteWritingProgress() == NoteWritingProgress{item.id(), 1, 2}; });
    EXPECT_EQ(model->writingNoteMeetingID(), item.id());

    // Another run takes the slot (as after a cancel); this run's later reports are stale.
    const Uuid newer = Uuid::random();
    model->processingGeneration = newer;
    gate.open();
    runUntil([&] { return task->ended.isSet(); });
    main.runPending();

    EXPECT_EQ(model->noteWritingProgress(), (NoteWritingProgress{item.id(), 1, 2}));
    EXPECT_EQ(model->processingGeneration, newer);
    EXPECT_EQ(model->processingMeetingID(), item.id()) << "the slot is the newer run's to release";
    EXPECT_EQ(model->processingTask, task);
    const auto log = lines();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "transcription: finished id=" + idOf(item) + " result=success")
        << "the stale run still reports its outcome";
    EXPECT_TRUE(std::filesystem::exists(item.artifacts.smartSummary()));

    model->processingTask.reset();
    model->processingGeneration.reset();
    model->processingMeetingID.set(std::nullopt);
}

TEST_F(ProcessingRunTest, ResumedAudioIsMergedBeforeItsPartIsProcessedAndAFailedMergeStopsIt) {
    struct Case {
        std::string name;
        bool callAudioSegment;
        bool starts;
    };
    for (const auto& c : {Case{"both channels", true, true}, Case{"call audio missing", false, false}}) {
        auto item = saveMeeting(c.name, clock.now() - 600, MeetingStatus::ready);
        item.metadata.pendingResumedPart = PendingResumedPart{};
        library().save(item.metadata, item.artifacts);
        const auto& a = item.artifacts;
        writeCaptureFile(a.microphoneAudio(2), 1);
        writeCaptureFile(a.systemAudio(2), 1);
        writeCaptureFile(a.directory() / "mic-2.resume.wav", 1);
        if (c.callAudioSegment)
            writeCaptureFile(a.directory() / "system-2.resume.wav", 1);
        const auto before = std::filesystem::file_size(a.microphoneAudio(2));
        model->shortRecordingExemptIDs.insert(item.id());
        model->reloadMeetings();
        model->queuedLiveDocuments[item.id()] = TranscriptDocument(item.id(), {});
        model->notice.set(std::nullopt);

        model->startLocalProcessing(listed(item.id()), nullptr);
        const auto log = lines();
        if (c.starts) {
            EXPECT_EQ(log, Lines{"transcription: started id=" + idOf(item) + " automatic=false"});
            EXPECT_GT(std::filesystem::file_size(a.microphoneAudio(2)), before);
            EXPECT_FALSE(std::filesystem::exists(a.directory() / "mic-2.resume.wav"));
            EXPECT_FALSE(model->notice());
            settle();
            lines();
        } else {
            EXPECT_TRUE(log.empty()) << "a meeting whose audio cannot be merged is not processed";
            EXPECT_FALSE(model->processingMeetingID());
            EXPECT_EQ(library().loadMetadata(a).status, MeetingStatus::failed);
            EXPECT_EQ(listed(item.id()).metadata.status, MeetingStatus::failed);
            ASSERT_TRUE(model->notice());
            EXPECT_EQ(model->notice()->title, "Could not merge the resumed audio");
            EXPECT_EQ(model->notice()->kind, AppNotice::Kind::problem);
            EXPECT_EQ(model->notice()->message.rfind("The most recent portion of this recording is saved separately", 0),
                      0u);
            EXPECT_FALSE(model->queuedLiveDocuments.count(item.id()));
            EXPECT_EQ(std::filesystem::file_size(a.microphoneAudio(2)), before) << "the part's audio is untouched";
            EXPECT_TRUE(model->processingQueue.entries.empty());
        }
    }
}

TEST_F(ProcessingRunTest, ARewriteOnThisComputerGoesThroughTheProcessorsWriter) {
    struct Case {
        std::string name;
        bool writes;
        std::optional<std::string> noticeMessage;
    };
    for (const auto& c : {Case{"writer unavailable", false, "Your old note is unchanged. Try again later."},
                          Case{"writer writes", true, std::nullopt}}) {
        const auto item = roughlyWritten(c.name);
        model->reloadMeetings();
        model->notice.set(std::nullopt);
        if (c.writes)
            *noteScript = [](const NoteProgress& progress, const RunContext&) -> std::optional<OnDeviceNoteResult> {
                progress(1, 1);
                return writtenNote();
            };
        else
            *noteScript = nullptr;

        ASSERT_TRUE(model->canRewriteNote(listed(item.id())));
        model->rewriteNoteOnThisMac(listed(item.id()));
        EXPECT_EQ(model->rewritingMeetingID(), item.id());
        EXPECT_EQ(model->processingMeetingID(), item.id()) << "a rewrite holds the one processing slot";
        EXPECT_FALSE(model->canProcess(stopped("Waiting " + c.name)));
        settle();

        EXPECT_FALSE(model->rewritingMeetingID());
        EXPECT_FALSE(model->noteWritingProgress());
        const auto note = readFile(item.artifacts.smartSummary());
        if (c.noticeMessage) {
            ASSERT_TRUE(model->notice()) << c.name;
            EXPECT_EQ(model->notice()->title, "Could not rewrite note");
            EXPECT_EQ(model->notice()->message, *c.noticeMessage);
            EXPECT_EQ(model->notice()->kind, AppNotice::Kind::problem);
            EXPECT_EQ(note, "## Summary\n\nRough.\n") << "the old note is unchanged";
            EXPECT_TRUE(tracker->failedFraction(item.id()).has_value());
        } else {
            EXPECT_FALSE(model->notice()) << c.name;
            EXPECT_NE(note.find("The report ships on Friday."), std::string::npos);
        }
        lines();
        model->processingQueue.entries.clear();
    }
}

TEST_F(ProcessingRunTest, ASuccessfulRetryEndsItsRecordAndGoesOnToTheNextRoughNote) {
    const auto older = roughlyWritten("Older", 3);
    const auto newer = roughlyWritten("Newer", 1);
    model->reloadMeetings();
    *noteScript = [](const NoteProgress&, const RunContext&) -> std::optional<OnDeviceNoteResult> {
        return writtenNote();
    };
    model->retryRoughNoteIfNeeded("selection");
    settle();
    const auto log = lines();
    const Lines expected = {
        "note-writing: rough note retry start id=" + idOf(newer) + " attempt=1 trigger=selection",
        "note-writing: rough note retry succeeded id=" + idOf(newer),
        "note-writing: rough note retry start id=" + idOf(older) + " attempt=1 trigger=chain",
        "note-writing: rough note retry succeeded id=" + idOf(older),
    };
    Lines retries;
    for (const auto& line : log)
        if (line.find("rough note retry") != std::string::npos)
            retries.push_back(line);
    EXPECT_EQ(retries, expected);
    EXPECT_FALSE(RoughRetryRecord::load(defaults, newer.id()));
    EXPECT_FALSE(RoughRetryRecord::load(defaults, older.id()));
    EXPECT_FALSE(model->notice()) << "retries are silent";
}

TEST_F(ProcessingRunTest, ARoughNoteTheWriterDeclinesIsNotRetriedAgain) {
    const auto item = roughlyWritten("Declined");
    model->reloadMeetings();
    *noteScript = [](const NoteProgress&, const RunContext&) -> std::optional<OnDeviceNoteResult> {
        throw OnDeviceNoteWriterError(OnDeviceNoteWriterError::Case::noChunkSucceeded);
    };
    model->retryRoughNoteIfNeeded("foreground");
    settle();
    const auto log = lines();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].rfind("note-writing: rough note retry failed id=" + idOf(item) + " attempt=1 category=", 0), 0u);
    EXPECT_EQ(log[2], "note-writing: rough note retry not planned id=" + idOf(item) + " reason=declined");
    EXPECT_EQ(RoughRetryRecord::load(defaults, item.id())->attempts, 3);
}

TEST(SanitizedFailureTest, FailureTextsAreCollapsedFreedOfKeysAndBounded) {
    EXPECT_EQ(sanitizedEnhancementFailure("  Bad\n\trequest  "), "Bad request");
    EXPECT_EQ(sanitizedEnhancementFailure("Invalid key sk-ant-api03-abcdefghijkl given"), "Invalid key [key] given");
    EXPECT_EQ(sanitizedEnhancementFailure("token a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6e7 rejected"), "token [key] rejected");
    EXPECT_EQ(sanitizedEnhancementFailure("The connection was reset by the peer"),
              "The connection was reset by the peer");
    EXPECT_EQ(sanitizedEnhancementFailure(std::string(400, 'a')).size(), 300u);
    const auto cut = sanitizedEnhancementFailure(std::string(299, 'a') + "é");
    EXPECT_EQ(cut, std::string(299, 'a')) << "a character is never cut in half";
}

} // namespace
} // namespace lumivane::testing

namespace lumivane::testing {
namespace {

class RecoveredRecordingsTest : public ProcessingTest {
protected:
    void handOver(std::vector<LumivaneAppModel::RecoveredRecording> rebuilt) {
        bool done = false;
        [](Task<> inner, bool* finished) -> Task<> {
            co_await inner;
            *finished = true;
        }(model->handOverRecoveredRecordings(std::move(rebuilt)), &done)
                                                                    .detach();
        runUntil([&] { return done; });
    }
};

TEST_F(RecoveredRecordingsTest, RebuiltRecordingsAreQueuedAndAnnouncedOnce) {
    // 2026-01-01 15:30 UTC.
    clock.setNow(Instant::fromSecondsSince1970(1'767'225'600 + 15.5 * 3600));
    const Instant today = clock.now() - 3600;
    const Instant yesterday = clock.now() - 20 * 3600;
    const Instant earlier = Instant::fromSecondsSince1970(1'766'000'000); // 2025-12-17 19:33 UTC
    struct Case {
        std::string name;
        std::vector<Instant> starts;
        bool firstAlreadyQueued = false;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"today", {today}, false, "Your 14:30 recording was saved after Lumivane closed."},
        {"yesterday", {yesterday}, false, "Your recording from yesterday at 19:30 was saved after Lumivane closed."},
        {"an earlier day", {earlier}, false, "Your recording from 17 December 2025 at 19:33 was saved after Lumivane closed."},
        {"three, one already queued", {earlier, yesterday, today}, true, "3 recordings were saved after Lumivane closed."},
    };
    // The queue does not move here: only the hand-off is watched.
    model->isBeginningRecording = true;
    for (const auto& c : cases) {
        std::vector<LumivaneAppModel::RecoveredRecording> rebuilt;
        for (const auto& start : c.starts)
            rebuilt.push_back({stopped(c.name, (clock.now().secondsSince1970() - start.secondsSince1970()) / 60).id(),
                               start});
        model->processingQueue.entries.clear();
        if (c.firstAlreadyQueued)
            model->processingQueue.entries = {{rebuilt[0].id, false}};
        model->notice.set(std::nullopt);

        handOver(rebuilt);
        std::vector<ProcessingQueue::Entry> expected;
        Lines expectedLines;
        for (std::size_t i = 0; i < rebuilt.size(); ++i) {
            expected.push_back({rebuilt[i].id, !(c.firstAlreadyQueued && i == 0)});
            if (!(c.firstAlreadyQueued && i == 0))
                expectedLines.push_back("transcription: enqueued id=" + rebuilt[i].id.uuidString() +
                                        " reason=crash-recovery");
        }
        EXPECT_EQ(model->processingQueue.entries, expected) << c.name;
        EXPECT_EQ(lines(), expectedLines) << c.name;
        ASSERT_TRUE(model->notice()) << c.name;
        const auto& notice = *model->notice();
        EXPECT_EQ(notice.title, "Recording saved");
        EXPECT_EQ(notice.message, c.message) << c.name;
        EXPECT_EQ(notice.kind, AppNotice::Kind::info);
        EXPECT_EQ(notice.meetingID, rebuilt.back().id);
        EXPECT_TRUE(notice.needsAction);
        EXPECT_EQ(notice.noticeKey, "recovered:" + rebuilt.back().id.uuidString());
        ASSERT_TRUE(notice.action);
        std::optional<Uuid> opened;
        model->openNote = [&](const Uuid& id, const ContentPage&) { opened = id; };
        notice.action->perform();
        EXPECT_EQ(opened, rebuilt.back().id);
        EXPECT_EQ(takeCalls().back(), "crash.opened " + rebuilt.back().id.uuidString());
    }

    model->notice.set(std::nullopt);
    model->processingQueue.entries.clear();
    handOver({});
    EXPECT_FALSE(model->notice());
    EXPECT_TRUE(lines().empty());
    model->isBeginningRecording = false;
    model->processingQueue.entries.clear();
}

} // namespace
} // namespace lumivane::testing
