#include "capture/ProcessTapAudioSource.h"

#include "core/concurrency/SystemClock.h"

#include <cmath>

namespace lumivane {

namespace {

double uptimeSeconds() { return std::chrono::duration<double>(SystemClock::shared().uptime()).count(); }

} // namespace

// What the engine's callbacks, the watchdog and the source share; they hold it weakly where the source
// must not be kept alive by them.
struct ProcessTapAudioSource::Shared {
    std::mutex mutex;
    std::unique_ptr<ProcessTapEngine> engine;
    std::jthread watchdog;
    double lastBufferUptime = 0;
    std::shared_ptr<OnceLatch> ended;
    OnEnded onEnded;

    // Ends this start once: cancels the watchdog and tells the owner. The engine keeps running until stop().
    void end(std::exception_ptr error) {
        std::shared_ptr<OnceLatch> latch;
        OnEnded handler;
        std::jthread timer;
        {
            std::lock_guard lock(mutex);
            latch = ended;
            handler = onEnded;
        }
        if (!latch || !latch->fire()) return;
        {
            std::lock_guard lock(mutex);
            timer = std::move(watchdog);
        }
        if (timer.joinable()) {
            timer.request_stop();
            if (timer.get_id() == std::this_thread::get_id()) timer.detach();
        }
        if (handler) handler(error);
    }
};

ProcessTapAudioSource::ProcessTapAudioSource(std::shared_ptr<ProcessTapHardware> hardware, double stallSeconds,
                                             Log log)
    : hardware_(std::move(hardware)), stallSeconds_(stallSeconds), log_(std::move(log)),
      shared_(std::make_shared<Shared>()) {}

ProcessTapAudioSource::~ProcessTapAudioSource() { stop(); }

double ProcessTapAudioSource::watchdogInterval(double stallSeconds) { return std::max(stallSeconds / 3, 0.25); }

void ProcessTapAudioSource::start(Executor& queue, Deliver deliver, OnEnded onEnded) {
    auto normalizer = std::make_shared<TapAudioNormalizer>(0.02);
    {
        std::lock_guard lock(shared_->mutex);
        shared_->ended = std::make_shared<OnceLatch>();
        shared_->onEnded = std::move(onEnded);
        shared_->lastBufferUptime = uptimeSeconds();
    }
    std::weak_ptr<Shared> weak = shared_;
    auto log = log_;
    auto engine = std::make_unique<ProcessTapEngine>(
        ProcessTapScope::everyoneButLumivane, ProcessTapClock::defaultOutput, hardware_, queue,
        [weak, normalizer, deliver](CapturedPcm buffer, double hostSeconds) {
            auto shared = weak.lock();
            if (!shared) return;
            {
                std::lock_guard lock(shared->mutex);
                shared->lastBufferUptime = uptimeSeconds();
            }
            try {
                if (auto normalized = normalizer->normalize(buffer, hostSeconds)) {
                    const double time = normalized->hostSeconds;
                    deliver(CapturedAudio{CapturedAudio::Kind::pcm, std::move(*normalized), time});
                }
            } catch (...) {
                shared->end(std::current_exception());
            }
        },
        [weak, normalizer, log, &queue](const ProcessTapEvent& event) {
            switch (event.kind) {
            case ProcessTapEvent::Kind::started:
                if (log) {
                    log("call audio tap started: rate=" + std::to_string(std::llround(event.sampleRate)) +
                        " channels=" + std::to_string(event.channels) +
                        " excludesLumivane=" + (event.excludedOwnProcess ? "true" : "false"));
                }
                break;
            case ProcessTapEvent::Kind::rebuilt:
                if (log) log("call audio tap followed the output device: rebuildMs=" + std::to_string(event.milliseconds));
                // The new device's buffers start a new anchor and a clean converter.
                queue.post([normalizer] { normalizer->reset(); });
                break;
            case ProcessTapEvent::Kind::failed:
                if (auto shared = weak.lock()) {
                    shared->end(std::make_exception_ptr(event.error.value_or(ProcessTapError::rebuildFailed(-1))));
                }
                break;
            }
        });
    engine->start(); // its error leaves start(); the engine is dropped

    const double interval = watchdogInterval(stallSeconds_);
    const double stall = stallSeconds_;
    std::lock_guard lock(shared_->mutex);
    shared_->engine = std::move(engine);
    shared_->watchdog = std::jthread([weak, interval, stall](std::stop_token stop) {
        std::mutex sleepMutex;
        std::condition_variable_any wake;
        auto next = std::chrono::steady_clock::now();
        while (!stop.stop_requested()) {
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(interval));
            {
                std::unique_lock sleeping(sleepMutex);
                if (wake.wait_until(sleeping, stop, next, [] { return false; })) return;
            }
            if (stop.stop_requested()) return;
            auto shared = weak.lock();
            if (!shared) return;
            double last = 0;
            {
                std::lock_guard guard(shared->mutex);
                last = shared->lastBufferUptime;
            }
            if (uptimeSeconds() - last > stall) {
                shared->end(std::make_exception_ptr(ProcessTapError::noAudioDelivered()));
                return;
            }
        }
    });
}

void ProcessTapAudioSource::stop() {
    std::jthread watchdog;
    std::unique_ptr<ProcessTapEngine> engine;
    {
        std::lock_guard lock(shared_->mutex);
        watchdog = std::move(shared_->watchdog);
        engine = std::move(shared_->engine);
    }
    if (watchdog.joinable()) {
        watchdog.request_stop();
        if (watchdog.get_id() != std::this_thread::get_id()) watchdog.join();
        else watchdog.detach();
    }
    if (engine) engine->stop();
}

} // namespace lumivane
