#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lumivane::testing {

using ChildMain = int (*)(const std::vector<std::string>& args);

// Registers `main` to run when the test binary is started as `<binary> --lumivane-child=<name> args…`.
bool registerChild(const char* name, ChildMain main);

// Defines a helper child inside a test file:
//   LUMIVANE_TEST_CHILD(writer) { …; return 0; }   // `args` holds the arguments after the name
#define LUMIVANE_TEST_CHILD(name)                                                                        \
    static int lumivaneChild_##name(const std::vector<std::string>& args);                               \
    [[maybe_unused]] static const bool lumivaneChildRegistered_##name =                                  \
        ::lumivane::testing::registerChild(#name, &lumivaneChild_##name);                                \
    static int lumivaneChild_##name([[maybe_unused]] const std::vector<std::string>& args)

struct ExitStatus {
    bool exited = false; // ended by exit(); otherwise by `signal`
    int code = 0;
    int signal = 0;
    bool succeeded() const { return exited && code == 0; }
};

// A real child process with pipes on its standard input, output and error. Output is gathered while
// waiting, so a chatty child never blocks on a full pipe. Every wait takes a time-out; a child still
// running when the object goes away is killed.
class ChildProcess {
public:
    struct Options {
        std::map<std::string, std::string> environment; // added to (or replacing) the parent's
        std::optional<std::string> workingDirectory;
    };

    static ChildProcess spawn(const std::vector<std::string>& argv, const Options& options);
    static ChildProcess spawn(const std::vector<std::string>& argv) { return spawn(argv, Options{}); }
    // Runs this test binary as the registered child `name`.
    static ChildProcess spawnSelf(const std::string& name, const std::vector<std::string>& args = {},
                                  const Options& options = Options{});

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return pid_; }

    void writeToStdin(const std::string& data);
    void closeStdin();

    // The next line of standard output without its newline, or nullopt if none came in time or the
    // output ended.
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);

    // Waits for the child to end; nullopt when it did not within `timeout`.
    std::optional<ExitStatus> wait(std::chrono::milliseconds timeout);
    void kill(int signal);

    // Everything gathered so far (after wait(), all of it), less lines already taken by readLine().
    const std::string& standardOutput() const { return stdout_; }
    const std::string& standardError() const { return stderr_; }

private:
    ChildProcess() = default;
    // Moves available output into the buffers; waits at most `timeout` for some. Returns false when
    // there is nothing more to read.
    bool pump(std::chrono::milliseconds timeout);
    bool tryReap();

    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdoutFd_ = -1;
    int stderrFd_ = -1;
    std::string stdout_;
    std::string stderr_;
    std::optional<ExitStatus> status_;
};

// Entry point used by the shared test main(): runs a registered child if argv asks for one.
std::optional<int> runChildIfRequested(int argc, char** argv);

} // namespace lumivane::testing
