#include "app/Model/AppText.h"
#include "app/Model/LumivaneAppModel.h"
#include "core/Notes/NoteListEditing.h"
#include "core/Transcription/TranscriptNonSpeech.h"
#include "core/Words/WordFixHints.h"

#include <cmath>

namespace lumivane {

namespace {

// A "yyyy-MM" key naming a month.
bool isMonthKey(const std::string& key) {
    if (key.size() != 7 || key[4] != '-')
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (i != 4 && (key[i] < '0' || key[i] > '9'))
            return false;
    }
    const int month = (key[5] - '0') * 10 + (key[6] - '0');
    return month >= 1 && month <= 12;
}

double clampedInputLevel(double level) {
    if (!std::isfinite(level) || level <= 0)
        return 0;
    return level > 1 ? 1 : level;
}

bool recordsCallMode(const LumivaneAppModel& model) {
    return model.phase().kind() == RecordingPhase::Case::recording && model.activeMetadata &&
           model.activeMetadata->captureMode == MeetingCaptureMode::conversation;
}

std::vector<std::string> backupPlaceKinds() { return {"iCloudDrive", "cloudFolder", "drive", "folder"}; }

} // namespace

// --- Observers and callbacks ---

void LumivaneAppModel::wireWordFixSources() {
    std::weak_ptr<WordsModel> words = services_.words;
    transcriptionPreferences->wordFixes = [words] {
        const auto held = words.lock();
        return held ? held->fixes() : std::vector<WordFix>{};
    };
    for (const auto& session : {services_.liveTranscription, services_.liveSystemTranscription}) {
        if (!session->takesContextualStrings())
            continue;
        session->contextualStrings = [words] {
            const auto held = words.lock();
            return held ? WordFixHints::contextualStrings(held->book().fixes(), std::nullopt)
                        : std::vector<std::string>{};
        };
    }
}

void LumivaneAppModel::wireRepublishing() {
    auto republish = [this] {
        announcer_.announce();
    };
    wordsObservation = services_.words->changes.subscribe(republish);
    crashRecoveryObservation = services_.crashRecovery->changes.subscribe(republish);
    watchesPermissionsForNotices = peopleUsesRealStores;
    services_.upkeep->attachNoticeBoard();
    if (services_.noteProgress) {
        // The tracker keeps its observers for its life: this one holds the model weakly.
        std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
        services_.noteProgress->addObserver([weak] {
            if (const auto model = weak.lock())
                model->announcer_.announce();
        });
    }
}

void LumivaneAppModel::wireModelEvents() {
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    MainExecutor* main = services_.main;
    foregroundObserver = services_.notifications->didBecomeActive.observe([weak, main] {
        main->post([weak] {
            if (const auto model = weak.lock())
                model->appBecameActive();
        });
    });
    pasteProblemObserver = services_.notifications->pasteProblem.observe([weak, main](const nlohmann::json& info) {
        std::string message = NotePasteLimits::tooLargeMessage();
        if (info.is_object()) {
            const auto given = info.find("message");
            if (given != info.end() && given->is_string())
                message = given->get<std::string>();
        }
        main->post([weak, message] {
            if (const auto model = weak.lock())
                model->notice.set(AppNotice::make(appText("Paste not added"), message, AppNotice::Kind::problem));
        });
    });
}

void LumivaneAppModel::appBecameActive() {
    // Each step may end the model's life (a notice action, a sync callback): look again before each.
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    retryRoughNoteIfNeeded("foreground");
    if (weak.expired())
        return;
    if (librarySync)
        librarySync->appBecameActive();
    if (weak.expired())
        return;
    noteOwner().noteUse();
    if (weak.expired())
        return;
    services_.upkeep->linkedFolderAppBecameActive();
    if (weak.expired())
        return;
    services_.upkeep->syncRecoveredCards(services_.crashRecovery->entries());
    if (watchesPermissionsForNotices)
        services_.upkeep->syncPermissionCards();
}

