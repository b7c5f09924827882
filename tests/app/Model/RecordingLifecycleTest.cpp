#include "RecordingFixture.h"

#include "audio/AudioFileInspector.h"
#include "audio/WaveFileSink.h"
#include "core/Recording/RecordingRecords.h"

#include <unicode/locid.h>

namespace lumivane::testing {
namespace {

using Case = RecordingPhase::Case;

TEST_F(RecordingTest, AStartedAndStoppedRecordingIsSavedCapturedAndHandedToProcessing) {
    auto model = makeRecordingModel();
    await(model->beginRecording(request(MeetingCaptureMode::conversation, "  \n ")));

    ASSERT_EQ(model->phase().kind(), Case::recording);
    ASSERT_TRUE(model->activeMeetingID());
    const Uuid id = *model->activeMeetingID();
    EXPECT_EQ(model->selectedMeetingID(), id);
    EXPECT_EQ(capture->takeCalls(), std::vector<std::string>{"start mic.wav system.wav conversation"});
    auto recording = onDisk(*model, id);
    EXPECT_EQ(recording.title, "Untitled meeting");
    EXPECT_EQ(recording.status, MeetingStatus::recording);
    // The record's start is the capture's, not the moment the request was made.
    EXPECT_EQ(recording.startedAt, capture->startAt);
    EXPECT_EQ(model->recordingStartedAt(), capture->startAt);
    ASSERT_EQ(companions->watchers.size(), 1u);
    EXPECT_EQ(companions->watchers[0]->plan.chunkDirectories.size(), 2u);

    await(model->stopRecording());
    EXPECT_EQ(model->phase(), RecordingPhase::idle());
    EXPECT_FALSE(model->activeMeetingID());
    const auto saved = onDisk(*model, id);
    EXPECT_EQ(saved.status, MeetingStatus::captured);
    EXPECT_EQ(saved.endedAt, capture->startAt + 40);
    EXPECT_FALSE(saved.awaitingKeep);
    EXPECT_EQ(queuedForProcessing(*model), std::vector<Uuid>{id});
    const auto folder = folderOf(*model, id);
    EXPECT_TRUE(std::filesystem::exists(folder.microphoneAudio()));
    EXPECT_TRUE(std::filesystem::exists(folder.systemAudio()));
}

TEST_F(RecordingTest, TheVeryShortRuleWeighsAudioLengthAndACompleteLiveTranscript) {
    struct Row {
        double seconds;
        std::string liveWords; // empty: no live transcriber, so the transcript is incomplete
        bool exempt;
        bool veryShort;
    };
    const std::vector<Row> rows = {
        {20, "", false, true},
        {40, "one two three four five six seven", false, true},
        {40, "one two three four five six seven eight", false, false},
        {40, "", false, false},
        {20, "", true, false},
    };
    for (const auto& row : rows) {
        capture->seconds = row.seconds;
        companions->liveWords = row.liveWords;
        auto model = makeRecordingModel();
        await(model->beginRecording(request()));
        const Uuid id = *model->activeMeetingID();
        if (row.exempt)
            model->shortRecordingExemptIDs.insert(id);
        await(model->stopRecording());
        EXPECT_EQ(onDisk(*model, id).awaitingKeep, row.veryShort) << row.seconds << " s, " << row.liveWords;
        EXPECT_EQ(model->queuedLiveDocuments.count(id), row.liveWords.empty() ? 0u : 1u);
    }
}

TEST_F(RecordingTest, ACaptureThatEndsByItselfFinishesItsLivePartBeforeSaving) {
    companions->liveWords = "we agreed to ship the new release on Friday after the review";
    auto model = makeRecordingModel();
    await(model->beginRecording(request()));
    const Uuid id = *model->activeMeetingID();
    CaptureResult ended(capture->startAt, capture->startAt + 120, folderOf(*model, id).microphoneAudio(),
                        folderOf(*model, id).systemAudio(), 0, 0);
    writeCaptureFile(ended.microphoneAudio, 120);
    writeCaptureFile(ended.systemAudio, 120);

    model->captureEndedUnexpectedly(ended);
    ASSERT_TRUE(main.runUntil([&] { return !model->recordingTasksInFlight(); }, std::chrono::seconds(20)));

    EXPECT_TRUE(companions->transcribers.at(0)->finished);
    EXPECT_FALSE(onDisk(*model, id).awaitingKeep);
    ASSERT_EQ(model->queuedLiveDocuments.count(id), 1u);
    EXPECT_EQ(model->queuedLiveDocuments.at(id).segments.size(), 1u);
    EXPECT_EQ(model->phase(), RecordingPhase::idle());

    // A report that arrives once nothing records finishes nothing.
    model->captureEndedUnexpectedly(std::make_exception_ptr(std::runtime_error("late")));
    main.runPending();
    EXPECT_EQ(model->phase(), RecordingPhase::idle());
}

TEST_F(RecordingTest, AnInstantStartIsTitledWithTheShortTimeAndRefusesWhileOneIsPending) {
    const auto previous = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    clock.setNow(Instant::fromSecondsSince1970(1'767'225'600 + 14 * 3600 + 5 * 60)); // 14:05 UTC
    defaults.setString("general.defaultCaptureMode", "somethingElse");
    auto model = makeRecordingModel();
    model->startInstantly(InstantStart::plain());
    EXPECT_TRUE(model->isInstantStartPending());
    model->startFromCallSuggestion(); // refused: a start is pending
    ASSERT_TRUE(main.runUntil([&] { return !model->recordingTasksInFlight(); }, std::chrono::seconds(20)));
    EXPECT_FALSE(model->isInstantStartPending());
    icu::Locale::setDefault(previous, status);
    EXPECT_EQ(capture->takeCalls(), std::vector<std::string>{"start mic.wav system.wav inPerson"});
    const auto title = onDisk(*model, *model->activeMeetingID()).title;
    EXPECT_EQ(title.rfind("Meeting · 2:05", 0), 0u) << title;
    EXPECT_NE(title.find("PM"), std::string::npos) << title;
    EXPECT_EQ(model->phaseLabel(), "Transcribing");
}

TEST_F(RecordingTest, ARefusedPermissionWaitsWithTheRequestAndChangesNothing) {
    auto model = makeRecordingModel();
    model->capturePermissionPreparation = {};
    model->microphoneAuthorized = [] {
        return true;
    };
    model->canRecordCalls = [] {
        return false;
    };
    const auto asked = request(MeetingCaptureMode::conversation);
    await(model->beginRecording(asked));
    EXPECT_EQ(model->phase(), RecordingPhase::idle());
    EXPECT_EQ(model->pendingRecording, PendingRecording::newMeeting(asked));
    EXPECT_EQ(model->permissionSetupRoute, CapturePermissionSetupRoute::callAudio);
    EXPECT_FALSE(model->notice());
    EXPECT_FALSE(model->isBeginningRecording);

    // A room recording needs the microphone alone.
    model->canRecordCalls = [] {
        return false;
    };
    await(model->beginRecording(request(MeetingCaptureMode::inPerson)));
    EXPECT_EQ(model->phase().kind(), Case::recording);
    EXPECT_FALSE(model->permissionSetupRoute);
}

TEST_F(RecordingTest, ACaptureThatDoesNotStartMarksTheMeetingFailed) {
    capture->startError = "No input device";
    auto model = makeRecordingModel();
    await(model->beginRecording(request()));
    EXPECT_EQ(model->phase(), RecordingPhase::failed("No input device"));
    ASSERT_TRUE(model->notice());
    EXPECT_EQ(model->notice()->title, "Recording did not start");
    EXPECT_EQ(model->notice()->kind, AppNotice::Kind::problem);
    EXPECT_FALSE(model->activeMeetingID());
    ASSERT_EQ(model->meetings().size(), 1u);
    EXPECT_EQ(onDisk(*model, model->meetings()[0].id()).status, MeetingStatus::failed);
}

TEST_F(RecordingTest, AFailedStartWhoseSessionIsStillHeldWaitsForStopAgain) {
    capture->startError = "Stream did not answer";
    capture->holdsSessionAfterFailure = true;
    auto model = makeRecordingModel();
    await(model->beginRecording(request()));
    EXPECT_EQ(model->phase(), RecordingPhase::stopFailed("Stream did not answer"));
    EXPECT_EQ(model->notice()->title, "Lumivane could not confirm recording stopped");
    ASSERT_TRUE(model->activeMeetingID());

    // Starting anything else is refused until the session is settled.
    capture->takeCalls();
    await(model->beginRecording(request()));
    EXPECT_TRUE(capture->takeCalls().empty());

    capture->startError.reset();
    capture->holdsSessionAfterFailure = false;
    await(model->stopRecording());
    EXPECT_EQ(capture->takeCalls(), std::vector<std::string>{"stop"});
    EXPECT_EQ(model->phase(), RecordingPhase::idle());
}

TEST_F(RecordingTest, AStopThatFailsKeepsAnAttachedSessionAndFailsAGoneOne) {
    auto model = makeRecordingModel();
    await(model->beginRecording(request()));
    const Uuid id = *model->activeMeetingID();

    capture->stopError = "Writer stuck";
    capture->holdsSessionAfterFailure = true;
    await(model->stopRecording());
    EXPECT_EQ(model->phase(), RecordingPhase::stopFailed("Writer stuck"));
    EXPECT_EQ(model->activeMeetingID(), id);

    capture->holdsSessionAfterFailure = false;
    await(model->stopRecording());
    EXPECT_EQ(model->phase(), RecordingPhase::failed("Writer stuck"));
    EXPECT_EQ(model->notice()->title, "Transcribing stopped");
    EXPECT_EQ(model->notice()->kind, AppNotice::Kind::problem);
    EXPECT_EQ(onDisk(*model, id).status, MeetingStatus::failed);
    EXPECT_FALSE(model->activeMeetingID());
}

TEST_F(RecordingTest, AFailingSaveAtTheEndLeavesTheFolderAndProcessesNothing) {
    auto model = makeRecordingModel();
    await(model->beginRecording(request()));
    const auto folder = folderOf(*model, *model->activeMeetingID());
    // meeting.json can no longer be replaced.
    std::filesystem::remove(folder.metadata());
    std::filesystem::create_directories(folder.metadata() / "blocked");

    await(model->stopRecording());
    EXPECT_EQ(model->phase().kind(), Case::failed);
    EXPECT_EQ(model->notice()->title, "Captured audio needs attention");
    EXPECT_TRUE(queuedForProcessing(*model).empty());
    EXPECT_TRUE(std::filesystem::exists(folder.microphoneAudio()));
}

TEST_F(RecordingTest, PausingAndResumingRecordsSegmentsThatJoinTheChannelFiles) {
    auto model = makeRecordingModel();
    await(model->beginRecording(request()));
    const Uuid id = *model->activeMeetingID();
    const auto folder = folderOf(*model, id);
    capture->seconds = 30;

    clock.advance(std::chrono::seconds(65));
    model->recordingStartedAt.set(clock.now() - 65);
    await(model->pauseRecording());
    EXPECT_EQ(model->phase(), RecordingPhase::paused());
    EXPECT_EQ(onDisk(*model, id).status, MeetingStatus::paused);
    EXPECT_DOUBLE_EQ(model->freshElapsedAtPause, 65);

    // A pause twice in a row does nothing more.
    capture->takeCalls();
    await(model->pauseRecording());
    EXPECT_TRUE(capture->takeCalls().empty());

    // A leftover chunk folder blocks the first segment name.
    std::filesystem::create_directories(folder.directory() / ".mic.resume.chunks");
    capture->startAt = capture->startAt + 600;
    await(model->resumeRecording());
    EXPECT_EQ(model->phase(), RecordingPhase::recording());
    EXPECT_EQ(capture->takeCalls(),
              std::vector<std::string>{"start mic.resume-2.wav system.resume-2.wav conversation"});
    EXPECT_EQ(onDisk(*model, id).status, MeetingStatus::recording);
    EXPECT_EQ(model->recordingStartedAt(), capture->startAt - 65);
    EXPECT_EQ(model->livePartOffset, 30000);

    capture->seconds = 10;
    await(model->pauseRecording());
    EXPECT_FALSE(std::filesystem::exists(folder.directory() / "mic.resume-2.wav"));
    EXPECT_NEAR(AudioFileInspector::inspect(folder.microphoneAudio()).duration, 40, 0.01);
    EXPECT_NEAR(AudioFileInspector::inspect(folder.systemAudio()).duration, 40, 0.01);

    // Stopping a paused recording sends no stop to the capture.
    EXPECT_EQ(capture->takeCalls(), std::vector<std::string>{"stop"});
    await(model->stopRecording());
    EXPECT_TRUE(capture->takeCalls().empty());
    EXPECT_EQ(onDisk(*model, id).status, MeetingStatus::captured);
    EXPECT_EQ(model->phase(), RecordingPhase::idle());
}

TEST_F(RecordingTest, AResumeWhoseRecordCannotBeSavedStopsItsNewCaptureAndStaysPaused) {
    auto model = makeRecordingModel();
    await(model->beginRecording(request()));
    const auto folder = folderOf(*model, *model->activeMeetingID());
    await(model->pauseRecording());
    std::filesystem::remove(folder.metadata());
    std::filesystem::create_directories(folder.metadata() / "blocked");
    capture->takeCalls();

    await(model->resumeRecording());
    EXPECT_EQ(model->phase(), RecordingPhase::paused());
    EXPECT_EQ(capture->takeCalls(),
              (std::vector<std::string>{"start mic.resume.wav system.resume.wav conversation", "stop"}));
    EXPECT_FALSE(capture->hasActiveSession());
    EXPECT_FALSE(model->pendingResumeSegment);
    EXPECT_EQ(model->notice()->title, "Could not resume recording");
    // The stretch's files stay for the recovery of pause segments.
    EXPECT_TRUE(std::filesystem::exists(folder.directory() / "mic.resume.wav"));
}

TEST_F(RecordingTest, SwitchingTheMicrophoneContinuesInANewSegmentFromThatDevice) {
    auto model = makeRecordingModel();
    await(model->beginRecording(request()));
    capture->takeCalls();
    await(model->switchMicrophoneForNoAudio(MicrophoneDevice{"usb-headset", "Headset"}));
    EXPECT_EQ(model->phase(), RecordingPhase::recording());
    EXPECT_EQ(capture->takeCalls(),
              (std::vector<std::string>{"stop", "start mic.resume.wav system.resume.wav conversation"}));
    EXPECT_EQ(capture->nextMicrophoneDeviceUID(), "usb-headset");
    EXPECT_EQ(std::count(companions->lines.begin(), companions->lines.end(),
                         "recording-safety: no-audio warning: switched microphone"),
              1);

    // While paused nothing changes.
    await(model->pauseRecording());
    const auto before = model->activeRecordingMicrophone;
    await(model->switchMicrophoneForNoAudio(MicrophoneDevice{"other", "Other"}));
    EXPECT_EQ(model->activeRecordingMicrophone, before);
}

TEST_F(RecordingTest, ARoomRecordingBecomesACallInPlaceAndAStopWaitsForTheSwitch) {
    auto model = makeRecordingModel();
    model->canRecordCalls = [] {
        return false;
    };
    await(model->beginRecording(request(MeetingCaptureMode::inPerson)));
    const Uuid id = *model->activeMeetingID();
    model->upgradeToCall("org.example.call");
    ASSERT_TRUE(main.runUntil([&] { return !model->recordingTasksInFlight(); }, std::chrono::seconds(20)));
    EXPECT_EQ(companions->lines.back(),
              "call-detection: upgrade skipped: call audio permission missing, bundleID=org.example.call");
    EXPECT_EQ(onDisk(*model, id).captureMode, MeetingCaptureMode::inPerson);

    model->canRecordCalls = [] {
        return true;
    };
    capture->takeCalls();
    capture->startAt = capture->startAt + 45;
    model->upgradeToCall("org.example.call");
    EXPECT_FALSE(model->isRecordingInRoom());
    // A stop asked for meanwhile ends the upgraded recording once the switch is done.
    await(model->stopRecording());
    EXPECT_EQ(capture->takeCalls(),
              (std::vector<std::string>{"stop", "start mic.resume.wav system.resume.wav conversation", "stop"}));
    const auto saved = onDisk(*model, id);
    EXPECT_EQ(saved.captureMode, MeetingCaptureMode::conversation);
    EXPECT_EQ(saved.upgradedToCallAt, 40);
    EXPECT_EQ(saved.status, MeetingStatus::captured);
    EXPECT_NE(std::find(companions->lines.begin(), companions->lines.end(),
                        "call-detection: upgraded to call: bundleID=org.example.call gapMs=5000"),
              companions->lines.end());
    EXPECT_NEAR(AudioFileInspector::inspect(folderOf(*model, id).microphoneAudio()).duration, 80, 0.01);
}

TEST_F(RecordingTest, ARoomRecordingWatchesTheMicrophoneChunksAloneWithAtLeastAMinute) {
    defaults.setInteger("localTranscription.silenceNudgeMinutes", 0);
    auto model = makeRecordingModel();
    await(model->beginRecording(request(MeetingCaptureMode::inPerson)));
    ASSERT_EQ(companions->watchers.size(), 1u);
    const auto& plan = companions->watchers[0]->plan;
    EXPECT_EQ(plan.chunkDirectories,
              std::vector<std::filesystem::path>{folderOf(*model, *model->activeMeetingID()).directory() /
                                                 ".mic.chunks"});
    EXPECT_EQ(plan.nudgeAfter, 60);
    EXPECT_EQ(plan.stopGrace, 300);
}

TEST_F(RecordingTest, QuietEndsOnlyTheActiveRecordingAndKeepingSnoozesTheNudge) {
    auto model = makeRecordingModel();
    await(model->beginRecording(request()));
    const Uuid id = *model->activeMeetingID();
    auto watcher = model->silenceWatcher;
    ASSERT_TRUE(watcher);

    model->handleSilenceKeepRecording(id);
    EXPECT_EQ(watcher->snoozedUntil, clock.now() + 900);

    model->handleSilenceEndAndSave(Uuid::random(), 12);
    model->handleSilenceEndAndSave(std::nullopt, 12);
    main.runPending();
    EXPECT_EQ(model->phase(), RecordingPhase::recording());

    watcher->plan.onStop(12);
    ASSERT_TRUE(main.runUntil([&] { return !model->recordingTasksInFlight(); }, std::chrono::seconds(20)));
    EXPECT_NE(std::find(companions->lines.begin(), companions->lines.end(), "saved after quiet 12"),
              companions->lines.end());
    EXPECT_EQ(onDisk(*model, id).status, MeetingStatus::captured);
}

TEST_F(RecordingTest, ASavedMeetingContinuesAsANewPartOnTheMeetingsClock) {
    auto item = saveMeeting("Weekly", Instant::fromSecondsSince1970(1'767'000'000));
    item.metadata.totalDurationSeconds = 1800;
    item.metadata.resumedAt = std::vector<Instant>{};
    library().save(item.metadata, item.artifacts);
    library().save(TranscriptDocument(item.id(), {TranscriptSegment::make(0, 5000, AudioChannel::microphone,
                                                                          std::nullopt, "Hello")}),
                   item.artifacts);
    writeCaptureFile(item.artifacts.directory() / "mic-2.wav", 1);

    auto model = makeRecordingModel();
    const auto listed = model->meetings().at(0);
    ASSERT_TRUE(model->canResumeRecording(listed));
    model->resumeSavedMeeting(listed);
    ASSERT_TRUE(main.runUntil([&] { return !model->recordingTasksInFlight(); }, std::chrono::seconds(20)));
    EXPECT_EQ(model->phase(), RecordingPhase::recording());
    EXPECT_EQ(capture->takeCalls(), std::vector<std::string>{"start mic-3.wav system-3.wav conversation"});
    EXPECT_EQ(model->recordingStartedAt(), capture->startAt - 1800);
    EXPECT_EQ(library().loadMetadata(item.artifacts).status, MeetingStatus::ready);

    capture->seconds = 12;
    await(model->stopRecording());
    const auto saved = library().loadMetadata(item.artifacts);
    EXPECT_EQ(saved.status, MeetingStatus::captured);
    ASSERT_TRUE(saved.pendingResumedPart);
    EXPECT_EQ(saved.pendingResumedPart->number, 3);
    EXPECT_EQ(saved.pendingResumedPart->baseSegmentCount, 1);
    EXPECT_DOUBLE_EQ(saved.pendingResumedPart->totalDurationSeconds, 1812);
    EXPECT_EQ(model->phase(), RecordingPhase::idle());
}

TEST_F(RecordingTest, AMeetingWithoutTranscriptOrBeingProcessedCannotBeContinued) {
    auto bare = saveMeeting("No transcript", Instant::fromSecondsSince1970(1'767'000'000));
    auto model = makeRecordingModel();
    EXPECT_FALSE(model->canResumeRecording(model->meetings().at(0)));
    library().save(TranscriptDocument(bare.id(), {}), bare.artifacts);
    model->reloadMeetings();
    EXPECT_TRUE(model->canResumeRecording(model->meetings().at(0)));
    model->processingMeetingID.set(bare.id());
    EXPECT_FALSE(model->canResumeRecording(model->meetings().at(0)));
}

TEST_F(RecordingTest, RecoveryRebuildsAnInterruptedRoomRecordingFromItsChunks) {
    auto item = saveMeeting("Cut off", Instant::fromSecondsSince1970(1'767'000'000), MeetingStatus::recording);
    item.metadata.captureMode = MeetingCaptureMode::inPerson;
    item.metadata.endedAt.reset();
    library().save(item.metadata, item.artifacts);
    {
        WaveFileSink sink(item.artifacts.microphoneAudio(), 16000, 1, nullptr, AudioLevelChannel::microphone);
        auto buffer = PCMBuffer::make(*AudioFormat::pcm16Mono(16000), 16000);
        buffer->setFrameLength(16000);
        sink.appendPreparedPCM(*buffer, 0);
    }
    // Its three automatic rebuilds at launch were used up: only the user's request rebuilds it now.
    auto recovery = std::make_shared<CrashRecoveryController>([this] { return clock.now(); });
    recovery->attach(environment.libraryRoot() / "crash-recovery.json");
    for (int attempt = 0; attempt < 3; ++attempt)
        recovery->begin({item});
    auto model = makeRecordingModel([&](AppModelServices& s) { s.crashRecovery = recovery; });
    EXPECT_FALSE(model->recordingTasksInFlight());
    model->phase.set(RecordingPhase::failed("earlier"));
    await(model->recover(model->meetings().at(0)));
    ASSERT_TRUE(model->notice());
    EXPECT_EQ(model->notice()->title, "Recording recovered");
    EXPECT_EQ(model->notice()->message,
              "Microphone chunks were assembled and verified, and the silent companion was rebuilt to the exact "
              "same duration. Source chunks remain in the meeting folder until processing succeeds.");
    const auto saved = library().loadMetadata(item.artifacts);
    EXPECT_EQ(saved.status, MeetingStatus::captured);
    EXPECT_EQ(saved.endedAt, clock.now());
    EXPECT_TRUE(std::filesystem::exists(item.artifacts.systemAudio()));

    // Never while a recording holds the capture.
    model->phase.set(RecordingPhase::recording());
    model->notice.set(std::nullopt);
    await(model->recover(model->meetings().at(0)));
    EXPECT_FALSE(model->notice());
}

TEST_F(RecordingTest, LaunchQueueingSkipsMeetingsThatFailedTwiceOrCameFromAnotherDevice) {
    auto once = saveMeeting("Once", Instant::fromSecondsSince1970(1'767'000'000), MeetingStatus::captured);
    auto twice = saveMeeting("Twice", Instant::fromSecondsSince1970(1'767'000'100), MeetingStatus::captured);
    auto remote = saveMeeting("Remote", Instant::fromSecondsSince1970(1'767'000'200), MeetingStatus::captured);
    auto model = makeRecordingModel();
    model->recordAutomaticFailure(once.id());
    model->recordAutomaticFailure(twice.id());
    model->recordAutomaticFailure(twice.id());
    model->processingHandOver.launchCandidates = [](const std::vector<MeetingListItem>& items) {
        auto sorted = items;
        std::sort(sorted.begin(), sorted.end(), [](const MeetingListItem& a, const MeetingListItem& b) {
            return a.metadata.startedAt < b.metadata.startedAt;
        });
        return sorted;
    };
    model->processingHandOver.remoteOriginMeetingIDs = [&] {
        return std::set<Uuid>{remote.id()};
    };
    model->resumeUnfinishedMeetingsAtLaunch();
    EXPECT_TRUE(model->launchQueuePending);
    EXPECT_EQ(model->processingQueue.entries, (std::vector<ProcessingQueue::Entry>{{once.id(), true}}));
    const std::vector<std::string> expected = {
        "transcription: auto-resume at launch id=" + once.id().uuidString(),
        "transcription: enqueued id=" + once.id().uuidString() + " reason=launch",
        "transcription: loop guard hit id=" + twice.id().uuidString(),
    };
    EXPECT_EQ(companions->lines, expected);
}

TEST(RecordingRecordsTest, PauseSegmentNamesSkipEveryTakenFileOrChunkFolder) {
    TestEnvironment environment;
    const auto folder = environment.root() / "meeting";
    std::filesystem::create_directories(folder);
    const auto pick = [&] {
        return RecordingRecords::unusedPauseSegmentURLs(folder / "mic-2.wav", folder / "system-2.wav");
    };
    EXPECT_EQ(pick().first.filename(), "mic-2.resume.wav");
    EXPECT_EQ(pick().second.filename(), "system-2.resume.wav");
    writeFile(folder / "system-2.resume.wav", "x");
    EXPECT_EQ(pick().first.filename(), "mic-2.resume-2.wav");
    std::filesystem::create_directories(folder / ".mic-2.resume-2.chunks");
    EXPECT_EQ(pick().second.filename(), "system-2.resume-3.wav");
    EXPECT_EQ(RecordingRecords::roundedMilliseconds(1.0005), 1001);
    EXPECT_EQ(RecordingRecords::atLeastOneMinute(-3, 10), 1);
    EXPECT_EQ(RecordingRecords::atLeastOneMinute(std::nullopt, 10), 10);
    EXPECT_EQ(RecordingRecords::recordedSecondsAtStop(std::nullopt, Instant::fromSecondsSince1970(10),
                                                      Instant::fromSecondsSince1970(5)),
              0);
}

TEST_F(RecordingTest, AStartCancelsTheProcessingRunThatHoldsTheSlotAndWaitsForItsEnd) {
    auto model = makeRecordingModel();
    // A run of a meeting without a transcript yet: a recording may not run beside it.
    const Uuid processed = Uuid::random();
    model->processingMeetingID.set(processed);
    const auto run = ModelTask::start(main, [this, model](std::shared_ptr<ModelTask> self) -> Task<> {
        auto stopped = std::make_shared<MainEvent>(main);
        std::stop_callback whenStopped(self->token(), [this, stopped] { main.post([stopped] { stopped->set(); }); });
        co_await *stopped;
        model->processingMeetingID.set(std::nullopt);
    });
    model->processingTask = run;
    main.runPending();

    await(model->beginRecording(request(MeetingCaptureMode::conversation, "Standup")));

    EXPECT_TRUE(run->isCancelled());
    EXPECT_TRUE(run->hasEnded());
    EXPECT_EQ(model->phase().kind(), Case::recording);
    EXPECT_FALSE(model->processingMeetingID()) << "the cancelled run let go of the slot";
}

} // namespace
} // namespace lumivane::testing
