#include "app/Model/AppText.h"
#include "app/Model/LumivaneAppModel.h"
#include "app/Model/RecordedAudio.h"
#include "audio/AudioFileInspector.h"
#include "core/Library/ShortRecording.h"
#include "core/Notes/RawNotesParser.h"
#include "core/Recording/RecordingRecords.h"
#include "core/base/ErrorText.h"

#include <algorithm>

namespace lumivane {

namespace {

// Keeps the app counted as busy while a stopped recording is saved, also once the phase is idle.
class BusyHold {
public:
    BusyHold(LumivaneAppModel& model, std::function<void()> reevaluate)
        : model_(model), reevaluate_(std::move(reevaluate)) {
        if (model_.busyMarkerHolds++ == 0)
            reevaluate_();
    }
    ~BusyHold() {
        if (--model_.busyMarkerHolds == 0)
            reevaluate_();
    }
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;

private:
    LumivaneAppModel& model_;
    std::function<void()> reevaluate_;
};

} // namespace

std::optional<double> recordedAudioSeconds(const std::filesystem::path& microphone,
                                           const std::filesystem::path& system) {
    std::optional<double> longest;
    for (const auto& file : {microphone, system}) {
        try {
            const auto report = AudioFileInspector::inspect(file);
            longest = std::max(longest.value_or(0.0), report.duration);
        } catch (const std::exception&) {
        }
    }
    return longest;
}

Task<> LumivaneAppModel::stopRecording() {
    const auto self = shared_from_this();
    // A switch to a call finishes first; the stop then ends the upgraded recording.
    if (auto upgrade = upgradeTask)
        co_await *upgrade;
    const auto previous = phase();
    const auto kind = previous.kind();
    if (kind != RecordingPhase::Case::recording && kind != RecordingPhase::Case::paused &&
        kind != RecordingPhase::Case::stopFailed)
        co_return;
    if (auto watcher = std::exchange(silenceWatcher, nullptr))
        watcher->stop();
    phase.set(RecordingPhase::stopping());
    // The note's progress bar starts from Stop, before the capture has let go.
    if (activeMeetingID() && services_.noteProgress)
        services_.noteProgress->stopPressed(*activeMeetingID());

    std::optional<CaptureResult> result;
    if (kind == RecordingPhase::Case::paused && activeArtifacts) {
        // Pausing stopped the capture already: the channel files are complete.
        const Instant startedAt = activeMetadata ? activeMetadata->startedAt : now();
        result = CaptureResult(startedAt, now(), activeArtifacts->microphoneAudio(), activeArtifacts->systemAudio(),
                               0, 0);
    } else {
        auto controller = services_.captureController;
        std::exception_ptr failure;
        try {
            if (!controller)
                throw std::runtime_error(appText("No recording device is set up."));
            auto work1 = onRecordingWorker([controller] { return controller->stop(); });
            result = co_await work1;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            auto step1 = failActiveCapture(failure);
            co_await step1;
            co_return;
        }
        if (kind != RecordingPhase::Case::paused) {
            auto step2 = finishLivePart();
            co_await step2;
        }
    }

    mergePendingResumeSegment();
    auto step3 = finishCapture(*result);
    co_await step3;
}

void LumivaneAppModel::captureEndedUnexpectedly(MeetingCaptureSessionControlling::Ending ending) {
    if (!activeMeetingID())
        return;
    runRecordingTask([](std::weak_ptr<LumivaneAppModel> weak, MainExecutor* main, Uuid meetingID,
                        MeetingCaptureSessionControlling::Ending ending) -> Task<> {
        YieldToMain toMain{*main};
        co_await toMain;
        auto model = weak.lock();
        if (!model || model->activeMeetingID() != meetingID)
            co_return;
        if (auto* result = std::get_if<CaptureResult>(&ending)) {
            auto step4 = model->finishUnexpectedlyEndedCapture(*result);
            co_await step4;
        } else {
            auto step5 = model->failActiveCapture(std::get<std::exception_ptr>(ending));
            co_await step5;
        }
    }(weak_from_this(), services_.main, *activeMeetingID(), std::move(ending)));
}

Task<> LumivaneAppModel::finishUnexpectedlyEndedCapture(CaptureResult result) {
    const auto self = shared_from_this();
    // The capture ended by itself, so nothing finished the live part: finish it now, or the live
    // transcript queued for processing would be the empty one of the start, and the word rule would hold
    // any recording as very short.
    if (phase().kind() != RecordingPhase::Case::paused) {
        auto step6 = finishLivePart();
        co_await step6;
    }
    mergePendingResumeSegment();
    auto step7 = finishCapture(std::move(result));
    co_await step7;
}

void LumivaneAppModel::mergePendingResumeSegment() {
    if (!pendingResumeSegment || !activeArtifacts)
        return;
    try {
        mergeResumedSegment(*pendingResumeSegment, *activeArtifacts);
    } catch (const std::exception& error) {
        postRecordingNotice(appText("Could not merge the resumed audio"),
                            appText("The most recent portion of this recording is saved separately and was not "
                                    "lost, but could not be combined automatically.") +
                                " " + error.what(),
                            AppNotice::Kind::problem);
    }
    pendingResumeSegment.reset();
}

Task<> LumivaneAppModel::announceSavedAndIndex(Uuid id, MeetingMetadata record, std::vector<RawNote> typedNotes,
                                               bool stoppedByQuiet, std::optional<std::int64_t> quietMinutes) {
    const auto self = shared_from_this();
    if (stoppedByQuiet) {
        recordingCompanions->postMeetingSavedAfterQuiet(id, quietMinutes);
        if (quietMinutes)
            recordingCompanions->recordingEndedAfterSilence(id, *quietMinutes, selectedMeetingID());
    }
    if (!database)
        co_return;
    auto* index = database.get();
    try {
        auto indexing = onRecordingWorker([index, record, typedNotes, id] {
            index->upsertMeeting(record);
            index->replaceRawNotes(typedNotes, id);
        });
        co_await indexing;
    } catch (const std::exception& error) {
        postRecordingNotice(appText("Meeting saved; indexing is delayed"), error.what(), AppNotice::Kind::problem);
    }
}

Task<> LumivaneAppModel::finishCapture(CaptureResult result) {
    const auto self = shared_from_this();
    BusyHold hold(*this, [this] {
        if (auto* marker = busyMarker())
            marker->setBusy(busyMarkerIsBusy());
    });

    if (activeResume) {
        auto step8 = finishResumedCapture(std::move(result));
        co_await step8;
        co_return;
    }
    if (!store || !activeMetadata || !activeArtifacts) {
        silenceAutoStopMeetingID.reset();
        resetActiveSession();
        phase.set(RecordingPhase::idle());
        co_return;
    }

    const MeetingMetadata active = *activeMetadata;
    const MeetingArtifacts artifacts = *activeArtifacts;
    const Uuid id = active.id;

    bool veryShort = false;
    const bool exempt = shortRecordingExemptIDs.count(id) > 0 || store->notesWereTypedBeforeRecording(artifacts);
    if (!exempt) {
        const double seconds = RecordingRecords::recordedSecondsAtStop(
            recordedAudioSeconds(artifacts.microphoneAudio(), artifacts.systemAudio()), result.startedAt,
            result.endedAt);
        veryShort = ShortRecordingGate::isVeryShortAtStop(
            seconds, livePartsComplete ? std::optional(livePartSegments) : std::nullopt);
    }

    const bool stoppedByQuiet = silenceAutoStopMeetingID == id;
    MeetingMetadata captured = RecordingRecords::carried(active, MeetingStatus::captured);
    captured.startedAt = result.startedAt < active.startedAt ? result.startedAt : active.startedAt;
    captured.endedAt = result.endedAt;
    captured.awaitingKeep = veryShort;
    const auto typedNotes = RawNotesParser::parse(liveNoteLines());

    try {
        store->save(captured, artifacts);
    } catch (const std::exception& error) {
        silenceAutoStopMeetingID.reset();
        resetActiveSession();
        phase.set(RecordingPhase::failed(error.what()));
        postRecordingNotice(appText("Captured audio needs attention"),
                            appText("The audio stream stopped and its files were finalized, but Lumivane could not "
                                    "update meeting.json. The meeting folder was preserved.") +
                                "\n\n" + error.what(),
                            AppNotice::Kind::problem);
        reloadMeetings();
        co_return;
    }

    if (livePartsComplete)
        queuedLiveDocuments[id] = TranscriptDocument(id, livePartSegments);
    auto liveReader = std::exchange(liveMeetingTranscriber, nullptr);
    auto drafter = std::exchange(liveNoteDrafter, nullptr);
    handOffGemmaWarmFeed();
    const auto quietMinutes = silenceAutoStopQuietMinutes;
    silenceAutoStopMeetingID.reset();
    resetActiveSession();
    reloadMeetings();
    if (claimNewestNote(id))
        recordingCompanions->diagnostics("newest note claimed id=" + id.uuidString(), "transcription");
    phase.set(RecordingPhase::idle());

    if (drafter) {
        // The drafter finishes its chunk in the background; processing may wait for it.
        pendingDrafts[id] = recordingWorker_->submit([drafter] { drafter->finishCurrent(60); }).share();
    }

    const auto findSaved = [this, id]() -> std::optional<MeetingListItem> {
        for (const auto& item : meetings()) {
            if (item.id() == id)
                return item;
        }
        return std::nullopt;
    };
    const auto release = [this, id] { releaseNewestNoteClaim(id); };

    if (auto saved = findSaved(); saved && !recoverPauseSegments(*saved)) {
        queuedLiveDocuments.erase(id);
        release();
        if (liveReader)
            liveReader->abandon();
        co_return;
    }

    auto announcing = announceSavedAndIndex(id, captured, typedNotes, stoppedByQuiet, quietMinutes);
    co_await announcing;

    const bool automatic =
        services_.defaults->boolean("localTranscription.automaticallyTranscribeAfterCapture").value_or(true);
    const auto saved = findSaved();
    if (automatic && transcriptionIsConfigured && transcriptionIsConfigured() && saved) {
        newestNoteStopping = false;
        startLocalProcessing(*saved, liveReader);
    } else if (liveReader) {
        liveReader->abandon();
    }
    release();
}

Task<> LumivaneAppModel::failActiveCapture(std::exception_ptr error) {
    const auto self = shared_from_this();
    const std::string description = errorText(error);
    if (auto watcher = std::exchange(silenceWatcher, nullptr))
        watcher->stop();
    if (services_.captureController && services_.captureController->hasActiveSession()) {
        phase.set(RecordingPhase::stopFailed(description));
        postRecordingNotice(appText("Lumivane could not confirm recording stopped"),
                            appText("The capture session is still attached so you can safely retry Stop.") + "\n\n" +
                                description,
                            AppNotice::Kind::problem);
        co_return;
    }
    silenceAutoStopMeetingID.reset();
    if (activeResume) {
        resetActiveSession();
        phase.set(RecordingPhase::failed(description));
        postRecordingNotice(appText("The resumed recording did not finish"),
                            appText("The saved meeting is unchanged. Any audio from the new part stays in the "
                                    "meeting folder.") +
                                "\n\n" + description,
                            AppNotice::Kind::problem);
        reloadMeetings();
        co_return;
    }
    if (store && activeMetadata && activeArtifacts) {
        MeetingMetadata failed = *activeMetadata;
        failed.endedAt = now();
        failed.status = MeetingStatus::failed;
        try {
            store->save(failed, *activeArtifacts);
        } catch (const std::exception&) {
        }
        if (database) {
            auto* index = database.get();
            try {
                auto work3 = onRecordingWorker([index, failed] { index->upsertMeeting(failed); });
                co_await work3;
            } catch (const std::exception&) {
            }
        }
        resetActiveSession();
        phase.set(RecordingPhase::failed(description));
        // The recording ended against the user's will: a problem, whatever the title's words.
        postRecordingNotice(appText("Transcribing stopped"), description, AppNotice::Kind::problem);
        reloadMeetings();
        co_return;
    }
    resetActiveSession();
    phase.set(RecordingPhase::failed(description));
}

void LumivaneAppModel::handleSilenceEndAndSave(const std::optional<Uuid>& meetingID,
                                               std::optional<std::int64_t> quietMinutes) {
    if (!meetingID || !activeMeetingID() || *meetingID != *activeMeetingID())
        return;
    const auto kind = phase().kind();
    if (kind != RecordingPhase::Case::recording && kind != RecordingPhase::Case::paused &&
        kind != RecordingPhase::Case::stopFailed)
        return;
    silenceAutoStopMeetingID = *activeMeetingID();
    silenceAutoStopQuietMinutes = quietMinutes;
    if (auto watcher = std::exchange(silenceWatcher, nullptr))
        watcher->stop();
    runRecordingTask([](std::weak_ptr<LumivaneAppModel> weak) -> Task<> {
        if (auto model = weak.lock()) {
            auto step9 = model->stopRecording();
            co_await step9;
        }
    }(weak_from_this()));
}

void LumivaneAppModel::handleSilenceKeepRecording(const std::optional<Uuid>& meetingID) {
    if (!meetingID || !activeMeetingID() || *meetingID != *activeMeetingID())
        return;
    if (phase().kind() != RecordingPhase::Case::recording || !silenceWatcher)
        return;
    silenceWatcher->snoozedUntil = now() + 900;
    silenceWatcher->nudgeSentAt.reset();
}

std::optional<NoteProgressStage> LumivaneAppModel::processingNoteStage() const {
    const auto meetingID = processingMeetingID();
    if (!meetingID || !services_.noteProgress)
        return std::nullopt;
    const auto snapshot = services_.noteProgress->snapshot(*meetingID, false);
    if (!snapshot)
        return std::nullopt;
    return snapshot->stage;
}

} // namespace lumivane