void LumivaneAppModel::wireRecentlyDeleted(const Arguments&) {
    if (!store)
        return;
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    MainExecutor* main = services_.main;
    recentlyDeleted = services_.makeRecentlyDeleted(store->rootDirectory(), syncBusyCheck(shared_from_this()));
    if (!recentlyDeleted)
        return;
    recentlyDeleted->restoreHandler = [weak, main](const Uuid& meetingID) {
        main->post([weak, meetingID] {
            const auto model = weak.lock();
            if (model && model->recordingOperations.restoreDeletedMeeting)
                model->recordingOperations.restoreDeletedMeeting(meetingID);
        });
    };
    recentlyDeleted->onChange = [weak] {
        const auto model = weak.lock();
        if (model && model->librarySync)
            model->librarySync->refreshRecentlyDeleted();
    };
    recentlyDeleted->purgedHandler = [weak](const std::vector<Uuid>& purged, bool everywhere) {
        if (auto model = weak.lock(); model && model->librarySync)
            model->librarySync->meetingsPurged(purged, everywhere);
        if (auto model = weak.lock(); model && model->backups)
            model->backups->meetingsPurged(purged);
        if (auto model = weak.lock())
            model->noticeCenter.removeMessages(std::set<Uuid>(purged.begin(), purged.end()));
        if (auto model = weak.lock())
            model->services_.upkeep->rememberPurgedLinks(purged);
        if (auto model = weak.lock())
            model->linkRevision += 1;
    };
}

void LumivaneAppModel::wireTranscriptProvider() {
    liveTranscriptSegments.set(TranscriptNonSpeech::speechOnly(services_.transcriptProvider->segments));
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    services_.transcriptProvider->onSegmentsChanged = [weak](const std::vector<TranscriptSegment>& segments) {
        const auto model = weak.lock();
        // While a live meeting transcriber runs, its transcript is the one shown.
        if (!model || model->liveMeetingTranscriber)
            return;
        model->liveTranscriptSegments.set(TranscriptNonSpeech::speechOnly(segments));
    };
}

void LumivaneAppModel::wireCapture() {
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    MainExecutor* main = services_.main;
    auto& capture = *services_.captureController;
    capture.onUnexpectedEnding = [weak, main](const CaptureEnding& ending) {
        const auto model = weak.lock();
        if (!model || !model->activeMeetingID())
            return;
        const Uuid meetingID = *model->activeMeetingID();
        main->post([weak, meetingID, ending] {
            const auto held = weak.lock();
            if (!held || held->activeMeetingID() != meetingID)
                return;
            auto& operations = held->recordingOperations;
            if (const auto* failure = std::get_if<std::exception_ptr>(&ending)) {
                if (operations.failActiveCapture)
                    operations.failActiveCapture(*failure);
            } else if (operations.finishCapture) {
                operations.finishCapture(std::get<CaptureResult>(ending));
            }
        });
    };
    wireNoAudioWarning();
    capture.onInputLevel = [weak](double level) {
        if (const auto model = weak.lock())
            model->inputLevelArrived(level);
    };
    capture.onUnexpectedEndingBegan = [weak] {
        if (const auto model = weak.lock())
            model->unexpectedEndingBegan();
    };
}

void LumivaneAppModel::inputLevelArrived(double level) {
    auto& input = *services_.inputLevel;
    if (!input.acceptsReadings)
        return;
    const double clamped = clampedInputLevel(level);
    if (!input.level || *input.level != clamped)
        input.level = clamped;
}

void LumivaneAppModel::unexpectedEndingBegan() {
    if (!activeMeetingID())
        return;
    if (silenceWatcher) {
        silenceWatcher->stop();
        silenceWatcher.reset();
    }
    const auto kind = phase().kind();
    if (kind == RecordingPhase::Case::stopFailed || kind == RecordingPhase::Case::preparing ||
        kind == RecordingPhase::Case::recording)
        phase.set(RecordingPhase::stopping());
}

void LumivaneAppModel::wireNoAudioWarning() {
    // The announcer holds nothing of the model: it only speaks.
    services_.noAudio->announce = [announce = services_.postAccessibilityAnnouncement](const std::string& text) {
        announce(text);
    };
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    MainExecutor* main = services_.main;
    noAudioSwitchObservation = services_.featureSwitches->observe("noAudioWarning", [weak, main](bool on) {
        if (on)
            return;
        main->post([weak] {
            if (const auto model = weak.lock()) {
                model->services_.noAudio->end();
                model->clearNoAudioSignals();
            }
        });
    });
}

void LumivaneAppModel::clearNoAudioSignals() {
    if (services_.captureController->offersNoAudioSignals())
        services_.captureController->clearNoAudioSignals();
}

