#include "core/concurrency/SystemClock.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <system_error>
#include <unistd.h>

namespace lumivane {
namespace {

Duration read(clockid_t id) {
    timespec ts{};
    ::clock_gettime(id, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

struct Fd {
    int fd;
    explicit Fd(int value) : fd(value) {
        if (fd < 0) throw std::system_error(errno, std::generic_category(), "clock descriptor");
    }
    ~Fd() { ::close(fd); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

} // namespace

SystemClock& SystemClock::shared() {
    // Never destroyed: threads still sleeping on it while the process exits must find it intact.
    static SystemClock* const clock = new SystemClock;
    return *clock;
}

Instant SystemClock::now() const {
    const auto since1970 = read(CLOCK_REALTIME);
    return Instant::fromSecondsSince1970(std::chrono::duration<double>(since1970).count());
}

Duration SystemClock::uptime() const { return read(CLOCK_BOOTTIME); }

bool SystemClock::sleepFor(Duration duration, std::stop_token stop) {
    if (stop.stop_requested()) return false;
    if (duration <= Duration::zero()) return true;

    // An absolute CLOCK_BOOTTIME timer fires on time even across a suspend; the eventfd carries a stop.
    Fd timer(::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC));
    Fd cancel(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    const Duration at = uptime() + duration;
    itimerspec spec{};
    spec.it_value.tv_sec = static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(at).count());
    spec.it_value.tv_nsec = static_cast<long>((at % std::chrono::seconds(1)).count());
    if (::timerfd_settime(timer.fd, TFD_TIMER_ABSTIME, &spec, nullptr) != 0) {
        throw std::system_error(errno, std::generic_category(), "timerfd_settime");
    }
    std::stop_callback onStop(stop, [&cancel] {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto ignored = ::write(cancel.fd, &one, sizeof one);
    });
    pollfd fds[2] = {{timer.fd, POLLIN, 0}, {cancel.fd, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) throw std::system_error(errno, std::generic_category(), "poll");
        if (fds[1].revents & POLLIN) return false;
        if (fds[0].revents & POLLIN) return !stop.stop_requested();
    }
}

} // namespace lumivane
