#include "capture/CaptureChannels.h"

#include <chrono>
#include <condition_variable>
#include <utility>

namespace lumivane {

void CaptureChannels::prepare(const std::filesystem::path& microphoneURL, const std::filesystem::path& systemURL,
                              const std::shared_ptr<AudioLevelMeter>& levelMeter, bool meterSystem) {
    if (levelMeter) levelMeter->reset();
    auto microphone = std::make_shared<WaveFileSink>(microphoneURL, 16000, 5, levelMeter, AudioLevelChannel::microphone);
    std::shared_ptr<WaveFileSink> system;
    try {
        system = std::make_shared<WaveFileSink>(systemURL, 16000, 5, meterSystem ? levelMeter : nullptr,
                                                AudioLevelChannel::system);
    } catch (...) {
        microphone->discardIfEmpty();
        throw;
    }
    std::lock_guard lock(mutex_);
    sinks_ = {std::move(microphone), std::move(system), std::nullopt};
    firstError_ = nullptr;
    handler_ = nullptr;
    reported_.reset();
    delivered_ = false;
}

void CaptureChannels::setOrigin(const MediaTime& origin) {
    std::lock_guard lock(mutex_);
    sinks_.origin = origin;
}

CaptureChannels::Sinks CaptureChannels::current() {
    std::lock_guard lock(mutex_);
    return sinks_;
}

void CaptureChannels::record(std::exception_ptr error, CaptureInterruption interruption) {
    InterruptionHandler handler;
    {
        std::lock_guard lock(mutex_);
        if (firstError_) return;
        firstError_ = error;
        if (!reported_) reported_ = interruption;
        if (!delivered_ && handler_) {
            delivered_ = true;
            handler = handler_;
        }
    }
    if (handler) handler(interruption);
}

void CaptureChannels::setInterruptionHandler(InterruptionHandler handler) {
    std::optional<CaptureInterruption> now;
    {
        std::lock_guard lock(mutex_);
        handler_ = handler;
        if (handler && !delivered_ && reported_) {
            delivered_ = true;
            now = reported_;
        }
    }
    if (now) handler(*now);
}

std::optional<CaptureInterruption> CaptureChannels::reportedInterruption() {
    std::lock_guard lock(mutex_);
    return reported_;
}

void CaptureChannels::discardIfEmpty() {
    Sinks sinks;
    {
        std::lock_guard lock(mutex_);
        sinks = std::exchange(sinks_, {});
    }
    if (sinks.microphone) sinks.microphone->discardIfEmpty();
    if (sinks.system) sinks.system->discardIfEmpty();
}

CaptureChannels::Handover CaptureChannels::take() {
    std::lock_guard lock(mutex_);
    Handover handover{std::move(sinks_.microphone), std::move(sinks_.system), firstError_};
    sinks_ = {};
    firstError_ = nullptr;
    handler_ = nullptr;
    reported_.reset();
    delivered_ = false;
    return handover;
}

std::optional<CaptureInterruption> waitForInterruption(
    double seconds, const std::function<void(CaptureChannels::InterruptionHandler)>& start) {
    struct Waiter {
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<CaptureInterruption> interruption;
    };
    auto waiter = std::make_shared<Waiter>();
    start([waiter](CaptureInterruption interruption) {
        std::lock_guard lock(waiter->mutex);
        waiter->interruption = interruption;
        waiter->changed.notify_all();
    });
    std::unique_lock lock(waiter->mutex);
    waiter->changed.wait_for(lock, std::chrono::duration<double>(seconds),
                             [&] { return waiter->interruption.has_value(); });
    return waiter->interruption;
}

} // namespace lumivane
