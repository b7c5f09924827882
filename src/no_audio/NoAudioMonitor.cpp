#include "no_audio/NoAudioMonitor.h"

#include "no_audio/NoAudioRule.h"

#include <algorithm>
#include <cmath>

namespace lumivane {

namespace {

// Beyond any real recording; keeps the conversions to 64-bit integers defined for absurd inputs.
constexpr double longestMs = 1e15;

std::int64_t durationMilliseconds(double seconds) {
    if (!std::isfinite(seconds))
        return 0;
    return static_cast<std::int64_t>(std::llround(std::min(std::max(seconds, 0.0) * 1000.0, longestMs)));
}

void append(std::vector<NoAudioOutput>& to, const std::vector<NoAudioOutput>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

NoAudioMonitor::NoAudioMonitor(NoAudioMode mode, std::function<double()> clock)
    : clock_(std::move(clock)), detector_(mode) {
    runningSince_ = clock_();
}

std::int64_t NoAudioMonitor::recordedMsLocked() const {
    double ms = runningSince_ ? std::max(clock_() - *runningSince_, 0.0) * 1000.0 : 0.0;
    ms += accumulatedMs_;
    return static_cast<std::int64_t>(std::floor(std::clamp(ms, 0.0, longestMs)));
}

std::int64_t NoAudioMonitor::recordedMs() const {
    std::lock_guard guard(lock_);
    return recordedMsLocked();
}

std::optional<NoAudioCause> NoAudioMonitor::showing() const {
    std::lock_guard guard(lock_);
    return detector_.showing();
}

void NoAudioMonitor::ingest(NoAudioSource source, double decibels, double durationSeconds) {
    std::lock_guard guard(lock_);
    if (!runningSince_)
        return;
    builder_.add(source, decibels, durationMilliseconds(durationSeconds), recordedMsLocked());
}

void NoAudioMonitor::pause() {
    std::lock_guard guard(lock_);
    if (!runningSince_)
        return;
    accumulatedMs_ += std::max(clock_() - *runningSince_, 0.0) * 1000.0;
    runningSince_.reset();
}

void NoAudioMonitor::resume() {
    std::lock_guard guard(lock_);
    if (runningSince_)
        return;
    runningSince_ = clock_();
}

std::vector<NoAudioOutput> NoAudioMonitor::send(NoAudioEvent event) {
    std::lock_guard guard(lock_);
    if (event == NoAudioEvent::keepRecording)
        return detector_.handle(event);

    const std::int64_t frameMs = NoAudioRule::frameMs;
    const std::int64_t recorded = recordedMsLocked();
    const std::int64_t roundedUp = (recorded + frameMs - 1) / frameMs * frameMs;
    queued_.push_back({std::max(roundedUp, detector_.nowMs()), event});
    return runDueEvents();
}

std::vector<NoAudioOutput> NoAudioMonitor::tick() {
    std::lock_guard guard(lock_);
    std::vector<NoAudioOutput> outputs;
    for (const NoAudioFrame& frame : builder_.close(recordedMsLocked())) {
        append(outputs, detector_.frame(frame.microphone, frame.callAudio));
        append(outputs, runDueEvents());
    }
    return outputs;
}

std::vector<NoAudioOutput> NoAudioMonitor::runDueEvents() {
    std::vector<NoAudioOutput> outputs;
    while (!queued_.empty() && detector_.nowMs() >= queued_.front().atMs) {
        const NoAudioEvent event = queued_.front().event;
        queued_.pop_front();
        append(outputs, detector_.handle(event));
    }
    return outputs;
}

} // namespace lumivane
