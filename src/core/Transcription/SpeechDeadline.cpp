#include "core/Transcription/SpeechDeadline.h"

#include "core/concurrency/SystemClock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <time.h>

namespace lumivane {

SpeechDeadlineTicker SpeechDeadlineTicker::live() {
    return SpeechDeadlineTicker{
        [] {
            // CLOCK_MONOTONIC stands still while the system is suspended, unlike CLOCK_BOOTTIME.
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
        },
        [](double seconds, std::stop_token stop) {
            SpeechDeadline::detail::sleepWholeNanoseconds(seconds, stop);
            throwIfCancelled(stop);
        }};
}

namespace SpeechDeadline::detail {

void sleepWholeNanoseconds(double seconds, std::stop_token stop) {
    double nanoseconds = seconds > 0 ? seconds * 1e9 : 0; // NaN and negatives count as 0
    if (nanoseconds >= 9.2e18) nanoseconds = 9.2e18;
    SystemClock::shared().sleepFor(std::chrono::nanoseconds(static_cast<int64_t>(nanoseconds)), std::move(stop));
}

void preconditionFailed(const char* what) {
    std::fprintf(stderr, "SpeechDeadline.runAwake: %s\n", what);
    std::abort();
}

} // namespace SpeechDeadline::detail
} // namespace lumivane