void LumivaneAppModel::wireNotificationResponses() {
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    MainExecutor* main = services_.main;
    auto delegate = std::make_shared<SilenceNotificationResponseDelegate>();
    delegate->onEndAndSave = [weak](std::optional<Uuid> meetingID) {
        const auto model = weak.lock();
        if (model && model->recordingOperations.handleSilenceEndAndSave)
            model->recordingOperations.handleSilenceEndAndSave(meetingID, std::nullopt);
    };
    delegate->onKeepRecording = [weak](std::optional<Uuid> meetingID) {
        const auto model = weak.lock();
        if (model && model->recordingOperations.handleSilenceKeepRecording)
            model->recordingOperations.handleSilenceKeepRecording(meetingID);
    };
    delegate->onCallStart = [weak] {
        const auto model = weak.lock();
        if (!model)
            return;
        model->services_.activateApplication();
        if (model->recordingOperations.startFromCallSuggestion)
            model->recordingOperations.startFromCallSuggestion();
    };
    delegate->onCallMuteApp = [weak](const std::string& bundleID) {
        const auto model = weak.lock();
        if (!model)
            return;
        auto muted = model->transcriptionPreferences->mutedCallAppBundleIDs;
        muted.insert(bundleID);
        model->transcriptionPreferences->setMutedCallAppBundleIDs(std::move(muted));
    };
    delegate->onCallEndAndSave = [weak, main] {
        main->post([weak] {
            const auto model = weak.lock();
            if (!model || !recordsCallMode(*model))
                return;
            model->endCallEndCountdown();
            if (model->recordingOperations.stopRecording)
                model->recordingOperations.stopRecording();
        });
    };
    delegate->onCallKeepRecording = [weak] {
        if (const auto model = weak.lock())
            model->endCallEndCountdown();
    };
    delegate->onMeetingStart = [weak](const std::string& requestIdentifier) {
        const auto model = weak.lock();
        if (!model)
            return;
        model->services_.activateApplication();
        if (model->recordingOperations.startFromMeetingReminder)
            model->recordingOperations.startFromMeetingReminder(requestIdentifier);
    };
    delegate->onMeetingReminder = [weak](const std::string& requestIdentifier) {
        const auto model = weak.lock();
        return model && model->services_.upcomingMeetings->presentScheduledReminder(requestIdentifier);
    };
    delegate->onOpenMeeting = [weak](const Uuid& meetingID) {
        const auto model = weak.lock();
        if (!model || !model->openMeetingFromNotification(meetingID))
            return;
        if (model->openMainWindow)
            model->openMainWindow();
        model->services_.activateApplication();
    };
    delegate->onOpenDozuMonth = [weak](const std::string& monthKey) {
        const auto model = weak.lock();
        if (!model || !model->dozuMapHost().dozuMapSwitchedOn() || !isMonthKey(monthKey))
            return;
        model->dozuMapHost().showDozuMapMonth(monthKey);
        if (model->openMainWindow)
            model->openMainWindow();
        model->services_.activateApplication();
    };
    silenceNotificationDelegate = std::move(delegate);
    services_.preparedStart->attach();
}

void LumivaneAppModel::endCallEndCountdown() {
    if (!callDetector)
        return;
    auto& countdown = callDetector->callEndCountdown;
    if (countdown.bundleID) {
        countdown.bundleID.reset();
        countdown.deadline.reset();
        callDetector->handleCallEndEvent(CallEndEvent{"keep recording"});
    } else {
        callDetector->handleCallEndEvent(CallEndEvent{});
    }
}

// --- Services and start-up work ---

void LumivaneAppModel::attachLibraryServices(const Arguments& arguments) {
    if (!arguments.loadsAuxiliaryStores || !store || !folderStore)
        return;
    std::shared_ptr<LibraryAccess> access;
    try {
        access = services_.makeLibraryAccess(*store, folderStore->url(), syncBusyCheck(shared_from_this()));
    } catch (const std::exception&) {
        // This run goes without sync and backups; the library itself is unaffected.
        return;
    }
    if (!access)
        return;
    const bool syncForbidden = services_.managedOnDeviceOnly.value_or(false) ||
                               !services_.managedSyncAllowed.value_or(true);
    if (!syncForbidden) {
        if (auto controller = services_.makeLibrarySync(access)) {
            attachLibrarySync(std::move(controller));
            std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
            services_.main->post([weak] {
                const auto model = weak.lock();
                if (model && model->librarySync && model->services_.defaults->boolean("sync.enabled") == true)
                    model->librarySync->startEngine();
            });
        }
    }
    attachBackups(access);
}

