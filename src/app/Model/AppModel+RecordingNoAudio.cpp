#include "app/Model/AppText.h"
#include "app/Model/LumivaneAppModel.h"

namespace lumivane {

void LumivaneAppModel::prepareNoAudioWarning(MeetingCaptureMode mode) {
    auto& capture = *services_.captureController;
    if (!capture.offersNoAudioSignals())
        return;
    auto& warning = *services_.noAudio;
    warning.end();
    if (!services_.featureSwitches->isOn("noAudioWarning")) {
        warning.monitor.reset();
        clearNoAudioSignals();
        return;
    }
    auto monitor = std::make_shared<NoAudioMonitor>(
        mode == MeetingCaptureMode::conversation ? NoAudioMode::call : NoAudioMode::room, warning.clock);
    // It counts recorded time only once the recording runs.
    monitor->pause();
    warning.monitor = monitor;

    std::weak_ptr<NoAudioMonitor> weakMonitor = monitor;
    std::weak_ptr<NoAudioWarningState> weakWarning = services_.noAudio;
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    MainExecutor* main = services_.main;
    capture.installNoAudioSignals(
        [weakMonitor](AudioChannel channel, double decibels, double seconds) {
            if (const auto target = weakMonitor.lock())
                target->ingest(channel == AudioChannel::microphone ? NoAudioSource::microphone : NoAudioSource::callAudio,
                               decibels, seconds);
        },
        [weak, weakWarning, main] {
            main->post([weak, weakWarning] {
                const auto model = weak.lock();
                const auto target = weakWarning.lock();
                if (!model || !target || !target->monitor)
                    return;
                target->apply(target->monitor->send(NoAudioEvent::callAudioBlocked));
            });
        });
}

void LumivaneAppModel::openNoAudioSettings(NoAudioCause cause) {
    if (cause == NoAudioCause::callAudioBlocked) {
        permissionSetupRoute = CapturePermissionSetupRoute::callAudio;
        announcer_.announce();
        return;
    }
    if (soundSettings && soundSettings->openSoundInputSettings())
        return;
    notice.set(AppNotice::make(appText("Sound settings could not be opened"),
                               appText("This computer has no sound settings program that Lumivane knows. Open your "
                                       "desktop's sound settings and choose the microphone there."),
                               AppNotice::Kind::problem));
}

} // namespace lumivane
