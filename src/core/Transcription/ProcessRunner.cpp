#include "core/Transcription/ProcessRunner.h"

#include "core/Transcription/WhisperCLIError.h"
#include "core/concurrency/Cancellation.h"
#include "core/text/UnicodeText.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <system_error>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unistd.h>

extern char** environ;

namespace lumivane {

namespace {

void closeQuietly(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

void signalEvent(int fd) {
    const uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(fd, &one, sizeof one);
}

// Waits for the descriptor to become readable; false when `milliseconds` pass first (-1: no limit).
bool waitReadable(int fd, int milliseconds) {
    pollfd entry{fd, POLLIN, 0};
    while (true) {
        const int ready = ::poll(&entry, 1, milliseconds);
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return true;
    }
}

} // namespace

// --- BoundedDiagnosticCollector ---

BoundedDiagnosticCollector::BoundedDiagnosticCollector(std::size_t maximumBytes) : maximumBytes_(maximumBytes) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    stopEvent_ = ::eventfd(0, EFD_CLOEXEC);
    if (stopEvent_ < 0) {
        closeQuietly(readEnd_);
        closeQuietly(writeEnd_);
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
    reader_ = std::thread([this] { readLoop(); });
}

BoundedDiagnosticCollector::~BoundedDiagnosticCollector() {
    finish();
    closeQuietly(readEnd_);
    closeQuietly(stopEvent_);
}

void BoundedDiagnosticCollector::readLoop() {
    struct Ended {
        BoundedDiagnosticCollector& collector;
        ~Ended() {
            {
                std::lock_guard lock(collector.mutex_);
                collector.readerEnded_ = true;
            }
            collector.readerEndedChanged_.notify_all();
        }
    } ended{*this};
    char buffer[16384];
    pollfd entries[2] = {{readEnd_, POLLIN, 0}, {stopEvent_, POLLIN, 0}};
    while (true) {
        const int ready = ::poll(entries, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return;
        if (entries[0].revents != 0) {
            const auto count = ::read(readEnd_, buffer, sizeof buffer);
            if (count > 0) {
                append(buffer, static_cast<std::size_t>(count));
                continue;
            }
            if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            return; // end of file: every writer has gone
        }
        if (entries[1].revents != 0) return;
    }
}

void BoundedDiagnosticCollector::append(const char* bytes, std::size_t count) {
    if (count == 0) return;
    std::lock_guard lock(mutex_);
    data_.append(bytes, count);
    if (data_.size() > maximumBytes_) data_.erase(0, data_.size() - maximumBytes_);
}

void BoundedDiagnosticCollector::finish() {
    {
        std::lock_guard lock(mutex_);
        if (finished_) return;
        finished_ = true;
    }
    closeQuietly(writeEnd_);
    // The child's copy of the write end closes when it exits; a descendant that keeps it open must not
    // hold us up, so the reader gets two seconds to see the end before it is told to stop.
    if (reader_.joinable()) {
        {
            std::unique_lock lock(mutex_);
            readerEndedChanged_.wait_for(lock, std::chrono::seconds(2), [&] { return readerEnded_; });
        }
        signalEvent(stopEvent_);
        reader_.join();
        // Whatever is left after the stop (the reader may have quit between reads).
        char buffer[16384];
        ::fcntl(readEnd_, F_SETFL, ::fcntl(readEnd_, F_GETFL) | O_NONBLOCK);
        while (true) {
            const auto count = ::read(readEnd_, buffer, sizeof buffer);
            if (count <= 0) break;
            append(buffer, static_cast<std::size_t>(count));
        }
    }
}

std::string BoundedDiagnosticCollector::text() const {
    std::string copy;
    {
        std::lock_guard lock(mutex_);
        copy = data_;
    }
    // ICU's UTF-8 conversion puts U+FFFD in place of each invalid sequence.
    const auto decoded = icu::UnicodeString::fromUTF8(copy);
    std::string out;
    decoded.toUTF8String(out);
    return text::trimmed(out);
}

// --- Stopping ---

namespace {
int pidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

void signalChildAndGroup(pid_t pid, int signal) {
    ::kill(-pid, signal);
    ::kill(pid, signal);
}
} // namespace

void ProcessCancellationState::stopAndEscalate(pid_t pid, int pidfd) {
    if (waitReadable(pidfd, 0)) return; // already ended
    signalChildAndGroup(pid, SIGTERM);
    if (waitReadable(pidfd, 2000)) return;
    // The pid cannot have been reused: the child is not reaped until we wait for it.
    signalChildAndGroup(pid, SIGKILL);
    waitReadable(pidfd, -1);
}

// --- ProcessRunner ---

namespace {

struct SpawnResources {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnResources() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnResources() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

pid_t launch(const ChildProcessLaunch& child) {
    SpawnResources spawn;
    const auto route = [&](int target, int fd) {
        if (fd < 0) posix_spawn_file_actions_addopen(&spawn.actions, target, "/dev/null", O_WRONLY, 0);
        else posix_spawn_file_actions_adddup2(&spawn.actions, fd, target);
    };
    route(STDOUT_FILENO, child.standardOutput);
    route(STDERR_FILENO, child.standardError);
    posix_spawn_file_actions_addclosefrom_np(&spawn.actions, 3);

    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&defaults, signal);
    posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&spawn.attributes, 0);
    posix_spawnattr_setsigmask(&spawn.attributes, &noSignals);
    posix_spawnattr_setsigdefault(&spawn.attributes, &defaults);

    const std::string program = child.executable.string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : child.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, program.c_str(), &spawn.actions, &spawn.attributes, argv.data(), environ);
    if (error != 0) throw std::system_error(error, std::generic_category(), "could not start " + program);
    return pid;
}

int32_t reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return WTERMSIG(status);
    return status;
}

} // namespace