void LumivaneAppModel::attachBackups(std::shared_ptr<LibraryAccess> access) {
    auto& defaults = *services_.defaults;
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    BackupSetup setup;
    setup.access = access;
    setup.hold = [weak]() -> std::optional<std::string> {
        const auto model = weak.lock();
        return model ? model->backupHold() : std::nullopt;
    };
    setup.retainsAudioForever = [weak] {
        const auto model = weak.lock();
        return model && model->transcriptionPreferences->retainAudioForever;
    };
    setup.log = [diagnostics = services_.diagnostics](const std::string& line) {
        diagnostics->append(line, "backups");
    };
    // Two of the switches count only when stored as flags; the others take the lenient reading.
    setup.includesRecordings = defaults.boolean("backups.includeRecordings").value_or(false);
    setup.isEnabled = defaults.booleanReading("backups.enabled");
    setup.includesKeptMeetings = defaults.boolean("backups.includeKept").value_or(true);
    setup.needsCodeSave = defaults.booleanReading("backups.needsCodeSave");
    setup.codeChanged = defaults.booleanReading("backups.codeChanged");
    setup.lastSuccessAt = defaults.date("backups.lastSuccessAt");
    if (const auto bytes = defaults.data("backups.placeKind")) {
        const auto decoded = nlohmann::json::parse(*bytes, nullptr, false);
        if (decoded.is_string()) {
            const auto kinds = backupPlaceKinds();
            const auto kind = decoded.get<std::string>();
            if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end())
                setup.placeKind = kind;
        }
    }
    auto controller = services_.makeBackups(std::move(setup));
    if (!controller)
        return;
    controller->refreshStatus();
    attachBackups(std::move(controller), std::move(access));
}

void LumivaneAppModel::attachBackups(std::shared_ptr<BackupController> controller, std::shared_ptr<LibraryAccess>) {
    backups = std::move(controller);
}

std::optional<std::string> LumivaneAppModel::backupHold() const {
    if (phase().holdsRecording())
        return std::string("recording");
    if (processingMeetingID() || writingNoteMeetingID() || enhancingMeetingID() || rewritingMeetingID())
        return std::string("writingNote");
    return std::nullopt;
}

bool LumivaneAppModel::isRecordingInRoom() const {
    return phase().kind() == RecordingPhase::Case::recording && !activeResume && !upgradeTask && activeMetadata &&
           activeMetadata->captureMode == MeetingCaptureMode::inPerson;
}

void LumivaneAppModel::startStartupTasks() {
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    auto task = [weak, main = services_.main](std::function<void(LumivaneAppModel&)> work) {
        main->post([weak, work = std::move(work)] {
            if (const auto model = weak.lock())
                work(*model);
        });
    };
    task([](LumivaneAppModel& model) {
        const auto resealed = model.people().finishPendingReseal();
        const auto changed = model.people().backfillIfNeeded(false);
        if (resealed.value_or(0) > 0 || changed.value_or(0) > 0)
            model.services_.upkeep->peopleFilesChanged();
    });
    task([](LumivaneAppModel& model) { model.dozuMapHost().start(); });
    task([](LumivaneAppModel& model) { model.services_.upkeep->startSpotlight(); });
    task([](LumivaneAppModel& model) {
        auto& webhooks = model.webhooks();
        if (webhooks.hasPendingDeliveries() || webhooks.hasFailures()) {
            webhooks.resumePending();
            model.services_.upkeep->syncWebhookCards();
        }
    });
    task([](LumivaneAppModel& model) { model.feedback().start(); });
    task([](LumivaneAppModel& model) { model.services_.upkeep->configureImportFolder(); });
}

void LumivaneAppModel::startLinkedFolders(const Arguments& arguments) {
    if (!arguments.loadsAuxiliaryStores || !folderStore)
        return;
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    services_.main->post([weak] {
        if (const auto model = weak.lock())
            model->services_.upkeep->startWatchingLinkedFolders();
    });
}

