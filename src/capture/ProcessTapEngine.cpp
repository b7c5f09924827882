#include "capture/ProcessTapEngine.h"

#include "core/concurrency/SystemClock.h"

namespace lumivane {

ProcessTapEngine::ProcessTapEngine(ProcessTapScope scope, ProcessTapClock clock,
                                   std::shared_ptr<ProcessTapHardware> hardware, Executor& ioQueue,
                                   BufferHandler onBuffer, EventHandler onEvent,
                                   std::function<std::uint64_t()> uptimeNanoseconds)
    : scope_(scope), clock_(clock), hardware_(std::move(hardware)), ioQueue_(ioQueue), onBuffer_(std::move(onBuffer)),
      onEvent_(std::move(onEvent)), uptimeNanoseconds_(std::move(uptimeNanoseconds)) {
    if (!uptimeNanoseconds_) {
        uptimeNanoseconds_ = [] { return std::uint64_t(SystemClock::shared().uptime().count()); };
    }
}

ProcessTapEngine::~ProcessTapEngine() {
    stop();
    controlQueue_.sync([this] { *alive_ = false; });
}

bool ProcessTapEngine::isRunning() {
    return controlQueue_.sync([this] { return isRunning_; });
}

void ProcessTapEngine::start() {
    const auto event = controlQueue_.sync([this]() -> ProcessTapEvent {
        ProcessTapEvent event;
        event.kind = ProcessTapEvent::Kind::started;
        if (isRunning_) {
            if (tap_) {
                event.sampleRate = tap_->format.sampleRate;
                event.channels = tap_->format.channels;
            }
            event.excludedOwnProcess = true;
            return event;
        }
        try {
            tap_ = hardware_->createTap(scope_);
            buildDevice();
            isRunning_ = true;
            if (clock_ == ProcessTapClock::defaultOutput) {
                std::weak_ptr<bool> alive = alive_;
                removeListener_ = hardware_->observeDefaultOutput(controlQueue_, [this, alive] {
                    const auto lock = alive.lock();
                    if (lock && *lock) rebuild();
                });
            }
        } catch (...) {
            teardownDevice();
            if (tap_) hardware_->destroyTap(tap_->id);
            tap_.reset();
            throw;
        }
        event.sampleRate = tap_->format.sampleRate;
        event.channels = tap_->format.channels;
        event.excludedOwnProcess = hardware_->ownProcessObjectID().has_value();
        return event;
    });
    if (onEvent_) onEvent_(event);
}

void ProcessTapEngine::buildDevice() {
    if (!tap_) throw ProcessTapError::unsupportedTapFormat();
    const auto outputUID = clock_ == ProcessTapClock::nonBluetoothOutput ? hardware_->nonBluetoothOutputDeviceUID()
                                                                          : hardware_->defaultOutputDeviceUID();
    aggregateID_ = hardware_->createAggregateDevice(outputUID, tap_->uid);
    ioToken_ = hardware_->startIO(*aggregateID_, tap_->format, ioQueue_, onBuffer_);
}

void ProcessTapEngine::teardownDevice() {
    if (ioToken_) {
        if (ioToken_->procID) hardware_->stopIO(*ioToken_);
        ioToken_.reset();
    }
    if (aggregateID_) {
        hardware_->destroyAggregateDevice(*aggregateID_);
        aggregateID_.reset();
    }
}

void ProcessTapEngine::rebuild() {
    if (!isRunning_) return;
    const auto startedAt = uptimeNanoseconds_();
    ProcessTapEvent event;
    try {
        teardownDevice();
        buildDevice();
        event.kind = ProcessTapEvent::Kind::rebuilt;
        event.milliseconds = int((uptimeNanoseconds_() - startedAt) / 1'000'000);
    } catch (const ProcessTapError& error) {
        isRunning_ = false;
        event.kind = ProcessTapEvent::Kind::failed;
        event.error = error;
    } catch (...) {
        isRunning_ = false;
        event.kind = ProcessTapEvent::Kind::failed;
        event.error = ProcessTapError::rebuildFailed(-1);
    }
    if (onEvent_) onEvent_(event);
}

void ProcessTapEngine::stop() {
    controlQueue_.sync([this] {
        if (removeListener_) {
            removeListener_();
            removeListener_ = nullptr;
        }
        isRunning_ = false;
        teardownDevice();
        if (tap_) hardware_->destroyTap(tap_->id);
        tap_.reset();
    });
    // A delivery in progress has finished when stop() returns.
    if (!ioQueue_.isCurrent()) ioQueue_.submit([] {}).wait();
}

} // namespace lumivane