int32_t ProcessRunner::run(const ChildProcessLaunch& child, double timeoutSeconds, std::stop_token stop) {
    throwIfCancelled(stop);

    int cancelEvent = ::eventfd(0, EFD_CLOEXEC);
    int timer = ::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC);
    if (cancelEvent < 0 || timer < 0) {
        const int error = errno;
        closeQuietly(cancelEvent);
        closeQuietly(timer);
        throw std::system_error(error, std::generic_category(), "process wait");
    }
    struct Closer {
        int& a;
        int& b;
        ~Closer() {
            closeQuietly(a);
            closeQuietly(b);
        }
    } closer{cancelEvent, timer};

    std::stop_callback onStop(stop, [cancelEvent] { signalEvent(cancelEvent); });

    const pid_t pid = launch(child);
    int pidfd = pidfdOpen(pid);
    if (pidfd < 0) {
        // Without a pidfd we cannot wait safely; stop it rather than leave it running unattended.
        signalChildAndGroup(pid, SIGKILL);
        reap(pid);
        throw std::system_error(errno, std::generic_category(), "pidfd_open");
    }
    struct PidfdCloser {
        int& fd;
        ~PidfdCloser() { closeQuietly(fd); }
    } pidfdCloser{pidfd};

    const double seconds = std::isnan(timeoutSeconds) ? 0 : std::max(0.0, std::min(timeoutSeconds, 9.0e9));
    itimerspec when{};
    const double whole = std::floor(seconds);
    when.it_value.tv_sec = static_cast<time_t>(whole);
    when.it_value.tv_nsec = static_cast<long>((seconds - whole) * 1e9);
    if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1; // zero disarms
    ::timerfd_settime(timer, 0, &when, nullptr);

    pollfd entries[3] = {{pidfd, POLLIN, 0}, {cancelEvent, POLLIN, 0}, {timer, POLLIN, 0}};
    while (true) {
        const int ready = ::poll(entries, 3, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            const int error = errno;
            ProcessCancellationState::stopAndEscalate(pid, pidfd);
            reap(pid);
            throw std::system_error(error, std::generic_category(), "poll");
        }
        if (entries[0].revents != 0) return reap(pid);
        if (entries[1].revents != 0) {
            ProcessCancellationState::stopAndEscalate(pid, pidfd);
            reap(pid);
            throw CancellationError();
        }
        if (entries[2].revents != 0) {
            ProcessCancellationState::stopAndEscalate(pid, pidfd);
            reap(pid);
            throw WhisperCLIError::timedOut(timeoutSeconds);
        }
    }
}

} // namespace lumivane