void LumivaneAppModel::startCallDetection() {
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    MainExecutor* main = services_.main;
    CallDetectorHooks hooks;
    hooks.isEnabled = [weak] {
        const auto model = weak.lock();
        return model && model->transcriptionPreferences->callDetectionEnabled;
    };
    hooks.mutedBundleIDs = [weak] {
        const auto model = weak.lock();
        return model ? model->transcriptionPreferences->mutedCallAppBundleIDs : std::set<std::string>{};
    };
    hooks.isRecordingCallMode = [weak] {
        const auto model = weak.lock();
        return model && recordsCallMode(*model);
    };
    hooks.isRecordingAtAll = [weak] {
        const auto model = weak.lock();
        if (!model)
            return true;
        if (model->phase().holdsRecording())
            return true;
        return model->isInstantStartPending() || model->isBeginningRecording;
    };
    hooks.isRecordingInRoom = [weak] {
        const auto model = weak.lock();
        return model && model->isRecordingInRoom();
    };
    hooks.recordingStartedAt = [weak]() -> std::optional<Instant> {
        const auto model = weak.lock();
        if (!model || !model->activeMetadata)
            return std::nullopt;
        return model->activeMetadata->startedAt;
    };
    hooks.upgradeToCall = [weak](const std::string& bundleID) {
        const auto model = weak.lock();
        if (model && model->isRecordingInRoom() && model->recordingOperations.upgradeToCall)
            model->recordingOperations.upgradeToCall(bundleID);
    };
    hooks.callEndPreference = [weak] {
        const auto model = weak.lock();
        return model ? model->transcriptionPreferences->callEndPreference : std::string("never");
    };
    hooks.stopRecording = [weak, main] {
        main->post([weak] {
            const auto model = weak.lock();
            if (model && recordsCallMode(*model) && model->recordingOperations.stopRecording)
                model->recordingOperations.stopRecording();
        });
    };
    callDetector = services_.makeCallDetector(std::move(hooks));
    if (callDetector)
        callDetector->start();
}

void LumivaneAppModel::startLaunchRecovery() {
    if (recordingOperations.resumeUnfinishedMeetingsAtLaunch)
        recordingOperations.resumeUnfinishedMeetingsAtLaunch();
    if (recordingOperations.recoverInterruptedRecordingsAtLaunch)
        recordingOperations.recoverInterruptedRecordingsAtLaunch();
    if (store)
        raiseRecoverableRecordingNoticeIfNeeded();
}

void LumivaneAppModel::startLaunchMaintenance() {
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    MainExecutor* main = services_.main;

    // The rest of the maintenance, strictly after the clean-up: the index is fed after the note edit
    // times are loaded, and sweeps and deletions start after the index, people and titles are done.
    auto rest = [weak] {
        const auto model = weak.lock();
        if (!model)
            return;
        auto& upkeep = *model->services_.upkeep;
        upkeep.loadNoteEditTimes();
        upkeep.indexArtifactMeetings();
        upkeep.refreshMeetingPeople();
        upkeep.retitleOldGuessedTitlesOnce(*model->services_.defaults);
        upkeep.scheduleTranscriptSweeps();
        model->autoDelete().start();
        if (model->recentlyDeleted)
            model->recentlyDeleted->purgeAtLaunchIfDue(model->now());
    };

    main->post([weak, main, rest] {
        const auto model = weak.lock();
        if (!model)
            return;
        if (!model->store) {
            rest();
            return;
        }
        std::set<Uuid> excluded;
        if (model->activeMeetingID())
            excluded.insert(*model->activeMeetingID());
        if (model->processingMeetingID())
            excluded.insert(*model->processingMeetingID());
        if (!model->maintenanceWorker_)
            model->maintenanceWorker_ = std::make_unique<SerialExecutor>("launch-maintenance");
        // The clean-up works on its own copy of the store, off the main thread, and never on the model.
        model->maintenanceWorker_->post([weak, main, rest, storeCopy = *model->store,
                                         defaults = model->services_.defaults,
                                         cleanup = model->services_.speakerBleedCleanup, excluded] {
            bool failed = false;
            try {
                if (cleanup)
                    cleanup(storeCopy, *defaults, excluded);
            } catch (const std::exception&) {
                failed = true;
            }
            main->post([weak, rest, failed] {
                if (failed) {
                    if (const auto held = weak.lock())
                        held->notice.set(AppNotice::guessingKind(
                            "Transcript cleanup could not finish",
                            appText("Your original recordings and notes are unchanged. Cleanup will retry next "
                                    "launch."),
                            [](std::string_view english) { return appText(english); }));
                }
                rest();
            });
        });
    });

    // The catalog refresh holds the preferences, not the model.
    main->post([upkeep = services_.upkeep, preferences = transcriptionPreferences] {
        upkeep->refreshModelCatalogs(preferences->enhanceCustomBaseURL, preferences->enhanceWorkspaceID);
    });
}

} // namespace lumivane
