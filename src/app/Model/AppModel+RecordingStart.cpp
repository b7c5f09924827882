#include "app/Model/AppText.h"
#include "app/Model/LumivaneAppModel.h"
#include "audio/CaptureError.h"
#include "core/Calendar/MeetingReminderNotification.h"
#include "core/Localization/Localization.h"
#include "core/Recording/RecordingRecords.h"
#include "core/Templates/MeetingTemplateCatalog.h"
#include "core/base/ErrorText.h"

#include <algorithm>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace lumivane {

namespace {

std::string trimmed(std::string_view text) {
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// The current time in the user's locale, time only, short form ("2:05 PM" in American English).
std::string shortTime(Instant at) {
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icu::Locale::getDefault()));
    if (!format)
        return {};
    icu::UnicodeString text;
    format->format(at.secondsSince1970() * 1000.0, text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

// While set, the start of a recording is under way; every way out clears it and lets the processing
// queue move again.
class BeginningGuard {
public:
    explicit BeginningGuard(LumivaneAppModel& model, std::function<void()> drain)
        : model_(model), drain_(std::move(drain)) {
        model_.isBeginningRecording = true;
    }
    ~BeginningGuard() {
        model_.isBeginningRecording = false;
        drain_();
    }
    BeginningGuard(const BeginningGuard&) = delete;
    BeginningGuard& operator=(const BeginningGuard&) = delete;

private:
    LumivaneAppModel& model_;
    std::function<void()> drain_;
};

} // namespace

// --- Defaults and lookups ---

std::optional<MeetingTemplate> LumivaneAppModel::resolvedTemplate(const std::string& id,
                                                                  const std::vector<MeetingTemplate>& custom) {
    if (auto builtIn = MeetingTemplateCatalog::templateWithID(id))
        return builtIn;
    const auto found =
        std::find_if(custom.begin(), custom.end(), [&](const MeetingTemplate& t) { return t.id == id; });
    if (found != custom.end())
        return *found;
    return std::nullopt;
}

MeetingTemplate LumivaneAppModel::resolveTemplate(const std::string& id) const {
    if (auto found = resolvedTemplate(id, customTemplates()))
        return *found;
    return MeetingTemplateCatalog::general();
}

bool LumivaneAppModel::templateExists(const std::string& id) const {
    return resolvedTemplate(id, customTemplates()).has_value();
}

std::optional<Uuid> LumivaneAppModel::initialFolderIDForNewMeeting() const {
    const auto& scope = libraryScope();
    if (scope.kind() != LibraryScope::Case::folder)
        return std::nullopt;
    const auto id = scope.folderID();
    const auto& all = folders();
    if (std::any_of(all.begin(), all.end(), [&](const MeetingFolder& f) { return f.id == id; }))
        return id;
    return std::nullopt;
}

// --- Preparation ---

Task<bool> LumivaneAppModel::prepareCapturePermissions(MeetingCaptureMode mode) {
    if (capturePermissionPreparation)
        co_return capturePermissionPreparation(mode);
    auto microphone = microphoneAuthorized;
    auto calls = canRecordCalls;
    // Asking the sound server may take a moment; the interface stays free meanwhile.
    auto work1 = onRecordingWorker([microphone, calls, mode] {
        const bool mic = microphone && microphone();
        const bool call = mode == MeetingCaptureMode::inPerson || (calls && calls());
        return std::pair{mic, call};
    });
    const auto answers = co_await work1;
    if (!answers.first) {
        permissionSetupRoute = CapturePermissionSetupRoute::microphone;
        co_return false;
    }
    if (!answers.second) {
        permissionSetupRoute = CapturePermissionSetupRoute::callAudio;
        co_return false;
    }
    co_return true;
}

Task<> LumivaneAppModel::prepareProcessingForRecording() {
    // The run or rewrite holding the processing slot, while its task is still going.
    const auto running = processingTask;
    if (!running || running->hasEnded())
        co_return;
    const auto processing = processingMeetingID();
    if (processing) {
        const auto& list = meetings();
        const auto item = std::find_if(list.begin(), list.end(),
                                       [&](const MeetingListItem& i) { return i.id() == *processing; });
        std::error_code error;
        if (item != list.end() && std::filesystem::exists(item->artifacts.transcript(), error)) {
            recordingCompanions->diagnostics("processing kept during recording id=" + processing->uuidString() +
                                                 " pauses at its next model call",
                                             "transcription");
            co_return;
        }
    }
    preemptedForRecording = processing;
    isCancellingProcessing.set(true);
    running->cancel();
    co_await running->ended;
    if (preemptedForRecording == processing)
        preemptedForRecording.reset();
    notice.set(std::nullopt);
}

void LumivaneAppModel::chooseMicrophoneForNewRecording() {
    std::vector<MicrophoneDevice> devices;
    if (microphoneListing) {
        try {
            devices = microphoneListing->devices();
        } catch (const std::exception&) {
            // An unreachable server lists nothing: the system default serves.
        }
    }
    const auto resolution = MicrophoneResolver::resolve(MicrophonePreferenceStore(*services_.defaults).preferredUID(),
                                                        devices);
    activeRecordingMicrophone = resolution;
    if (resolution.usedFallback())
        microphoneNotice.set(appText("Using the computer's default microphone. Your chosen microphone is not connected."));
    else
        microphoneNotice.set(std::nullopt);
    if (services_.captureController)
        services_.captureController->setNextMicrophoneDeviceUID(resolution.deviceUID());
}

void LumivaneAppModel::startSilenceWatcher(const Uuid& meetingID, const MeetingArtifacts& artifacts,
                                           MeetingCaptureMode mode, Instant startedAt) {
    if (silenceWatcher) {
        silenceWatcher->stop();
        silenceWatcher.reset();
    }
    auto& defaults = *services_.defaults;
    if (!defaults.boolean("localTranscription.autoEndQuietMeetings").value_or(true))
        return;
    if (ArtifactStore::metadataRequiresSomething(artifacts.metadata()))
        return;
    ChannelFiles files{artifacts.microphoneAudio(), artifacts.systemAudio()};
    if (pendingResumeSegment)
        files = *pendingResumeSegment;
    else if (activeResume)
        files = ChannelFiles{activeResume->microphoneAudio, activeResume->systemAudio};

    const auto nudgeMinutes =
        RecordingRecords::atLeastOneMinute(defaults.integer("localTranscription.silenceNudgeMinutes"), 10);
    const auto graceMinutes =
        RecordingRecords::atLeastOneMinute(defaults.integer("localTranscription.silenceStopGraceMinutes"), 5);

    SilenceWatchPlan plan;
    plan.meetingID = meetingID;
    plan.chunkDirectories = RecordingRecords::silenceChunkDirectories(files.mic, files.system, mode);
    plan.nudgeAfter = static_cast<double>(nudgeMinutes) * 60;
    plan.stopGrace = static_cast<double>(graceMinutes) * 60;
    plan.lastLoudAt = startedAt;
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    plan.onNudge = [weak, meetingID, nudgeMinutes] {
        auto model = weak.lock();
        if (!model || model->activeMeetingID() != meetingID ||
            model->phase().kind() != RecordingPhase::Case::recording)
            return;
        model->notice.set(AppNotice::make(appText("Still transcribing?"),
                                          model->recordingCompanions->silenceNudgeBody(nudgeMinutes),
                                          AppNotice::Kind::info));
    };
    plan.onStop = [weak, meetingID](std::int64_t quietMinutes) {
        if (auto model = weak.lock())
            model->handleSilenceEndAndSave(meetingID, quietMinutes);
    };
    silenceWatcher = recordingCompanions->makeSilenceWatcher(std::move(plan));
    if (silenceWatcher)
        silenceWatcher->start();
}

void LumivaneAppModel::resetActiveSession() {
    recordingCompanions->recordingEnded();
    activeRecordingMicrophone.reset();
    microphoneNotice.set(std::nullopt);
    if (auto transcriber = std::exchange(liveMeetingTranscriber, nullptr))
        transcriber->abandon();
    liveReaderExpired.set(false);
    livePartSegments.clear();
    livePartsComplete = true;
    livePartOffset = 0;
    liveFinalizedBeforePart.clear();
    freshElapsedAtPause = 0;
    if (auto drafter = std::exchange(liveNoteDrafter, nullptr))
        drafter->abandon();
    if (auto feed = std::exchange(gemmaWarmFeed, nullptr))
        feed->end(WarmFeed::End::discard);
    gemmaWarmFeedMeetingID.reset();
    if (auto watcher = std::exchange(silenceWatcher, nullptr))
        watcher->stop();
    silenceAutoStopMeetingID.reset();
    silenceAutoStopQuietMinutes.reset();
    activeArtifacts.reset();
    activeMetadata.reset();
    pendingResumeSegment.reset();
    activeResume.reset();
    activeMeetingID.set(std::nullopt);
    recordingStartedAt.set(std::nullopt);
    liveDisplayedCaptureMode.set(std::nullopt);
    pausedAt.reset();
    recordingCompanions->clearLiveCard();
    liveNoteLines.set("");
    scratchDraft.clear();
    isShowingMarked.set(false);
}

void LumivaneAppModel::startLiveTranscriber(const MeetingMetadata& meeting, const MeetingArtifacts& artifacts,
                                            const std::optional<ChannelFiles>& partAudio, bool savesPartial) {
    if (auto transcriber = recordingCompanions->makeLiveTranscriber(meeting, artifacts, partAudio, savesPartial)) {
        followLiveTranscript(std::move(transcriber));
        return;
    }
    if (partAudio) {
        // Without a live reader this stretch has no live transcript: processing transcribes the audio.
        livePartsComplete = false;
        return;
    }
    recordingCompanions->diagnostics("Live drafter off id=" + meeting.id.uuidString() +
                                         " reason=no-live-transcript engine=" +
                                         recordingCompanions->liveTranscriptionEngine(),
                                     "note-writing");
}

void LumivaneAppModel::postRecordingNotice(std::string title, std::string message, AppNotice::Kind kind) {
    notice.set(AppNotice::make(std::move(title), std::move(message), kind));
}

void LumivaneAppModel::runRecordingTask(Task<> task) {
    auto counter = recordingTasks_;
    ++*counter;
    [](Task<> inner, std::shared_ptr<std::int64_t> counter) -> Task<> {
        try {
            co_await inner;
        } catch (...) {
            // Recording operations report through the model's state; nothing reaches here.
        }
        --*counter;
    }(std::move(task), std::move(counter))
                                                              .detach();
}

void LumivaneAppModel::wireRecordingOperations() {
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    auto& hooks = recordingOperations;
    hooks.failActiveCapture = [weak](std::exception_ptr error) {
        if (auto model = weak.lock())
            model->runRecordingTask(model->failActiveCapture(std::move(error)));
    };
    // Only a capture that ended by itself arrives here: its live part is finished first.
    hooks.finishCapture = [weak](const CaptureResult& result) {
        if (auto model = weak.lock())
            model->runRecordingTask(model->finishUnexpectedlyEndedCapture(result));
    };
    hooks.handleSilenceEndAndSave = [weak](std::optional<Uuid> meetingID, std::optional<int> quietMinutes) {
        if (auto model = weak.lock())
            model->handleSilenceEndAndSave(meetingID, quietMinutes ? std::optional<std::int64_t>(*quietMinutes)
                                                                   : std::nullopt);
    };
    hooks.handleSilenceKeepRecording = [weak](std::optional<Uuid> meetingID) {
        if (auto model = weak.lock())
            model->handleSilenceKeepRecording(meetingID);
    };
    hooks.startFromCallSuggestion = [weak] {
        if (auto model = weak.lock())
            model->startFromCallSuggestion();
    };
    hooks.startFromMeetingReminder = [weak](const std::string& requestIdentifier) {
        if (auto model = weak.lock())
            model->startFromMeetingReminder(requestIdentifier);
    };
    hooks.stopRecording = [weak] {
        if (auto model = weak.lock())
            model->runRecordingTask(model->stopRecording());
    };
    hooks.upgradeToCall = [weak](const std::string& bundleID) {
        if (auto model = weak.lock())
            model->upgradeToCall(bundleID);
    };
    hooks.resumeUnfinishedMeetingsAtLaunch = [weak] {
        if (auto model = weak.lock())
            model->resumeUnfinishedMeetingsAtLaunch();
    };
    services_.crashRecovery->log = [diagnostics = services_.diagnostics](const std::string& line) {
        diagnostics->append(line, "recording-safety");
    };
    hooks.recoverInterruptedRecordingsAtLaunch = [weak] {
        if (auto model = weak.lock())
            (void)model->recoverInterruptedRecordingsAtLaunch();
    };
    hooks.restoreDeletedMeeting = [weak](const Uuid& meetingID) {
        if (auto model = weak.lock())
            model->runRecordingTask(model->restoreDeletedMeeting(meetingID));
    };
    recoverMeeting = [weak](const Uuid& meetingID) {
        const auto model = weak.lock();
        if (!model)
            return;
        const auto& list = model->meetings();
        const auto found = std::find_if(list.begin(), list.end(),
                                        [&](const MeetingListItem& item) { return item.id() == meetingID; });
        if (found != list.end())
            model->runRecordingTask(model->recover(*found));
    };
}

// --- Beginning a recording ---

Task<> LumivaneAppModel::beginRecording(RecordingStartRequest request) {
    const auto self = shared_from_this();
    if (phase().holdsRecording() || isBeginningRecording)
        co_return;
    BeginningGuard guard(*this, [this] { drainProcessingQueue(); });

    auto step1 = prepareCapturePermissions(request.captureMode);
    if (!co_await step1) {
        pendingRecording = PendingRecording::newMeeting(request);
        co_return;
    }
    pendingRecording.reset();
    permissionSetupRoute.reset();
    if (phase().holdsRecording() || !store)
        co_return;

    auto step2 = prepareProcessingForRecording();
    co_await step2;
    if (phase().holdsRecording() || !store)
        co_return;
    phase.set(RecordingPhase::preparing());

    const std::string requestTitle = trimmed(request.title);
    const std::string title = requestTitle.empty() ? "Untitled meeting" : requestTitle;
    std::optional<MeetingFolder> folder;
    if (request.folderID) {
        for (const auto& candidate : folders()) {
            if (candidate.id == *request.folderID)
                folder = candidate;
        }
    }

    std::string templateID = request.templateID;
    std::optional<TemplateReason> reason;
    if (request.templateIsExplicit) {
        reason = TemplateReason::chosen;
    } else if (auto choice = recordingCompanions->chooseTemplate(
                   requestTitle, folder ? folder->defaultTemplateID : std::nullopt, request.calendarTemplateID,
                   request.calendarEvent, now())) {
        templateID = choice->templateID;
        reason = choice->reason;
    }
    const MeetingTemplate chosenTemplate = resolveTemplate(templateID);

    const std::optional<MeetingCalendarEvent> completedEvent =
        request.calendarEvent ? std::optional(recordingCompanions->completingAttendees(*request.calendarEvent))
                              : std::nullopt;
    MeetingMetadata record(Uuid::random(), title, now(), std::nullopt, MeetingStatus::recording, chosenTemplate.id,
                           request.captureMode, folder ? std::optional(folder->id) : std::nullopt);
    record.calendarEvent = completedEvent;
    record.keepOnDevice = recordingCompanions->newMeetingIsKept(record.folderID) || request.keepOnThisMac;

    // Recording into a typed note: the note's own record carries on as the meeting.
    std::optional<MeetingListItem> note;
    std::string noteText;
    if (request.turningNoteID) {
        for (const auto& item : meetings()) {
            if (item.id() == *request.turningNoteID && item.metadata.isNote())
                note = item;
        }
        if (note)
            noteText = rawNotesText(*note).value_or("");
    }
    if (note) {
        MeetingMetadata turned = note->metadata;
        const bool prepared = turned.isNote() && turned.calendarEvent.has_value();
        turned.kind.reset();
        turned.startedAt = now();
        turned.endedAt.reset();
        turned.status = MeetingStatus::recording;
        turned.captureMode = request.captureMode;
        turned.awaitingKeep = false;
        if (prepared || chosenTemplate.id != MeetingTemplateCatalog::general().id)
            turned.templateID = chosenTemplate.id;
        if (prepared && completedEvent)
            turned.calendarEvent = completedEvent;
        if (request.keepOnThisMac)
            turned.keepOnDevice = true;
        record = std::move(turned);
    }

    MeetingArtifacts artifacts;
    try {
        if (note) {
            if (!store)
                throw ArtifactStoreError(ArtifactStoreError::Kind::meetingNotFound, note->artifacts.directory());
            store->save(record, note->artifacts);
            artifacts = note->artifacts;
        } else {
            artifacts = store->createMeeting(record);
        }
    } catch (const std::exception& error) {
        phase.set(RecordingPhase::failed(error.what()));
        postRecordingNotice(appText("Recording did not start"), error.what(), AppNotice::Kind::problem);
        co_return;
    }

    const Uuid id = record.id;
    activeArtifacts = artifacts;
    activeMetadata = record;
    activeMeetingID.set(id);
    if (reason)
        templateReasons[id] = *reason;
    else
        templateReasons.erase(id);
    recordingCompanions->startPrepSession(record, {});
    recordingCompanions->clearSilenceBanner();
    selectedMeetingID.set(id);
    if (request.startedFromCalendar)
        calendarOriginatedMeetingIDs.insert(id);

    const LiveNoteLines typedLines = note ? LiveNoteLines(noteText) : LiveNoteLines();
    liveNoteLines.set(typedLines.stored());
    scratchDraft = typedLines.text();
    livePartSegments.clear();
    livePartsComplete = true;
    livePartOffset = 0;
    liveFinalizedBeforePart.clear();
    freshElapsedAtPause = 0;
    liveTranscriptSegments.set({});

    reloadMeetings();
    chooseMicrophoneForNewRecording();
    prepareNoAudioWarning(record.captureMode);

    Instant captureStart;
    std::exception_ptr startFailure;
    try {
        if (!services_.captureController)
            throw std::runtime_error(appText("No recording device is set up."));
        auto controller = services_.captureController;
        const auto microphone = artifacts.microphoneAudio();
        const auto system = artifacts.systemAudio();
        const auto mode = request.captureMode;
        auto work3 = onRecordingWorker(
            [controller, microphone, system, mode] { return controller->start(microphone, system, mode); });
        captureStart = co_await work3;
    } catch (...) {
        startFailure = std::current_exception();
    }
    if (startFailure) {
        if (activeMeetingID() != id || phase().kind() == RecordingPhase::Case::stopping)
            co_return;
        auto step3 = reportStartFailure(record, errorText(startFailure), false);
        co_await step3;
        co_return;
    }

    if (activeMeetingID() != id || phase().kind() != RecordingPhase::Case::preparing)
        co_return;

    MeetingMetadata rebuilt = RecordingRecords::carried(record, MeetingStatus::recording);
    rebuilt.startedAt = captureStart;
    if (activeMetadata && activeMetadata->id == id) {
        rebuilt.folderID = activeMetadata->folderID;
        rebuilt.keepOnDevice = record.keepOnDevice || activeMetadata->keepOnDevice;
    }
    activeMetadata = rebuilt;
    recordingStartedAt.set(captureStart);
    std::optional<std::string> saveFailure;
    try {
        store->save(rebuilt, artifacts);
    } catch (const std::exception& saveError) {
        saveFailure = saveError.what();
    }
    if (saveFailure) {
        if (activeMeetingID() != id || phase().kind() == RecordingPhase::Case::stopping)
            co_return;
        phase.set(RecordingPhase::stopping());
        auto controller = services_.captureController;
        std::string description = *saveFailure;
        try {
            auto work4 = onRecordingWorker([controller] { return controller->stop(); });
            const auto result = co_await work4;
            rebuilt.endedAt = result.endedAt;
        } catch (...) {
            description = CaptureError::stopAfterFailure(*saveFailure, errorText(std::current_exception())).what();
        }
        auto step4 = reportStartFailure(rebuilt, description, true);
        co_await step4;
        co_return;
    }

    phase.set(RecordingPhase::recording());
    recordingCompanions->recordingBegan(request.captureMode);
    liveReaderExpired.set(false);
    startLiveTranscriber(rebuilt, artifacts, std::nullopt, true);
    startSilenceWatcher(id, artifacts, request.captureMode, captureStart);

    if (database) {
        auto* index = database.get();
        try {
            auto work5 = onRecordingWorker([index, rebuilt] { index->upsertMeeting(rebuilt); });
            co_await work5;
        } catch (const std::exception& error) {
            postRecordingNotice(appText("Recording started; indexing is delayed"), error.what(),
                                AppNotice::Kind::problem);
        }
    }
}

Task<> LumivaneAppModel::reportStartFailure(MeetingMetadata record, std::string description, bool captureStarted) {
    if (services_.captureController && services_.captureController->hasActiveSession()) {
        phase.set(RecordingPhase::stopFailed(description));
        postRecordingNotice(
            appText("Lumivane could not confirm recording stopped"),
            appText("The sound server did not confirm the audio stream ended. Lumivane kept the session handle "
                    "and audio writers attached. Choose Stop again before leaving the meeting.") +
                "\n\n" + description,
            AppNotice::Kind::problem);
        co_return;
    }
    const Uuid id = record.id;
    if (activeMetadata && activeMetadata->id == id)
        record.folderID = activeMetadata->folderID;
    if (!record.endedAt)
        record.endedAt = now();
    record.status = MeetingStatus::failed;
    if (activeArtifacts && store) {
        try {
            store->save(record, *activeArtifacts);
        } catch (const std::exception&) {
        }
    }
    if (database) {
        auto* index = database.get();
        try {
            auto work6 = onRecordingWorker([index, record] { index->upsertMeeting(record); });
            co_await work6;
        } catch (const std::exception&) {
        }
    }
    resetActiveSession();
    phase.set(RecordingPhase::failed(description));
    // A start that fails is a problem whatever the title says.
    postRecordingNotice(captureStarted ? appText("Recording stopped safely") : appText("Recording did not start"),
                        description, AppNotice::Kind::problem);
    reloadMeetings();
}

// --- Start entry points ---

namespace {
bool startGuardPasses(const LumivaneAppModel& model) {
    return !model.phase().holdsRecording() && !model.isInstantStartPending() && !model.isBeginningRecording;
}
} // namespace

MeetingCaptureMode LumivaneAppModel::automaticCaptureMode() const {
    if (services_.defaults->string("general.defaultCaptureMode").value_or("inPerson") == "conversation")
        return MeetingCaptureMode::conversation;
    if (hasActiveKnownCallApp && hasActiveKnownCallApp())
        return MeetingCaptureMode::conversation;
    return MeetingCaptureMode::inPerson;
}

void LumivaneAppModel::startInstantly(const InstantStart& instant, std::optional<MeetingCaptureMode> captureMode,
                                      const std::optional<CalendarRule>& calendarRule,
                                      const std::optional<MeetingListItem>& prepared) {
    if (!startGuardPasses(*this))
        return;
    if (prepared && prepareNoteForRecording && !prepareNoteForRecording(*prepared))
        return;
    meetingStartSuggestedTitle.set(std::nullopt);
    meetingStartRoute.set(std::nullopt);

    RecordingStartRequest request;
    request.captureMode = captureMode.value_or(automaticCaptureMode());
    if (calendarRule && calendarRule->folderID) {
        request.folderID = calendarRule->folderID;
    } else if (auto raw = services_.defaults->string("general.defaultFolderID")) {
        request.folderID = Uuid::parse(*raw);
    }
    request.title = instant.title ? *instant.title : "Meeting · " + shortTime(now());
    request.templateID = MeetingTemplateCatalog::general().id;
    request.startedFromCalendar = instant.fromCalendar;
    request.calendarEvent = instant.calendarEvent;
    if (calendarRule) {
        request.keepOnThisMac = calendarRule->keepOnThisMac;
        request.calendarTemplateID = calendarRule->templateID;
    }
    if (prepared) {
        request.turningNoteID = prepared->id();
        request.title = prepared->metadata.title;
        request.folderID = prepared->metadata.folderID;
        const auto& templateID = prepared->metadata.templateID;
        if (templateID == MeetingTemplateCatalog::general().id) {
            const auto reason = templateReasons.find(prepared->id());
            if (reason != templateReasons.end() && reason->second == TemplateReason::chosen) {
                request.templateID = templateID;
                request.templateIsExplicit = true;
            }
        } else {
            request.templateID = templateID;
            request.templateIsExplicit = true;
        }
    }

    isInstantStartPending.set(true);
    runRecordingTask([](std::weak_ptr<LumivaneAppModel> weak, RecordingStartRequest request) -> Task<> {
        auto model = weak.lock();
        if (!model)
            co_return;
        auto step5 = model->beginRecording(std::move(request));
        co_await step5;
        model->isInstantStartPending.set(false);
    }(weak_from_this(), std::move(request)));
}

void LumivaneAppModel::startFromCallSuggestion() {
    if (const auto event = preparedEventForCallStart(now()); event && startGuardPasses(*this)) {
        startInstantly(*event, MeetingCaptureMode::conversation);
        return;
    }
    startInstantly(InstantStart::plain(), MeetingCaptureMode::conversation);
}

void LumivaneAppModel::startFromMeetingReminder(const std::string& requestIdentifier) {
    // Only events on calendars the user shows count; an event on no calendar is never reminded of.
    std::set<std::string> excluded;
    if (const auto stored = services_.defaults->value("calendar.excludedCalendarIDs"); stored && stored->is_array()) {
        for (const auto& id : *stored) {
            if (id.is_string())
                excluded.insert(id.get<std::string>());
        }
    }
    std::vector<UpcomingCalendarEvent> shown;
    for (const auto& event : services_.upcomingMeetings->upcomingEvents()) {
        const auto calendars = event.calendars();
        if (std::any_of(calendars.begin(), calendars.end(),
                        [&](const EventCalendar& calendar) { return !excluded.count(calendar.id); }))
            shown.push_back(event);
    }
    if (const auto event = MeetingReminderNotification::event(requestIdentifier, shown)) {
        startInstantly(*event, std::nullopt);
        return;
    }
    startInstantly(InstantStart::plain());
}

void LumivaneAppModel::recordNote(const MeetingListItem& item) {
    // A prepared meeting: a note made ahead of its calendar event.
    if (item.metadata.isNote() && item.metadata.calendarEvent && startGuardPasses(*this)) {
        if (const auto event = calendarEvent(item)) {
            startInstantly(*event, std::nullopt);
            return;
        }
    }
    if (!startGuardPasses(*this) || !item.metadata.isNote() || item.metadata.hasProtectedText())
        return;
    if (prepareNoteForRecording && !prepareNoteForRecording(item))
        return;
    meetingStartSuggestedTitle.set(std::nullopt);
    meetingStartRoute.set(std::nullopt);
    RecordingStartRequest request;
    request.title = item.metadata.title;
    request.templateID = MeetingTemplateCatalog::general().id;
    if (item.metadata.templateID != request.templateID) {
        request.templateID = item.metadata.templateID;
        request.templateIsExplicit = true;
    }
    request.captureMode = automaticCaptureMode();
    request.folderID = item.metadata.folderID;
    request.turningNoteID = item.id();
    isInstantStartPending.set(true);
    runRecordingTask([](std::weak_ptr<LumivaneAppModel> weak, RecordingStartRequest request) -> Task<> {
        auto model = weak.lock();
        if (!model)
            co_return;
        auto step6 = model->beginRecording(std::move(request));
        co_await step6;
        model->isInstantStartPending.set(false);
    }(weak_from_this(), std::move(request)));
}

void LumivaneAppModel::requestDetailedStart() {
    if (!startGuardPasses(*this))
        return;
    meetingStartSuggestedTitle.set(std::nullopt);
    meetingStartRoute.set(MeetingStartRoute::detailed);
}

std::string LumivaneAppModel::phaseLabel() const {
    switch (phase().kind()) {
    case RecordingPhase::Case::idle:
        return appText("Ready");
    case RecordingPhase::Case::preparing:
        return appText("Starting…");
    case RecordingPhase::Case::recording:
        return appText("Transcribing");
    case RecordingPhase::Case::paused:
        return appText("Paused");
    case RecordingPhase::Case::stopping:
        return appText("Saving…");
    case RecordingPhase::Case::stopFailed:
        return appText("Stop needs retry");
    case RecordingPhase::Case::failed:
        return appText("Needs attention");
    }
    return {};
}

std::string RecordingCompanions::silenceNudgeBody(std::int64_t minutes) {
    return formatLocalized(appText("It has been quiet for about %lld minutes. Lumivane will end and save the note "
                                   "soon unless you keep transcribing."),
                           {std::to_string(minutes)});
}

} // namespace lumivane
