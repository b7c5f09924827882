#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>
#include <sys/types.h>

namespace lumivane {

// Gathers a child's output through a pipe, keeping only its most recent bytes, so a tool that writes
// without end cannot grow our memory.
class BoundedDiagnosticCollector {
public:
    explicit BoundedDiagnosticCollector(std::size_t maximumBytes);
    ~BoundedDiagnosticCollector();
    BoundedDiagnosticCollector(const BoundedDiagnosticCollector&) = delete;
    BoundedDiagnosticCollector& operator=(const BoundedDiagnosticCollector&) = delete;

    // The pipe's write end, to hand to the child; closed in the parent by finish().
    int writeDescriptor() const { return writeEnd_; }

    void append(const char* bytes, std::size_t count);
    // Closes our write end and reads to the end once the child has gone. Idempotent.
    void finish();
    // The bytes held, decoded as UTF-8 with replacement characters, trimmed.
    std::string text() const;

private:
    void readLoop();

    std::size_t maximumBytes_;
    int readEnd_ = -1;
    int writeEnd_ = -1;
    int stopEvent_ = -1;
    mutable std::mutex mutex_;
    std::string data_;
    bool finished_ = false;
    bool readerEnded_ = false;
    std::condition_variable readerEndedChanged_;
    std::thread reader_;
};

// A child process prepared but not launched: an argument vector (never a shell line) and where its
// standard output and error go (-1: the null device). Standard input, environment and working folder
// are the application's.
struct ChildProcessLaunch {
    std::filesystem::path executable;
    std::vector<std::string> arguments;
    int standardOutput = -1;
    int standardError = -1;
};

// Stops a child and everything it started: SIGTERM to its process group, then SIGKILL when it is still
// there two seconds later.
namespace ProcessCancellationState {
// `pidfd` refers to the child; the child is not reaped here. Returns once the child has ended.
void stopAndEscalate(pid_t pid, int pidfd);
} // namespace ProcessCancellationState

namespace ProcessRunner {

// Launches the child in a process group of its own and waits for it. Returns its exit code, or the
// signal number when a signal ended it. Throws WhisperCLIError::timedOut after stopping the child when
// `timeoutSeconds` pass first (on a clock that counts suspended time), CancellationError after stopping
// it when `stop` is requested (before launch: nothing is launched), and std::system_error when it
// cannot be launched.
int32_t run(const ChildProcessLaunch& launch, double timeoutSeconds, std::stop_token stop = {});

} // namespace ProcessRunner
} // namespace lumivane
