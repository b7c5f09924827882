#include "app/Model/AppText.h"
#include "app/Model/LumivaneAppModel.h"
#include "app/Model/RecordedAudio.h"
#include "core/Recording/RecordingRecords.h"
#include "core/base/ErrorText.h"

#include <cxxabi.h>
#include <typeinfo>

namespace lumivane {

namespace {

// The error's type by name, never its message: the diagnostics log carries no user content.
std::string typeName(const std::exception_ptr& error) {
    const std::type_info* type = nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        type = &typeid(caught);
    } catch (...) {
        return "unknown";
    }
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                    std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(type->name());
}

} // namespace

void LumivaneAppModel::upgradeToCall(const std::string& bundleID) {
    if (!isRecordingInRoom())
        return;
    upgradeTask = std::make_shared<MainEvent>(*services_.main);
    runRecordingTask([](std::weak_ptr<LumivaneAppModel> weak, std::string bundleID,
                        std::shared_ptr<MainEvent> done) -> Task<> {
        if (auto model = weak.lock()) {
            auto step1 = model->performUpgradeToCall(std::move(bundleID));
            co_await step1;
            if (model->upgradeTask == done)
                model->upgradeTask.reset();
        }
        done->set();
    }(weak_from_this(), bundleID, upgradeTask));
}

Task<Instant> LumivaneAppModel::startUpgradeSegment(MeetingArtifacts artifacts, MeetingCaptureMode mode) {
    const auto [microphone, system] =
        RecordingRecords::unusedPauseSegmentURLs(artifacts.microphoneAudio(), artifacts.systemAudio());
    const ChannelFiles segment{microphone, system};
    std::optional<std::string> deviceUID;
    if (activeRecordingMicrophone)
        if (auto* chosen = std::get_if<MicrophoneResolution::Chosen>(&activeRecordingMicrophone->value))
            deviceUID = chosen->device.uid;
    auto controller = services_.captureController;
    if (!controller)
        throw std::runtime_error(appText("No recording device is set up."));
    controller->setNextMicrophoneDeviceUID(deviceUID);
    auto work1 = onRecordingWorker(
        [controller, segment, mode] { return controller->start(segment.mic, segment.system, mode); });
    const Instant startedAt = co_await work1;
    pendingResumeSegment = segment;
    co_return startedAt;
}

Task<> LumivaneAppModel::settleAsPausedAfterFailedSwitch(MeetingMetadata room, std::string description) {
    room.status = MeetingStatus::paused;
    if (store && activeArtifacts) {
        try {
            store->save(room, *activeArtifacts);
        } catch (const std::exception&) {
        }
    }
    activeMetadata = room;
    const Instant pauseTime = now();
    freshElapsedAtPause = recordingStartedAt() ? pauseTime - *recordingStartedAt() : 0;
    pausedAt = pauseTime;
    phase.set(RecordingPhase::paused());
    reloadMeetings();
    postRecordingNotice(appText("Could not keep recording"),
                        appText("Everything recorded so far is saved. Press Resume to carry on.") + "\n\n" +
                            description,
                        AppNotice::Kind::problem);
    co_return;
}

