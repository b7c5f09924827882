#include "capture/CallAudioPermission.h"

#include "capture/CoreAudioTapHardware.h"
#include "core/concurrency/SerialExecutor.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace lumivane {

std::string_view CallAudioPermission::rawValue(SystemAudioState state) {
    switch (state) {
    case SystemAudioState::notAsked: return "notAsked";
    case SystemAudioState::allowed: return "allowed";
    case SystemAudioState::notAllowed: return "notAllowed";
    }
    return "notAsked";
}

std::optional<CallAudioPermission::SystemAudioState> CallAudioPermission::stateFromRaw(std::string_view raw) {
    if (raw == "notAsked") return SystemAudioState::notAsked;
    if (raw == "allowed") return SystemAudioState::allowed;
    if (raw == "notAllowed") return SystemAudioState::notAllowed;
    return std::nullopt;
}

CallAudioPermission::CallAudioPermission(Defaults defaults, std::function<bool()> screenRecordingPreflight,
                                         std::function<bool()> defaultOutputIsBluetooth, SelfCheck selfCheck)
    : defaults_(std::move(defaults)), screenRecordingPreflight_(std::move(screenRecordingPreflight)),
      defaultOutputIsBluetooth_(std::move(defaultOutputIsBluetooth)), selfCheck_(std::move(selfCheck)) {}

std::shared_ptr<CallAudioPermission> CallAudioPermission::makeSystem(Defaults defaults,
                                                                     std::shared_ptr<AudioSystem> audio) {
    auto hardware = std::make_shared<CoreAudioTapHardware>(audio);
    return std::make_shared<CallAudioPermission>(
        std::move(defaults),
        [audio] {
            try {
                const auto name = audio->defaultSinkName();
                const auto sinks = audio->sinks();
                return std::any_of(sinks.begin(), sinks.end(), [&](const AudioSinkInfo& sink) {
                    return name && sink.name == *name && !sink.monitorSourceName.empty();
                });
            } catch (const AudioSystemError&) {
                return false;
            }
        },
        [hardware] { return hardware->defaultOutputIsBluetooth(); },
        [audio](double timeout, SelfCheckMode mode) { return SystemAudioSelfCheck::run(*audio, timeout, mode); });
}

CallAudioPermission::SystemAudioState CallAudioPermission::systemAudioState() const {
    const auto stored = defaults_.read ? defaults_.read(stateKey) : std::nullopt;
    if (!stored) return SystemAudioState::notAsked;
    return stateFromRaw(*stored).value_or(SystemAudioState::notAsked);
}

bool CallAudioPermission::isAuthorized() const {
    return systemAudioState() == SystemAudioState::allowed || screenRecordingAllowed();
}

bool CallAudioPermission::canRecordCalls() const {
    return systemAudioState() == SystemAudioState::notAllowed ? screenRecordingAllowed() : true;
}

CallAudioPath CallAudioPermission::preferredPath() const {
    return systemAudioState() == SystemAudioState::notAllowed && screenRecordingAllowed()
               ? CallAudioPath::screenCaptureKit
               : CallAudioPath::processTap;
}

bool CallAudioPermission::verify(double timeout) {
    std::shared_future<bool> task;
    bool created = false;
    {
        std::lock_guard lock(mutex_);
        if (checkInFlight_) {
            task = *checkInFlight_;
        } else {
            auto check = selfCheck_;
            task = std::async(std::launch::async, [check, timeout] {
                       try {
                           return check(timeout, SelfCheckMode::verify);
                       } catch (...) {
                           return false;
                       }
                   }).share();
            checkInFlight_ = task;
            created = true;
        }
    }
    const bool heard = task.get();
    if (created) {
        {
            std::lock_guard lock(mutex_);
            checkInFlight_.reset();
            checkedThisLaunch_ = true;
        }
        if (defaults_.write) {
            defaults_.write(stateKey,
                            std::string(rawValue(heard ? SystemAudioState::allowed : SystemAudioState::notAllowed)));
        }
    }
    return heard;
}

std::optional<bool> CallAudioPermission::checkAtCallStart() {
    {
        std::lock_guard lock(mutex_);
        if (checkedThisLaunch_ || checkInFlight_) return std::nullopt;
    }
    return verify(systemAudioState() == SystemAudioState::allowed ? 2.0 : 30.0);
}

bool CallAudioPermission::askFromSheet() {
    if (screenRecordingAllowed()) {
        try {
            selfCheck_(1.0, SelfCheckMode::askOnly);
        } catch (...) {
        }
        return isAuthorized();
    }
    return verify(20.0) ? true : screenRecordingAllowed();
}

bool CallAudioPermission::recheckFromSheet() {
    if (screenRecordingAllowed()) return isAuthorized();
    verify(1.0);
    return isAuthorized();
}

namespace SystemAudioSelfCheck {

bool run(AudioSystem& audio, double timeout, SelfCheckMode mode) {
    // Blocking work runs on a thread of its own, never on the caller's executor.
    auto work = std::async(std::launch::async, [&audio, timeout, mode] {
        if (mode == SelfCheckMode::askOnly) {
            askOnlyBlocking(audio, timeout);
            return false;
        }
        return runBlocking(audio, timeout, toneAmplitude);
    });
    return work.get();
}

bool runBlocking(AudioSystem& audio, double timeout, double amplitude) {
    std::atomic<bool> heard{false};
    SerialExecutor queue("capture.tap.selfcheck");
    std::unique_ptr<AudioStream> tone;
    std::unique_ptr<AudioStream> tap;
    try {
        ToneRequest toneRequest;
        toneRequest.amplitude = amplitude;
        toneRequest.frequency = 1000;
        tone = audio.playTone(toneRequest);
        const auto index = tone->serverIndex();
        if (!index) return false;
        // Listen to this one stream on whatever sink it plays into.
        std::optional<std::string> monitor;
        for (const auto& input : audio.sinkInputs()) {
            if (input.index != *index) continue;
            for (const auto& sink : audio.sinks()) {
                if (sink.index == input.deviceIndex) monitor = sink.monitorSourceName;
            }
        }
        if (!monitor) return false;
        RecordRequest request;
        request.sourceName = monitor;
        request.onlySinkInput = index;
        request.streamName = "Lumivane self-check";
        tap = audio.record(
            request, queue,
            [&heard](CapturedPcm pcm) {
                if (std::any_of(pcm.samples.begin(), pcm.samples.end(), [](std::int16_t s) { return s != 0; })) {
                    heard = true;
                }
            },
            [](std::exception_ptr) {});
    } catch (const AudioSystemError&) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    while (!heard && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const bool answer = heard;
    tap->stop();
    tone->stop();
    return answer;
}

void askOnlyBlocking(AudioSystem& audio, double seconds) {
    SerialExecutor queue("capture.tap.ask");
    try {
        RecordRequest request;
        request.sourceName = "@DEFAULT_MONITOR@";
        request.streamName = "Lumivane call audio check";
        auto tap = audio.record(request, queue, [](CapturedPcm) {}, [](std::exception_ptr) {});
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        tap->stop();
    } catch (const AudioSystemError&) {
    }
}

} // namespace SystemAudioSelfCheck

} // namespace lumivane
