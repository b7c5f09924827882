#include "app/Model/AppText.h"
#include "app/Model/LumivaneAppModel.h"
#include "app/Model/RecordedAudio.h"
#include "core/Localization/Localization.h"
#include "core/Library/MeetingAudioParts.h"
#include "core/Notes/RawNotesParser.h"
#include "core/Recording/RecordingRecords.h"
#include "core/Transcription/TranscriptMerger.h"
#include "core/base/ErrorText.h"

#include <algorithm>
#include <system_error>

namespace lumivane {

namespace {

// The record read from a meeting folder names another meeting than the one asked for.
class MeetingIdentifierMismatch : public std::runtime_error {
public:
    MeetingIdentifierMismatch(const Uuid& expected, const Uuid& found)
        : std::runtime_error("The meeting folder holds meeting " + found.uuidString() + " instead of " +
                             expected.uuidString() + ".") {}
};

std::vector<std::string> itemNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

class BeginningGuard {
public:
    BeginningGuard(LumivaneAppModel& model, std::function<void()> drain) : model_(model), drain_(std::move(drain)) {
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

bool LumivaneAppModel::canResumeRecording(const MeetingListItem& item) const {
    if (phase().holdsRecording() || isInstantStartPending() || isBeginningRecording || !store)
        return false;
    if (processingMeetingID() == item.id() || enhancingMeetingID() == item.id())
        return false;
    if (!item.metadata.isResumable())
        return false;
    std::error_code error;
    return std::filesystem::is_regular_file(item.artifacts.transcript(), error);
}

void LumivaneAppModel::resumeSavedMeeting(const MeetingListItem& item) {
    if (!canResumeRecording(item))
        return;
    meetingStartRoute.set(std::nullopt);
    runRecordingTask([](std::weak_ptr<LumivaneAppModel> weak, Uuid id) -> Task<> {
        if (auto model = weak.lock()) {
            auto step1 = model->beginResumedPart(id);
            co_await step1;
        }
    }(weak_from_this(), item.id()));
}

Task<> LumivaneAppModel::resumePendingRecording() {
    const auto self = shared_from_this();
    if (!pendingRecording)
        co_return;
    const auto waiting = *pendingRecording;
    if (auto* newMeeting = std::get_if<PendingRecording::NewMeeting>(&waiting.value)) {
        auto step2 = beginRecording(newMeeting->request);
        co_await step2;
    } else {
        auto step3 = beginResumedPart(std::get<PendingRecording::NextPart>(waiting.value).meetingID);
        co_await step3;
    }
}

Task<> LumivaneAppModel::beginResumedPart(Uuid meetingID) {
    const auto self = shared_from_this();
    const auto listed = [&]() -> std::optional<MeetingListItem> {
        for (const auto& item : meetings()) {
            if (item.id() == meetingID)
                return item;
        }
        return std::nullopt;
    }();
    if (!store || !listed || !canResumeRecording(*listed))
        co_return;
    const MeetingCaptureMode mode = listed->metadata.captureMode;
    auto step4 = prepareCapturePermissions(mode);
    if (!co_await step4) {
        pendingRecording = PendingRecording::nextPart(meetingID);
        co_return;
    }
    pendingRecording.reset();
    permissionSetupRoute.reset();
    if (phase().holdsRecording() || isInstantStartPending() || isBeginningRecording)
        co_return;
    BeginningGuard guard(*this, [this] { drainProcessingQueue(); });
    auto step5 = prepareProcessingForRecording();
    co_await step5;
    if (phase().holdsRecording() || isInstantStartPending() || !store)
        co_return;

    const MeetingArtifacts artifacts = listed->artifacts;
    MeetingMetadata record;
    TranscriptDocument transcript;
    std::string typedNotes;
    std::vector<std::string> names;
    try {
        record = store->loadMetadata(artifacts);
        if (record.id != meetingID)
            throw MeetingIdentifierMismatch(meetingID, record.id);
        if (!record.isResumable()) {
            reloadMeetings();
            co_return;
        }
        transcript = store->loadTranscript(artifacts);
        std::error_code error;
        if (std::filesystem::exists(artifacts.rawNotes(), error))
            typedNotes = store->loadText(artifacts.rawNotes());
        names = itemNames(artifacts.directory());
    } catch (const std::exception& error) {
        postRecordingNotice(appText("Recording did not resume"),
                            appText("Lumivane could not read this meeting, so nothing was recorded and nothing "
                                    "changed.") +
                                "\n\n" + error.what(),
                            AppNotice::Kind::problem);
        co_return;
    }

    SavedMeetingResume resume;
    resume.meetingID = meetingID;
    resume.partNumber = MeetingAudioParts::nextPartNumber(
        names, record.resumedAt ? static_cast<long long>(record.resumedAt->size()) : 0);
    resume.microphoneAudio = artifacts.microphoneAudio(resume.partNumber);
    resume.systemAudio = artifacts.systemAudio(resume.partNumber);
    resume.baseSegmentCount = static_cast<std::int64_t>(transcript.segments.size());
    resume.existingEndMilliseconds = TranscriptMerger::endMilliseconds(transcript.segments);
    resume.meetingStartedAt = record.startedAt;
    resume.previousEndedAt = record.endedAt;
    const auto audioSeconds = recordedAudioSeconds(artifacts.microphoneAudio(), artifacts.systemAudio());
    if (audioSeconds)
        resume.previousAudioMilliseconds = RecordingRecords::roundedMilliseconds(*audioSeconds);
    resume.previousTotalSeconds = record.recordedSecondsBeforeResume(audioSeconds, resume.existingEndMilliseconds);

    phase.set(RecordingPhase::preparing());
    activeArtifacts = artifacts;
    activeMetadata = record;
    activeMeetingID.set(meetingID);
    recordingCompanions->startPrepSession(record, {});
    activeResume = resume;
    recordingCompanions->clearSilenceBanner();
    selectedMeetingID.set(meetingID);
    const LiveNoteLines typedLines(typedNotes);
    liveNoteLines.set(typedLines.stored());
    scratchDraft = typedLines.text();
    livePartSegments.clear();
    livePartsComplete = false;
    livePartOffset = 0;
    liveFinalizedBeforePart.clear();
    freshElapsedAtPause = 0;
    liveTranscriptSegments.set({});
    chooseMicrophoneForNewRecording();
    prepareNoAudioWarning(record.captureMode);

    auto controller = services_.captureController;
    const ChannelFiles part{resume.microphoneAudio, resume.systemAudio};
    Instant captureStart;
    try {
        if (!controller)
            throw std::runtime_error(appText("No recording device is set up."));
        auto work1 = onRecordingWorker(
            [controller, part, mode] { return controller->start(part.mic, part.system, mode); });
        captureStart = co_await work1;
    } catch (...) {
        const auto description = errorText(std::current_exception());
        if (activeMeetingID() != meetingID || phase().kind() == RecordingPhase::Case::stopping)
            co_return;
        if (controller && controller->hasActiveSession()) {
            phase.set(RecordingPhase::stopFailed(description));
            postRecordingNotice(appText("Lumivane could not confirm recording stopped"),
                                appText("The sound server did not confirm the audio stream ended. Choose Stop again "
                                        "before leaving the meeting. The saved meeting is unchanged.") +
                                    "\n\n" + description,
                                AppNotice::Kind::problem);
            co_return;
        }
        resetActiveSession();
        phase.set(RecordingPhase::failed(description));
        postRecordingNotice(appText("Recording did not resume"),
                            appText("The saved meeting is unchanged.") + "\n\n" + description,
                            AppNotice::Kind::problem);
        reloadMeetings();
        co_return;
    }
    if (activeMeetingID() != meetingID || !activeResume || phase().kind() != RecordingPhase::Case::preparing)
        co_return;
    activeResume->partStartedAt = captureStart;
    recordingStartedAt.set(captureStart - resume.previousTotalSeconds);
    phase.set(RecordingPhase::recording());
    if (auto transcriber = recordingCompanions->makeLiveTranscriber(record, artifacts, part, false)) {
        livePartsComplete = true;
        followLiveTranscript(std::move(transcriber));
    }
    startSilenceWatcher(meetingID, artifacts, mode, captureStart);
}

Task<> LumivaneAppModel::finishResumedCapture(CaptureResult result) {
    const auto self = shared_from_this();
    if (!store || !activeResume || !activeArtifacts) {
        silenceAutoStopMeetingID.reset();
        resetActiveSession();
        phase.set(RecordingPhase::idle());
        co_return;
    }
    const SavedMeetingResume resume = *activeResume;
    const MeetingArtifacts artifacts = *activeArtifacts;
    const Uuid id = resume.meetingID;
    const bool stoppedByQuiet = silenceAutoStopMeetingID == id;
    const Instant partStart = resume.partStartedAt.value_or(result.startedAt);
    const double partSeconds = RecordingRecords::recordedSecondsAtStop(
        recordedAudioSeconds(resume.microphoneAudio, resume.systemAudio), partStart, result.endedAt);
    const auto typedNotes = RawNotesParser::parse(liveNoteLines());

    PendingResumedPart pending;
    pending.number = resume.partNumber;
    pending.startedAt = partStart;
    pending.endedAt = result.endedAt;
    pending.offsetMilliseconds = TranscriptMerger::resumedPartOffsetMilliseconds(
        resume.existingEndMilliseconds, resume.meetingStartedAt, resume.previousEndedAt, partStart,
        resume.previousAudioMilliseconds);
    pending.baseSegmentCount = resume.baseSegmentCount;
    pending.totalDurationSeconds = resume.previousTotalSeconds + partSeconds;

    MeetingMetadata record;
    try {
        record = store->loadMetadata(artifacts);
        if (record.id != id)
            throw MeetingIdentifierMismatch(id, record.id);
        record.pendingResumedPart = pending;
        record.status = MeetingStatus::captured;
        store->save(record, artifacts);
    } catch (const std::exception& error) {
        silenceAutoStopMeetingID.reset();
        resetActiveSession();
        phase.set(RecordingPhase::failed(error.what()));
        postRecordingNotice(appText("Resumed audio needs attention"),
                            formatLocalized(appText("The new part was saved in the meeting folder as %@ and %@, but Lumivane "
                                                    "could not record it in meeting.json. The earlier recording, "
                                                    "transcript and notes are unchanged."),
                                            {resume.microphoneAudio.filename().string(),
                                             resume.systemAudio.filename().string()}) +
                                "\n\n" + error.what(),
                            AppNotice::Kind::problem);
        reloadMeetings();
        co_return;
    }

    if (livePartsComplete)
        queuedLiveDocuments[id] = TranscriptDocument(id, livePartSegments);
    const auto quietMinutes = silenceAutoStopQuietMinutes;
    silenceAutoStopMeetingID.reset();
    handOffGemmaWarmFeed();
    resetActiveSession();
    reloadMeetings();
    (void)claimNewestNote(id);
    phase.set(RecordingPhase::idle());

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
        co_return;
    }
    auto announcing = announceSavedAndIndex(id, record, typedNotes, stoppedByQuiet, quietMinutes);
    co_await announcing;
    const bool automatic =
        services_.defaults->boolean("localTranscription.automaticallyTranscribeAfterCapture").value_or(true);
    if (automatic && transcriptionIsConfigured && transcriptionIsConfigured()) {
        if (auto saved = findSaved()) {
            newestNoteStopping = false;
            startLocalProcessing(*saved, nullptr);
        }
    }
    release();
}

} // namespace lumivane
