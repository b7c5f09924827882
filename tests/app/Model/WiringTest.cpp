#include "WiringFixture.h"

#include <cmath>
#include <limits>

namespace lumivane::testing {
namespace {

using Calls = std::vector<std::string>;

// The list without the people rebuilds every write of the meeting list asks for.
Calls withoutRebuilds(Calls calls) {
    calls.erase(std::remove(calls.begin(), calls.end(), "schedulePeopleRebuild"), calls.end());
    return calls;
}

bool contains(const Calls& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// Recording operations that log which one the model called.
std::function<RecordingOperations(std::weak_ptr<LumivaneAppModel>)> loggingOperations(std::shared_ptr<NeighbourLog> log) {
    return [log](std::weak_ptr<LumivaneAppModel>) {
        RecordingOperations operations;
        operations.failActiveCapture = [log](std::exception_ptr) { log->calls.push_back("failActiveCapture"); };
        operations.finishCapture = [log](const CaptureResult&) { log->calls.push_back("finishCapture"); };
        operations.stopRecording = [log] { log->calls.push_back("stopRecording"); };
        operations.startFromCallSuggestion = [log] { log->calls.push_back("startFromCallSuggestion"); };
        operations.resumeUnfinishedMeetingsAtLaunch = [log] { log->calls.push_back("resumeUnfinished"); };
        operations.recoverInterruptedRecordingsAtLaunch = [log] { log->calls.push_back("recoverInterrupted"); };
        operations.restoreDeletedMeeting = [log](const Uuid&) { log->calls.push_back("restoreDeletedMeeting"); };
        return operations;
    };
}

TEST_F(WiringTest, InputLevelsAreClampedAndEqualReadingsWriteOnce) {
    auto model = makeWired(false);
    auto& level = *model->services().inputLevel;
    capture->onInputLevel(0.5);
    EXPECT_FALSE(level.level) << "readings count only while the level accepts them";

    level.acceptsReadings = true;
    const std::vector<std::pair<double, double>> cases = {
        {std::nan(""), 0}, {std::numeric_limits<double>::infinity(), 0}, {-0.3, 0}, {0, 0}, {1.7, 1}, {0.42, 0.42}};
    for (const auto& [reading, stored] : cases) {
        level.level.reset();
        capture->onInputLevel(reading);
        EXPECT_EQ(level.level, stored) << reading;
    }
}

TEST_F(WiringTest, AnUnexpectedCaptureEndingReachesOnlyTheMeetingStillActive) {
    auto model = makeWired(false, [&](AppModelServices& s) { s.makeRecordingOperations = loggingOperations(log); });
    takeCalls();
    const CaptureResult result(clock.now(), clock.now() + 5, "mic.wav", "system.wav", 80000, 80000);

    capture->onUnexpectedEnding(result);
    main.runPending();
    EXPECT_TRUE(takeCalls().empty()) << "no active meeting: nothing";

    const Uuid meeting = Uuid::random();
    model->activeMeetingID.set(meeting);
    capture->onUnexpectedEnding(result);
    model->activeMeetingID.set(Uuid::random());
    main.runPending();
    EXPECT_FALSE(contains(takeCalls(), "finishCapture")) << "the meeting stopped being active before the task ran";

    model->activeMeetingID.set(meeting);
    capture->onUnexpectedEnding(result);
    capture->onUnexpectedEnding(std::make_exception_ptr(std::runtime_error("device gone")));
    main.runPending();
    EXPECT_EQ(takeCalls(), (Calls{"finishCapture", "failActiveCapture"}));
}

TEST_F(WiringTest, AnEndingThatBeginsStopsTheSilenceWatchAndMovesOnlyRunningPhases) {
    struct Watch : SilenceWatcher {
        explicit Watch(std::shared_ptr<NeighbourLog> log) : log(std::move(log)) {}
        void stop() override { log->calls.push_back("silence.stop"); }
        std::shared_ptr<NeighbourLog> log;
    };
    auto model = makeWired(false);
    model->activeMeetingID.set(Uuid::random());
    const std::vector<std::pair<RecordingPhase, RecordingPhase>> cases = {
        {RecordingPhase::paused(), RecordingPhase::paused()},
        {RecordingPhase::stopFailed("disk full"), RecordingPhase::stopping()},
        {RecordingPhase::recording(), RecordingPhase::stopping()},
        {RecordingPhase::preparing(), RecordingPhase::stopping()},
        {RecordingPhase::idle(), RecordingPhase::idle()},
    };
    for (const auto& [before, after] : cases) {
        model->phase.set(before);
        model->silenceWatcher = std::make_unique<Watch>(log);
        takeCalls();
        capture->onUnexpectedEndingBegan();
        EXPECT_EQ(model->phase(), after);
        EXPECT_FALSE(model->silenceWatcher);
        EXPECT_TRUE(contains(takeCalls(), "silence.stop"));
    }
}

TEST_F(WiringTest, ARefusedPasteIsAProblemNoticeWithTheStandardMessageByDefault) {
    auto model = makeWired(false);
    notifications->pasteProblem.post(nlohmann::json::object());
    main.runPending();
    ASSERT_TRUE(model->notice());
    EXPECT_EQ(model->notice()->title, "Paste not added");
    EXPECT_EQ(model->notice()->message, "That paste was too large to add.");
    EXPECT_EQ(model->notice()->kind, AppNotice::Kind::problem);
    EXPECT_FALSE(model->notice()->needsAction);

    notifications->pasteProblem.post(nlohmann::json{{"message", "Images cannot be pasted here."}});
    main.runPending();
    EXPECT_EQ(model->notice()->message, "Images cannot be pasted here.");

    model.reset();
    notifications->pasteProblem.post(nlohmann::json::object());
    EXPECT_EQ(main.runPending(), 0u) << "a model that is gone no longer listens";
}

TEST_F(WiringTest, TheNoAudioSwitchEndsTheWarningOnlyWhenTurnedOff) {
    switches->states["noAudioWarning"] = false;
    auto model = makeWired(false);
    takeCalls();
    main.runPending();
    EXPECT_EQ(takeCalls(), (Calls{"noAudio.end", "capture.clearNoAudio"})) << "already off when built: ends once";

    switches->set("noAudioWarning", true);
    main.runPending();
    EXPECT_TRUE(takeCalls().empty());
    switches->set("noAudioWarning", false);
    main.runPending();
    EXPECT_EQ(takeCalls(), (Calls{"noAudio.end", "capture.clearNoAudio"}));

    // The warning speaks through the announcer without the model.
    noAudio->announce("No audio from the microphone");
    EXPECT_EQ(announced, Calls{"No audio from the microphone"});
}

TEST_F(WiringTest, BecomingActiveRunsItsStepsInOrder) {
    auto model = makeWired(true);
    runUntil([&] { return contains(log->calls, "recentlyDeleted.purgeAtLaunchIfDue"); });
    main.runPending();
    takeCalls();
    notifications->didBecomeActive.post();
    main.runPending();
    // A test run does not watch permissions.
    EXPECT_EQ(takeCalls(), (Calls{"sync.appBecameActive", "linkedFolderAppBecameActive", "syncRecoveredCards"}));
}

TEST_F(WiringTest, APurgeWithoutSyncOrBackupsStillClearsNoticesAndLinks) {
    const auto meeting = saveMeeting("Gone", clock.now());
    auto model = makeWired(false);
    auto notice = AppNotice::make("Meeting could not be moved", "", AppNotice::Kind::problem);
    notice.meetingID = meeting.id();
    model->notice.set(notice);
    ASSERT_EQ(model->noticeCenter.recentMessages().size(), 1u);
    const auto revision = model->linkRevision;
    takeCalls();

    model->recentlyDeleted->purgedHandler({meeting.id()}, true);
    EXPECT_TRUE(model->noticeCenter.recentMessages().empty());
    EXPECT_EQ(takeCalls(), Calls{"rememberPurgedLinks 1"});
    EXPECT_EQ(model->linkRevision, revision + 1);
}

TEST_F(WiringTest, TheTranscriptProviderFeedsTheLiveTranscriptUntilALiveTranscriberRuns) {
    provider->segments = {TranscriptSegment::make(0, 900, AudioChannel::microphone, std::nullopt, "[music]"),
                          TranscriptSegment::make(1000, 2000, AudioChannel::microphone, std::nullopt, "Hello")};
    auto model = makeWired(false);
    ASSERT_EQ(model->liveTranscriptSegments().size(), 1u) << "speech only";
    EXPECT_EQ(model->liveTranscriptSegments()[0].text, "Hello");

    provider->onSegmentsChanged({});
    EXPECT_TRUE(model->liveTranscriptSegments().empty());
    model->liveMeetingTranscriber = std::make_shared<LiveMeetingTranscriber>(MeetingMetadata(), MeetingArtifacts("x"));
    provider->onSegmentsChanged(provider->segments);
    EXPECT_TRUE(model->liveTranscriptSegments().empty()) << "the live transcriber's transcript is the one shown";
}

TEST_F(WiringTest, NotificationResponsesRouteToTheModel) {
    const auto meeting = saveMeeting("Standup", clock.now());
    auto model = makeWired(true, [&](AppModelServices& s) { s.makeRecordingOperations = loggingOperations(log); });
    bool windowOpened = false;
    model->openMainWindow = [&] { windowOpened = true; };
    auto& delegate = *model->silenceNotificationDelegate;
    takeCalls();

    delegate.onOpenMeeting(Uuid::random());
    EXPECT_FALSE(windowOpened);
    delegate.onOpenMeeting(meeting.id());
    EXPECT_TRUE(windowOpened);
    EXPECT_EQ(model->selectedMeetingID(), meeting.id());
    EXPECT_TRUE(contains(takeCalls(), "activate"));

    // The dozu map is off, and a malformed key names no month: nothing either way.
    windowOpened = false;
    delegate.onOpenDozuMonth("2026-13");
    delegate.onOpenDozuMonth("2026-05");
    EXPECT_FALSE(windowOpened);

    delegate.onCallMuteApp("us.zoom.xos");
    EXPECT_EQ(model->transcriptionPreferences->mutedCallAppBundleIDs, std::set<std::string>{"us.zoom.xos"});
    EXPECT_FALSE(delegate.onMeetingReminder("reminder-1"));

    // Ending a call ends only a call recording.
    takeCalls();
    model->activeMetadata = meeting.metadata;
    model->activeMetadata->captureMode = MeetingCaptureMode::inPerson;
    model->phase.set(RecordingPhase::recording());
    delegate.onCallEndAndSave();
    main.runPending();
    EXPECT_FALSE(contains(takeCalls(), "stopRecording"));
    model->activeMetadata->captureMode = MeetingCaptureMode::conversation;
    detector->callEndCountdown.bundleID = "us.zoom.xos";
    delegate.onCallEndAndSave();
    main.runPending();
    const auto calls = takeCalls();
    EXPECT_TRUE(contains(calls, "callDetector.event keep recording"));
    EXPECT_TRUE(contains(calls, "stopRecording"));
    EXPECT_FALSE(detector->callEndCountdown.bundleID);

    delegate.onCallKeepRecording();
    EXPECT_EQ(takeCalls(), Calls{"callDetector.event none"});
}

TEST_F(WiringTest, AReducedRunStartsNoServicesAndNoLaunchWork) {
    auto model = makeWired(false, [&](AppModelServices& s) { s.makeRecordingOperations = loggingOperations(log); });
    main.runPending();
    const auto calls = takeCalls();
    for (const auto& started : {"sync.made", "backups.made", "callDetector.made", "resumeUnfinished",
                                "loadNoteEditTimes", "refreshModelCatalogs"})
        EXPECT_FALSE(contains(calls, started)) << started;
    EXPECT_FALSE(model->librarySync);
    EXPECT_FALSE(model->backups);
    EXPECT_FALSE(model->callDetector);
}

TEST_F(WiringTest, AFullTestRunAttachesServicesAndRunsLaunchWorkInOrder) {
    defaults.setBoolean("sync.enabled", true);
    std::vector<std::string> excluded;
    auto model = makeWired(true, [&](AppModelServices& s) {
        s.makeRecordingOperations = loggingOperations(log);
        s.speakerBleedCleanup = [sharedLog = log](const ArtifactStore&, UserDefaults&, const std::set<Uuid>&) {
            throw std::runtime_error("transcript damaged");
        };
    });
    EXPECT_EQ(withoutRebuilds(takeCalls()), (Calls{"crash.attach crash-recovery.json", "words.attach word-fixes.json",
                                  "attachNoticeBoard", "sync.made", "backups.made", "backups.refreshStatus",
                                  "callDetector.made", "callDetector.start", "resumeUnfinished",
                                  "recoverInterrupted"}));
    runUntil([&] { return contains(log->calls, "recentlyDeleted.purgeAtLaunchIfDue"); });
    main.runPending();
    // No start-up tasks of a normal run under a test runner; the clean-up's failure does not stop the rest.
    EXPECT_EQ(withoutRebuilds(takeCalls()), (Calls{"sync.startEngine", "startWatchingLinkedFolders", "refreshModelCatalogs",
                                  "loadNoteEditTimes", "indexArtifactMeetings", "refreshMeetingPeople",
                                  "retitleOldGuessedTitlesOnce", "scheduleTranscriptSweeps",
                                  "recentlyDeleted.purgeAtLaunchIfDue"}));
    ASSERT_TRUE(model->notice());
    EXPECT_EQ(model->notice()->title, "Transcript cleanup could not finish");
    EXPECT_EQ(model->notice()->kind, AppNotice::Kind::problem);
}

TEST_F(WiringTest, ManagedOnDeviceOnlyKeepsSyncOffButBackupsOn) {
    auto model = makeWired(true, [](AppModelServices& s) { s.managedOnDeviceOnly = true; });
    EXPECT_FALSE(model->librarySync);
    EXPECT_TRUE(model->backups);
    main.runPending();
    EXPECT_FALSE(contains(takeCalls(), "sync.startEngine"));
}

TEST_F(WiringTest, WithoutSyncEnabledTheControllerIsAttachedButItsEngineWaits) {
    auto model = makeWired(true);
    EXPECT_TRUE(model->librarySync);
    runUntil([&] { return contains(log->calls, "recentlyDeleted.purgeAtLaunchIfDue"); });
    EXPECT_FALSE(contains(takeCalls(), "sync.startEngine"));
}

TEST_F(WiringTest, ALibraryElsewhereRunsWithoutSyncAndBackups) {
    auto model = makeWired(true, [&](AppModelServices& s) {
        s.defaultFolderStore = [this] { return MeetingFolderStore(environment.home() / "elsewhere" / "folders.json"); };
    });
    EXPECT_FALSE(model->librarySync);
    EXPECT_FALSE(model->backups);
    EXPECT_FALSE(model->notice()) << "no notice for a library sync cannot reach";
}

TEST_F(WiringTest, TheCallDetectorAsksTheModelAndFallsBackOnceItIsGone) {
    auto model = makeWired(true);
    ASSERT_TRUE(detector);
    const auto& hooks = detector->hooks;
    model->transcriptionPreferences->callDetectionEnabled = true;
    EXPECT_TRUE(hooks.isEnabled());
    EXPECT_FALSE(hooks.isRecordingAtAll());
    model->isInstantStartPending.set(true);
    EXPECT_TRUE(hooks.isRecordingAtAll());
    model->isInstantStartPending.set(false);

    const auto room = saveMeeting("Room", clock.now());
    model->activeMetadata = room.metadata;
    model->activeMetadata->captureMode = MeetingCaptureMode::inPerson;
    model->phase.set(RecordingPhase::recording());
    EXPECT_TRUE(hooks.isRecordingInRoom());
    EXPECT_FALSE(hooks.isRecordingCallMode());
    EXPECT_EQ(hooks.recordingStartedAt(), room.metadata.startedAt);
    model->activeResume = SavedMeetingResume{};
    EXPECT_FALSE(hooks.isRecordingInRoom()) << "a resumed part is not upgraded";

    auto keep = std::move(model->callDetector);
    model.reset();
    main.runPending();
    EXPECT_FALSE(hooks.isEnabled());
    EXPECT_TRUE(hooks.isRecordingAtAll());
    EXPECT_FALSE(hooks.isRecordingInRoom());
    EXPECT_TRUE(hooks.mutedBundleIDs().empty());
    EXPECT_EQ(hooks.callEndPreference(), "never");
    EXPECT_FALSE(hooks.recordingStartedAt());
}

struct BackupSettingsCase {
    std::string name;
    std::map<std::string, nlohmann::json> stored;
    bool enabled;
    bool includesRecordings;
    bool includesKept;
    bool needsCodeSave;
    std::optional<std::string> placeKind;
};

TEST_F(WiringTest, BackupsStartFromTheirStoredSettings) {
    const std::string folderKind = nlohmann::json{{"$data", "ImZvbGRlciI="}}.dump(); // "folder" as JSON bytes
    const std::vector<BackupSettingsCase> cases = {
        {"nothing stored", {}, false, false, true, false, std::nullopt},
        {"flags", {{"backups.enabled", true}, {"backups.includeRecordings", true}, {"backups.includeKept", false}},
         true, true, false, false, std::nullopt},
        {"texts and numbers",
         {{"backups.enabled", "YES"}, {"backups.includeKept", "false"}, {"backups.includeRecordings", 1},
          {"backups.needsCodeSave", 1}},
         true, false, true, true, std::nullopt},
        {"place kind", {{"backups.placeKind", nlohmann::json::parse(folderKind)}}, false, false, true, false,
         std::string("folder")},
        {"damaged place kind", {{"backups.placeKind", nlohmann::json{{"$data", "bm90IGpzb24="}}}, {"backups.enabled", true}},
         true, false, true, false, std::nullopt},
    };
    for (const auto& c : cases) {
        InMemoryUserDefaults settings;
        for (const auto& [key, value] : c.stored)
            settings.setValue(key, value);
        auto model = makeWired(true, [&](AppModelServices& s) { s.defaults = &settings; });
        ASSERT_TRUE(backups) << c.name;
        const BackupSetup setup = backups->setup;
        EXPECT_EQ(setup.isEnabled, c.enabled) << c.name;
        EXPECT_EQ(setup.includesRecordings, c.includesRecordings) << c.name;
        EXPECT_EQ(setup.includesKeptMeetings, c.includesKept) << c.name;
        EXPECT_EQ(setup.needsCodeSave, c.needsCodeSave) << c.name;
        EXPECT_EQ(setup.placeKind, c.placeKind) << c.name;
        EXPECT_FALSE(setup.lastSuccessAt) << c.name;

        model->phase.set(RecordingPhase::recording());
        EXPECT_EQ(setup.hold(), "recording");
        model->phase.set(RecordingPhase::idle());
        model.reset();
        main.runPending();
        EXPECT_FALSE(setup.hold()) << "no hold once the model is gone";
        EXPECT_FALSE(setup.retainsAudioForever());
        backups = nullptr;
    }
}

TEST_F(WiringTest, CompanionsAreBuiltOnceOnFirstRead) {
    int built = 0;
    auto model = makeWired(false, [&](AppModelServices& s) {
        s.makeAutoDelete = [&](std::weak_ptr<LumivaneAppModel>) {
            ++built;
            return std::make_unique<AutoDeleteController>();
        };
    });
    EXPECT_EQ(built, 0);
    auto* first = &model->autoDelete();
    EXPECT_EQ(&model->autoDelete(), first);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(&model->people(), &model->people());
    EXPECT_EQ(&model->dozuMapHost(), &model->dozuMapHost());
    EXPECT_TRUE(model->crashReportsLink()->model.expired());
    model->crashReports();
    EXPECT_EQ(model->crashReportsLink()->model.lock(), model);
}

TEST_F(WiringTest, EveryListWriteRaisesTheLinkRevisionAndAsksForAPeopleRebuild) {
    auto model = makeWired(false);
    const auto revision = model->linkRevision;
    takeCalls();
    model->meetings.set({});
    model->meetings.set({});
    EXPECT_EQ(model->linkRevision, revision + 2);
    EXPECT_EQ(takeCalls(), (Calls{"schedulePeopleRebuild", "schedulePeopleRebuild"}));
}

} // namespace
} // namespace lumivane::testing