Task<> LumivaneAppModel::performUpgradeToCall(std::string bundleID) {
    const auto self = shared_from_this();
    if (phase().kind() != RecordingPhase::Case::recording || activeResume || !store || !activeArtifacts ||
        !activeMetadata || activeMetadata->captureMode != MeetingCaptureMode::inPerson)
        co_return;
    if (!canRecordCalls || !canRecordCalls()) {
        recordingCompanions->showLiveCardLine(LiveCardLine::callAudioNeeded);
        recordingCompanions->diagnostics("upgrade skipped: call audio permission missing, bundleID=" + bundleID,
                                         "call-detection");
        co_return;
    }
    const MeetingMetadata room = *activeMetadata;
    const MeetingArtifacts artifacts = *activeArtifacts;
    const Instant switchTime = now();
    const double elapsed = recordingStartedAt() ? switchTime - *recordingStartedAt() : 0;
    if (auto watcher = std::exchange(silenceWatcher, nullptr))
        watcher->stop();

    auto controller = services_.captureController;
    std::optional<CaptureResult> roomResult;
    std::exception_ptr failure;
    try {
        if (!controller)
            throw std::runtime_error(appText("No recording device is set up."));
        auto work2 = onRecordingWorker([controller] { return controller->stop(); });
        roomResult = co_await work2;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        auto step2 = failActiveCapture(failure);
        co_await step2;
        co_return;
    }

    const bool hadSegment = pendingResumeSegment.has_value();
    if (hadSegment) {
        auto step3 = finishLivePart();
        co_await step3;
        try {
            mergeResumedSegment(*pendingResumeSegment, artifacts);
        } catch (const std::exception& error) {
            postRecordingNotice(appText("Could not merge the resumed audio"),
                                appText("The most recent portion of this recording is saved separately and was not "
                                        "lost, but could not be combined automatically.") +
                                    " " + error.what(),
                                AppNotice::Kind::problem);
        }
        pendingResumeSegment.reset();
    }
    const double upgradeMoment =
        recordedAudioSeconds(artifacts.microphoneAudio(), artifacts.systemAudio()).value_or(elapsed);

    std::optional<Instant> callStart;
    std::optional<Instant> roomRestart;
    MeetingMetadata upgraded = room;
    upgraded.captureMode = MeetingCaptureMode::conversation;
    upgraded.upgradedToCallAt = upgradeMoment;
    failure = nullptr;
    try {
        store->save(upgraded, artifacts);
        activeMetadata = upgraded;
        auto step4 = startUpgradeSegment(artifacts, MeetingCaptureMode::conversation);
        callStart = co_await step4;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        recordingCompanions->diagnostics("upgrade failed, staying in the room: bundleID=" + bundleID +
                                             ", error=" + typeName(failure),
                                         "call-detection");
        activeMetadata = room;
        try {
            store->save(room, artifacts);
        } catch (const std::exception&) {
        }
        recordingCompanions->showLiveCardLine(LiveCardLine::callAudioNeeded);
        std::exception_ptr restartFailure;
        try {
            auto step5 = startUpgradeSegment(artifacts, MeetingCaptureMode::inPerson);
            roomRestart = co_await step5;
        } catch (...) {
            restartFailure = std::current_exception();
        }
        if (restartFailure) {
            if (!hadSegment) {
                auto step6 = finishLivePart();
                co_await step6;
            }
            auto step7 = settleAsPausedAfterFailedSwitch(room, errorText(restartFailure));
            co_await step7;
            co_return;
        }
    }

    const Instant segmentStart = callStart ? *callStart : roomRestart ? *roomRestart : now();
    recordingStartedAt.set(segmentStart - elapsed);
    if (!hadSegment) {
        auto step8 = finishLivePart();
        co_await step8;
    }
    if (activeMeetingID() != room.id || phase().kind() != RecordingPhase::Case::recording)
        co_return;
    livePartOffset = RecordingRecords::roundedMilliseconds(upgradeMoment);
    if (activeMetadata && pendingResumeSegment)
        startLiveTranscriber(*activeMetadata, artifacts, *pendingResumeSegment, false);
    startSilenceWatcher(room.id, artifacts, activeMetadata ? activeMetadata->captureMode : MeetingCaptureMode::inPerson,
                        segmentStart);
    if (liveTranscriptionEnabled) {
        services_.liveTranscription->stop();
        services_.liveSystemTranscription->stop();
        startLiveTranscription();
    }
    reloadMeetings();
    if (!callStart)
        co_return;
    if (recordingCompanions->liveCardLine() == LiveCardLine::callAudioNeeded)
        recordingCompanions->clearLiveCard();
    recordingCompanions->showLiveCardLine(LiveCardLine::upgradedToCall);
    const auto gap = roomResult ? std::max<std::int64_t>(
                                      0, RecordingRecords::roundedMilliseconds(*callStart - roomResult->endedAt))
                                : 0;
    recordingCompanions->diagnostics("upgraded to call: bundleID=" + bundleID + " gapMs=" + std::to_string(gap),
                                     "call-detection");
}

} // namespace lumivane
