#include "app/Model/LumivaneAppModel.h"
#include "core/Transcription/TranscriptMerger.h"

#include <cmath>
#include <limits>

namespace lumivane {

namespace {

std::int64_t elapsedMilliseconds(Instant from, Instant to) {
    const double milliseconds = std::trunc((to - from) * 1000.0);
    if (!std::isfinite(milliseconds) || milliseconds <= 0)
        return 0;
    if (milliseconds >= static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2))
        return std::numeric_limits<std::int64_t>::max() / 2;
    return static_cast<std::int64_t>(milliseconds);
}

} // namespace

BusyMarker* LumivaneAppModel::busyMarker() {
    if (!busyMarkerBuilt_) {
        busyMarkerBuilt_ = true;
        if (services_.makeBusyMarker)
            busyMarker_ = services_.makeBusyMarker();
    }
    return busyMarker_.get();
}

bool LumivaneAppModel::busyMarkerIsBusy() const {
    return phase().holdsRecording() || processingMeetingID() || enhancingMeetingID() ||
           writingNoteMeetingID() || rewritingMeetingID() || services_.cleanTranscripts->isPolishing() ||
           busyMarkerHolds > 0;
}

void LumivaneAppModel::phaseChanged(const RecordingPhase& old) {
    const RecordingPhase current = phase();
    const bool held = old.holdsRecording();
    const bool holds = current.holdsRecording();

    if (old != current) {
        if (auto* marker = busyMarker())
            marker->setBusy(busyMarkerIsBusy());
    }
    if (held != holds)
        syncNoteModelTurns();
    if (held && !holds)
        drainProcessingQueue();
    if (held != holds) {
        services_.cleanTranscripts->recordingIsActive = holds;
        services_.cleanTranscripts->holdChanged();
    }
    if (!held && holds) {
        isShowingDozu.set(false);
        services_.tipsUsage->recorded();
    }
    if (old.kind() == RecordingPhase::Case::recording && current.kind() != RecordingPhase::Case::recording) {
        noteTimeAtPause = recordingMilliseconds(now());
    }
    followSpeakerNames(old);

    const bool recording = current.kind() == RecordingPhase::Case::recording;
    const bool paused = current.kind() == RecordingPhase::Case::paused;
    services_.inputLevel->follow(recording, paused);
    services_.noAudio->follow(recording, paused);
    if (!services_.noAudio->hasMonitor())
        clearNoAudioSignals();

    if (liveTranscriptionEnabled && recording) {
        startLiveTranscription();
        return;
    }
    if (!paused) {
        services_.liveTranscription->stop();
        services_.liveSystemTranscription->stop();
    }
}

void LumivaneAppModel::syncNoteModelTurns() {
    noteModelTurns.update(phase().holdsRecording(), newestNoteMeetingID_);
    const bool writingOrWaiting =
        processingMeetingID() || writingNoteMeetingID() || newestNoteMeetingID_.has_value();
    if (writingOrWaiting != services_.cleanTranscripts->noteIsBeingWritten) {
        services_.cleanTranscripts->noteIsBeingWritten = writingOrWaiting;
        services_.cleanTranscripts->holdChanged();
    }
}

void LumivaneAppModel::markerPresenceChanged(bool wasPresent, bool isPresent, bool resyncsTurns) {
    if (wasPresent == isPresent)
        return;
    if (auto* marker = busyMarker())
        marker->setBusy(busyMarkerIsBusy());
    if (resyncsTurns)
        syncNoteModelTurns();
}

void LumivaneAppModel::setNewestNoteMeetingID(std::optional<Uuid> meetingID) {
    const bool changed = meetingID != newestNoteMeetingID_;
    newestNoteMeetingID_ = meetingID;
    if (changed)
        syncNoteModelTurns();
}

bool LumivaneAppModel::isVisiblyRewriting(const Uuid& meetingID) const {
    return rewritingMeetingID() == meetingID && !rewriteIsSilent();
}

std::optional<std::int64_t> LumivaneAppModel::recordingMilliseconds(Instant moment) const {
    if (!recordingStartedAt())
        return std::nullopt;
    if (activeResume && activeResume->partStartedAt) {
        const auto& resume = *activeResume;
        const double pause = resume.elapsedAtPause > 0 ? resume.elapsedAtPause : resume.previousTotalSeconds;
        const Instant base = *recordingStartedAt() + pause;
        const std::int64_t partOffset = TranscriptMerger::resumedPartOffsetMilliseconds(
            resume.existingEndMilliseconds, resume.meetingStartedAt, resume.previousEndedAt,
            *resume.partStartedAt, resume.previousAudioMilliseconds);
        return livePartOffset + partOffset + elapsedMilliseconds(base, moment);
    }
    const Instant base = *recordingStartedAt() + freshElapsedAtPause;
    return livePartOffset + elapsedMilliseconds(base, moment);
}

bool LumivaneAppModel::hasLiveSession(const MeetingListItem& item) const {
    return activeMeetingID() == item.id() && phase().holdsRecording();
}

bool LumivaneAppModel::showsLiveWorkspace() const {
    return phase().holdsRecording() && activeMeetingID() && selectedMeetingID() == activeMeetingID();
}

LiveMeetingSurface LumivaneAppModel::liveMeetingSurface() const {
    if (looksPlain())
        return LiveMeetingSurface::notes;
    const auto& choice = liveSurfaceChoice();
    if (choice && activeMeetingID() && choice->meetingID == *activeMeetingID())
        return choice->surface;
    return LiveMeetingSurface::notes;
}

void LumivaneAppModel::setLiveMeetingSurface(LiveMeetingSurface surface) {
    if (!activeMeetingID())
        return;
    if (surface == LiveMeetingSurface::dozu && looksPlain())
        return;
    liveSurfaceChoice.set(LiveSurfaceChoice{*activeMeetingID(), surface});
}


} // namespace lumivane
