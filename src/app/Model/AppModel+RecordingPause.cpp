#include "app/Model/AppText.h"
#include "app/Model/LumivaneAppModel.h"
#include "app/Model/RecordedAudio.h"
#include "audio/ResumeAudioMerger.h"
#include "core/Recording/RecordingRecords.h"
#include "core/Transcription/TranscriptMerger.h"
#include "core/base/ErrorText.h"

#include <system_error>

namespace lumivane {

namespace {

bool fileExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

} // namespace

ChannelFiles LumivaneAppModel::targetChannelFiles() const {
    if (activeResume)
        return ChannelFiles{activeResume->microphoneAudio, activeResume->systemAudio};
    if (activeArtifacts)
        return ChannelFiles{activeArtifacts->microphoneAudio(), activeArtifacts->systemAudio()};
    return {};
}

Task<> LumivaneAppModel::finishLivePart() {
    const auto self = shared_from_this();
    auto transcriber = liveMeetingTranscriber;
    if (!transcriber) {
        livePartsComplete = false;
        co_return;
    }
    std::optional<TranscriptDocument> document;
    try {
        auto work1 = onRecordingWorker([transcriber] { return transcriber->finish(90); });
        document = co_await work1;
    } catch (const std::exception&) {
        document.reset();
    }
    if (!document) {
        livePartsComplete = false;
    } else {
        livePartSegments =
            TranscriptMerger::merge({livePartSegments, TranscriptMerger::offset(document->segments, livePartOffset)});
        liveTranscriptSegments.set(livePartSegments);
    }
    for (const auto& [channel, finalized] : transcriber->finalizedMilliseconds) {
        auto& carried = liveFinalizedBeforePart[channel];
        carried = std::max(carried, livePartOffset + finalized);
    }
    if (liveMeetingTranscriber == transcriber)
        liveMeetingTranscriber.reset();
    liveReaderExpired.set(false);
}

void LumivaneAppModel::mergeResumedSegment(const ChannelFiles& segment, const MeetingArtifacts& artifacts) {
    const ChannelFiles target = activeResume ? ChannelFiles{activeResume->microphoneAudio, activeResume->systemAudio}
                                             : ChannelFiles{artifacts.microphoneAudio(), artifacts.systemAudio()};
    const bool inPerson = activeMetadata && activeMetadata->captureMode == MeetingCaptureMode::inPerson;
    if (!fileExists(segment.mic))
        throw ResumeAudioMerger::MergeError(ResumeAudioMerger::MergeError::Case::missingChannel);
    if (fileExists(segment.system)) {
        ResumeAudioMerger::mergePair(target.mic, segment.mic, target.system, segment.system);
    } else if (inPerson) {
        ResumeAudioMerger::merge(target.mic, segment.mic);
    } else {
        throw ResumeAudioMerger::MergeError(ResumeAudioMerger::MergeError::Case::missingChannel);
    }
}

Task<> LumivaneAppModel::pauseRecording() {
    const auto self = shared_from_this();
    if (auto upgrade = upgradeTask)
        co_await *upgrade;
    if (phase().kind() != RecordingPhase::Case::recording || !store || !activeArtifacts || !activeMetadata)
        co_return;
    const Instant pauseTime = now();
    if (auto watcher = std::exchange(silenceWatcher, nullptr))
        watcher->stop();
    phase.set(RecordingPhase::stopping());

    auto controller = services_.captureController;
    std::exception_ptr failure;
    try {
        if (!controller)
            throw std::runtime_error(appText("No recording device is set up."));
        auto work2 = onRecordingWorker([controller] { (void)controller->stop(); });
        co_await work2;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        auto step1 = failActiveCapture(failure);
        co_await step1;
        co_return;
    }

    auto step2 = finishLivePart();
    co_await step2;

    if (pendingResumeSegment) {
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

    if (!activeResume) {
        const MeetingMetadata paused = RecordingRecords::carried(*activeMetadata, MeetingStatus::paused);
        try {
            store->save(paused, *activeArtifacts);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            auto step3 = failActiveCapture(failure);
            co_await step3;
            co_return;
        }
        activeMetadata = paused;
        if (recordingStartedAt())
            freshElapsedAtPause = pauseTime - *recordingStartedAt();
        pausedAt = pauseTime;
        phase.set(RecordingPhase::paused());
        reloadMeetings();
        co_return;
    }
    if (recordingStartedAt())
        activeResume->elapsedAtPause = pauseTime - *recordingStartedAt();
    pausedAt = pauseTime;
    phase.set(RecordingPhase::paused());
}

Task<> LumivaneAppModel::resumeRecording() {
    const auto self = shared_from_this();
    if (phase().kind() != RecordingPhase::Case::paused || !store || !activeArtifacts || !activeMetadata)
        co_return;
    const ChannelFiles target = targetChannelFiles();
    const auto [segmentMicrophone, segmentSystem] =
        RecordingRecords::unusedPauseSegmentURLs(target.mic, target.system);
    const ChannelFiles segment{segmentMicrophone, segmentSystem};
    phase.set(RecordingPhase::preparing());
    std::optional<std::string> deviceUID;
    if (activeRecordingMicrophone)
        if (auto* chosen = std::get_if<MicrophoneResolution::Chosen>(&activeRecordingMicrophone->value))
            deviceUID = chosen->device.uid;

    auto controller = services_.captureController;
    const auto mode = activeMetadata->captureMode;
    Instant captureStart;
    try {
        if (!controller)
            throw std::runtime_error(appText("No recording device is set up."));
        controller->setNextMicrophoneDeviceUID(deviceUID);
        auto work3 = onRecordingWorker(
            [controller, segment, mode] { return controller->start(segment.mic, segment.system, mode); });
        captureStart = co_await work3;
    } catch (...) {
        phase.set(RecordingPhase::paused());
        postRecordingNotice(appText("Could not resume recording"), errorText(std::current_exception()),
                            AppNotice::Kind::problem);
        co_return;
    }
    pendingResumeSegment = segment;
    livePartOffset = RecordingRecords::roundedMilliseconds(
        recordedAudioSeconds(target.mic, target.system).value_or(0));

    if (!activeResume) {
        const MeetingMetadata resumed = RecordingRecords::carried(*activeMetadata, MeetingStatus::recording);
        std::optional<std::string> saveFailure;
        try {
            store->save(resumed, *activeArtifacts);
        } catch (const std::exception& error) {
            saveFailure = error.what();
        }
        if (saveFailure) {
            // The stretch must not keep recording while the app shows "Paused": stop it, and leave its
            // files for the recovery of pause segments.
            pendingResumeSegment.reset();
            std::exception_ptr stopFailure;
            try {
                auto work4 = onRecordingWorker([controller] { (void)controller->stop(); });
                co_await work4;
            } catch (...) {
                stopFailure = std::current_exception();
            }
            if (stopFailure) {
                auto step4 = failActiveCapture(stopFailure);
                co_await step4;
                co_return;
            }
            phase.set(RecordingPhase::paused());
            postRecordingNotice(appText("Could not resume recording"), *saveFailure, AppNotice::Kind::problem);
            co_return;
        }
        activeMetadata = resumed;
        recordingStartedAt.set(captureStart - freshElapsedAtPause);
    } else {
        recordingStartedAt.set(captureStart - activeResume->elapsedAtPause);
    }
    pausedAt.reset();
    phase.set(RecordingPhase::recording());
    startLiveTranscriber(*activeMetadata, *activeArtifacts, segment, false);
    startSilenceWatcher(activeMetadata->id, *activeArtifacts, mode, captureStart);
}

Task<> LumivaneAppModel::switchMicrophoneForNoAudio(MicrophoneDevice device) {
    const auto self = shared_from_this();
    if (phase().kind() != RecordingPhase::Case::recording)
        co_return;
    const auto previous = activeRecordingMicrophone;
    activeRecordingMicrophone = MicrophoneResolution{MicrophoneResolution::Chosen{std::move(device)}};
    auto step5 = pauseRecording();
    co_await step5;
    if (phase().kind() != RecordingPhase::Case::paused) {
        activeRecordingMicrophone = previous;
        co_return;
    }
    auto step6 = resumeRecording();
    co_await step6;
    if (phase().kind() != RecordingPhase::Case::recording)
        co_return; // the chosen device stays for the user's next Resume
    microphoneNotice.set(std::nullopt);
    if (auto& warning = *services_.noAudio; warning.monitor)
        warning.apply(warning.monitor->send(NoAudioEvent::microphoneChanged));
    recordingCompanions->diagnostics("no-audio warning: switched microphone", "recording-safety");
}

} // namespace lumivane
