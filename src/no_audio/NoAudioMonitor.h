#pragma once

#include "no_audio/NoAudioDetector.h"
#include "no_audio/NoAudioFrameBuilder.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace lumivane {

// The silence watch of one recording. Level readings arrive from the capture's callback on any thread,
// ticks and events from the interface; one lock serialises them all. Time is recorded time: it stands
// still while the recording is paused, so a pause never counts towards a notice.
class NoAudioMonitor {
public:
    // `clock` returns finite seconds and is called with the lock held, so it must not call back in here.
    NoAudioMonitor(NoAudioMode mode, std::function<double()> clock);
    NoAudioMonitor(const NoAudioMonitor&) = delete;
    NoAudioMonitor& operator=(const NoAudioMonitor&) = delete;

    std::int64_t recordedMs() const;
    std::optional<NoAudioCause> showing() const;

    // One level reading of `durationSeconds` that ends now.
    void ingest(NoAudioSource source, double decibels, double durationSeconds);
    void pause();
    void resume();
    // Returns the outputs due at once. keepRecording acts immediately; other events wait until the
    // frames have caught up with the moment they were sent.
    std::vector<NoAudioOutput> send(NoAudioEvent event);
    // Closes the frames that are due and returns every output they and the waiting events give, in order.
    std::vector<NoAudioOutput> tick();

private:
    struct QueuedEvent {
        std::int64_t atMs;
        NoAudioEvent event;
    };

    std::int64_t recordedMsLocked() const;
    std::vector<NoAudioOutput> runDueEvents();

    mutable std::mutex lock_;
    std::function<double()> clock_;
    NoAudioFrameBuilder builder_;
    NoAudioDetector detector_;
    double accumulatedMs_ = 0;
    std::optional<double> runningSince_;
    std::deque<QueuedEvent> queued_;
};

} // namespace lumivane
