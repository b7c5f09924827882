#include "app/Model/AppText.h"
#include "app/Model/LumivaneAppModel.h"
#include "audio/AudioCaptureRecovery.h"
#include "audio/ResumeAudioMerger.h"
#include "core/Recording/RecordingRecords.h"

namespace lumivane {

void LumivaneAppModel::resumeUnfinishedMeetingsAtLaunch() {
    launchQueuePending = true;
    const auto list = meetings();
    for (const auto& item : list) {
        if (activeMeetingID() == item.id())
            continue;
        if (ResumeAudioMerger::canRecover(item.artifacts, item.metadata))
            (void)recoverPauseSegments(item);
    }
    if (processingHandOver.launchCandidates) {
        const std::set<Uuid> remoteOrigin =
            processingHandOver.remoteOriginMeetingIDs ? processingHandOver.remoteOriginMeetingIDs() : std::set<Uuid>{};
        for (const auto& candidate : processingHandOver.launchCandidates(meetings())) {
            const auto id = candidate.id();
            if (remoteOrigin.count(id))
                continue;
            if (automaticFailureCount(id) > 1) {
                recordingCompanions->diagnostics("loop guard hit id=" + id.uuidString(), "transcription");
                continue;
            }
            recordingCompanions->diagnostics("auto-resume at launch id=" + id.uuidString(), "transcription");
            if (processingQueue.enqueue(id, true, false))
                recordingCompanions->diagnostics("enqueued id=" + id.uuidString() + " reason=launch",
                                                 "transcription");
        }
    }
    drainProcessingQueue();
    retryAfterLaunchQueueIfDrained();
}

Task<> LumivaneAppModel::recover(MeetingListItem item) {
    const auto self = shared_from_this();
    if (phase().holdsRecording() || !store)
        co_return;
    const ArtifactStore library = *store;
    const MeetingArtifacts artifacts = item.artifacts;
    MeetingMetadata rebuilt;
    try {
        // Assembling chunks of a long recording takes a while: the interface stays free meanwhile.
        auto work1 = onRecordingWorker([library, artifacts, expected = item.id(), clock = services_.clock] {
            const MeetingMetadata loaded = library.loadMetadata(artifacts);
            if (loaded.id != expected)
                throw std::runtime_error("The meeting folder holds meeting " + loaded.id.uuidString() +
                                         " instead of " + expected.uuidString() + ".");
            if (loaded.captureMode == MeetingCaptureMode::inPerson)
                AudioCaptureRecovery::recoverMicrophoneOnly(artifacts.microphoneAudio(), artifacts.systemAudio());
            else
                AudioCaptureRecovery::recoverDualChannel(artifacts.microphoneAudio(), artifacts.systemAudio());
            MeetingMetadata record = RecordingRecords::carried(loaded, MeetingStatus::captured);
            record.endedAt = loaded.endedAt ? loaded.endedAt : std::optional(clock->now());
            library.save(record, artifacts);
            return record;
        });
        rebuilt = co_await work1;
        if (database) {
            auto* index = database.get();
            auto work2 = onRecordingWorker([index, rebuilt] { index->upsertMeeting(rebuilt); });
            co_await work2;
        }
    } catch (const std::exception& error) {
        postRecordingNotice(appText("Recovery could not finish"), error.what(), AppNotice::Kind::problem);
        co_return;
    }
    reloadMeetings();
    postRecordingNotice(
        appText("Recording recovered"),
        rebuilt.captureMode == MeetingCaptureMode::inPerson
            ? appText("Microphone chunks were assembled and verified, and the silent companion was rebuilt to the "
                      "exact same duration. Source chunks remain in the meeting folder until processing succeeds.")
            : appText("Every finalized audio chunk was assembled and verified. The source chunks remain in the "
                      "meeting folder until processing succeeds."),
        AppNotice::Kind::info);
}

} // namespace lumivane
