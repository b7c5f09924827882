#pragma once

#include "core/OnDeviceNotes/LanguageModel.h"
#include "core/OnDeviceNotes/OnDeviceNoteWriterError.h"
#include "core/concurrency/Cancellation.h"
#include "core/concurrency/RunContext.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace lumivane {

// How the streaming watchdog waits between two looks at the clock; bound in a RunContext to replace the
// default 20 ms sleep on the context's clock (tests move a fake clock here).
struct ModelCallPacing {
    std::function<void(std::stop_token)> pause;
};

// Time-outs around one model call. The call runs on a thread of its own; when a limit passes, or the
// caller is stopped, the wrapper returns at once and asks the call to stop without waiting for it, and
// whatever the call produces later is dropped. Limits are measured on the context's uptime clock, which
// keeps counting while the computer sleeps.
namespace OnDeviceModelTimeout {

namespace detail {

// The first of the call's result, its error, a time-out or the caller's stop wins.
template <typename T>
class Race {
public:
    void resolve(T value) {
        std::lock_guard lock(mutex_);
        if (done_) return;
        value_.emplace(std::move(value));
        done_ = true;
        changed_.notify_all();
    }
    void fail(std::exception_ptr error) {
        std::lock_guard lock(mutex_);
        if (done_) return;
        error_ = std::move(error);
        done_ = true;
        changed_.notify_all();
    }
    T wait(const std::stop_token& caller) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, caller, [&] { return done_; });
        if (!done_) throw CancellationError();
        if (error_) std::rethrow_exception(error_);
        return std::move(*value_);
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    bool done_ = false;
    std::optional<T> value_;
    std::exception_ptr error_;
};

template <typename T, typename Operation>
void start(const std::shared_ptr<Race<T>>& race, Operation operation, std::stop_token stop) {
    std::thread([race, operation = std::move(operation), stop]() mutable {
        try {
            race->resolve(operation(stop));
        } catch (...) {
            race->fail(std::current_exception());
        }
    }).detach();
}

inline std::exception_ptr notResponding() {
    return std::make_exception_ptr(OnDeviceNoteWriterError(OnDeviceNoteWriterError::Case::modelNotResponding));
}

} // namespace detail

// A call answered in one piece: `operation(stop)` must finish within `after`.
template <typename T>
T run(Duration after, std::function<T(std::stop_token)> operation, const RunContext& context) {
    auto race = std::make_shared<detail::Race<T>>();
    std::stop_source callStop;
    detail::start<T>(race, std::move(operation), callStop.get_token());
    Clock& clock = context.clock();
    std::jthread timer([race, &clock, after](std::stop_token stop) {
        if (clock.sleepFor(after, stop)) race->fail(detail::notResponding());
    });
    try {
        T value = race->wait(context.stopToken());
        callStop.request_stop();
        return value;
    } catch (...) {
        callStop.request_stop();
        throw;
    }
}

// A streamed call bounded by the wait for its first output, the longest gap between outputs and its
// total length. `operation(beat, stop)` calls `beat` whenever output arrives. `now` reads the uptime
// clock; `pause` waits between two looks of the watchdog.
template <typename T>
T runStreaming(Duration first, Duration stall, Duration ceiling, std::function<Duration()> now,
               std::function<void(std::stop_token)> pause,
               std::function<T(const std::function<void()>& beat, std::stop_token)> operation,
               const std::stop_token& caller) {
    struct Beats {
        std::mutex mutex;
        std::optional<Duration> last;
        bool closed = false; // an abandoned call may still beat; it must not touch the clock then
    };
    auto race = std::make_shared<detail::Race<T>>();
    auto beats = std::make_shared<Beats>();
    const Duration start = now();
    std::stop_source callStop;
    std::function<void()> beat = [beats, now] {
        std::lock_guard lock(beats->mutex);
        if (!beats->closed) beats->last = now();
    };
    auto close = [&] {
        callStop.request_stop();
        std::lock_guard lock(beats->mutex);
        beats->closed = true;
    };
    detail::start<T>(
        race, [operation = std::move(operation), beat](std::stop_token stop) { return operation(beat, stop); },
        callStop.get_token());
    std::jthread watchdog([race, beats, now, pause, start, first, stall, ceiling](std::stop_token stop) {
        while (!stop.stop_requested()) {
            pause(stop);
            if (stop.stop_requested()) return;
            const auto t = now();
            std::optional<Duration> last;
            {
                std::lock_guard lock(beats->mutex);
                last = beats->last;
            }
            if (t - start >= ceiling || (!last && t - start >= first) || (last && t - *last >= stall)) {
                race->fail(detail::notResponding());
                return;
            }
        }
    });
    try {
        T value = race->wait(caller);
        close();
        return value;
    } catch (...) {
        close();
        throw;
    }
}

// The same on a run's clock, with the pacing the run binds or a 20 ms sleep.
template <typename T>
T runStreaming(Duration first, Duration stall, Duration ceiling,
               std::function<T(const std::function<void()>& beat, std::stop_token)> operation,
               const RunContext& context) {
    Clock& clock = context.clock();
    std::function<void(std::stop_token)> pause = [&clock](std::stop_token stop) {
        clock.sleepFor(std::chrono::milliseconds(20), stop);
    };
    if (const auto* pacing = context.get<ModelCallPacing>(); pacing && pacing->pause) pause = pacing->pause;
    return runStreaming<T>(first, stall, ceiling, [&clock] { return clock.uptime(); }, std::move(pause),
                           std::move(operation), context.stopToken());
}

// A guided reply streamed from `model` under the writers' limits: 180 s to the first snapshot, 90 s
// between snapshots, 720 s in all. Every snapshot must read as the partial form of `T`.
template <typename T>
T streamGuided(std::shared_ptr<LanguageModel> model, LanguageModelRequest request, const RunContext& context) {
    using namespace std::chrono_literals;
    return runStreaming<T>(
        180s, 90s, 720s,
        [model = std::move(model), request = std::move(request)](const std::function<void()>& beat,
                                                                 std::stop_token stop) {
            const auto content = model->streamResponse(
                request,
                [&beat](const GeneratedContent& snapshot) {
                    (void)T::PartiallyGenerated::fromGeneratedContent(snapshot);
                    beat();
                },
                stop);
            return T::fromGeneratedContent(content);
        },
        context);
}

} // namespace OnDeviceModelTimeout
} // namespace lumivane
