#include "support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace lumivane::testing {
namespace {

constexpr std::string_view kChildFlag = "--lumivane-child=";

std::map<std::string, ChildMain>& registry() {
    static std::map<std::string, ChildMain> children;
    return children;
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

std::string selfPath() {
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0) throw std::runtime_error("cannot find the test binary");
    path.resize(static_cast<std::size_t>(length));
    return path;
}

} // namespace

bool registerChild(const char* name, ChildMain main) {
    registry()[name] = main;
    return true;
}

std::optional<int> runChildIfRequested(int argc, char** argv) {
    if (argc < 2 || std::string_view(argv[1]).substr(0, kChildFlag.size()) != kChildFlag) return std::nullopt;
    const std::string name(std::string_view(argv[1]).substr(kChildFlag.size()));
    const auto found = registry().find(name);
    if (found == registry().end()) return 127;
    return found->second(std::vector<std::string>(argv + 2, argv + argc));
}

ChildProcess ChildProcess::spawn(const std::vector<std::string>& argv, const Options& options) {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    if (options.workingDirectory) {
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory->c_str());
    }

    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view line(*entry);
        const auto equals = line.find('=');
        if (equals != std::string_view::npos) {
            environment[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
        }
    }
    for (const auto& [name, value] : options.environment) environment[name] = value;
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : environment) envStrings.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : envStrings) envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::vector<std::string> args = argv;
    std::vector<char*> argvp;
    for (auto& arg : args) argvp.push_back(arg.data());
    argvp.push_back(nullptr);

    ChildProcess child;
    const int result = ::posix_spawnp(&child.pid_, argvp[0], &actions, nullptr, argvp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    child.stdin_ = in[1];
    child.stdoutFd_ = out[0];
    child.stderrFd_ = err[0];
    if (result != 0) {
        child.pid_ = -1;
        throw std::runtime_error("could not start " + argv.front() + ": " + std::strerror(result));
    }
    return child;
}

ChildProcess ChildProcess::spawnSelf(const std::string& name, const std::vector<std::string>& args,
                                     const Options& options) {
    std::vector<std::string> argv{selfPath(), std::string(kChildFlag) + name};
    argv.insert(argv.end(), args.begin(), args.end());
    return spawn(argv, options);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), stdin_(std::exchange(other.stdin_, -1)),
      stdoutFd_(std::exchange(other.stdoutFd_, -1)), stderrFd_(std::exchange(other.stderrFd_, -1)),
      stdout_(std::move(other.stdout_)), stderr_(std::move(other.stderr_)), status_(other.status_) {}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        int ignored = 0;
        ::waitpid(pid_, &ignored, 0);
    }
    closeFd(stdin_);
    closeFd(stdoutFd_);
    closeFd(stderrFd_);
}

void ChildProcess::writeToStdin(const std::string& data) {
    std::string_view rest = data;
    while (!rest.empty()) {
        const ssize_t written = ::write(stdin_, rest.data(), rest.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("write to child failed");
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

void ChildProcess::closeStdin() { closeFd(stdin_); }

bool ChildProcess::pump(std::chrono::milliseconds timeout) {
    pollfd fds[2];
    nfds_t count = 0;
    int* owners[2];
    std::string* buffers[2];
    if (stdoutFd_ >= 0) {
        fds[count] = {stdoutFd_, POLLIN, 0};
        owners[count] = &stdoutFd_;
        buffers[count++] = &stdout_;
    }
    if (stderrFd_ >= 0) {
        fds[count] = {stderrFd_, POLLIN, 0};
        owners[count] = &stderrFd_;
        buffers[count++] = &stderr_;
    }
    if (count == 0) return false;
    const int ready = ::poll(fds, count, static_cast<int>(timeout.count()));
    if (ready <= 0) return true;
    for (nfds_t i = 0; i < count; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[65536];
        const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0) {
            buffers[i]->append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            closeFd(*owners[i]);
        }
    }
    return true;
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
    const auto limit = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto newline = stdout_.find('\n');
        if (newline != std::string::npos) {
            std::string line = stdout_.substr(0, newline);
            stdout_.erase(0, newline + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds::zero() || stdoutFd_ < 0) return std::nullopt;
        pump(std::min(left, std::chrono::milliseconds(100)));
    }
}

bool ChildProcess::tryReap() {
    if (status_) return true;
    int raw = 0;
    const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
    if (done != pid_) return false;
    ExitStatus status;
    status.exited = WIFEXITED(raw);
    status.code = status.exited ? WEXITSTATUS(raw) : 0;
    status.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    status_ = status;
    return true;
}

std::optional<ExitStatus> ChildProcess::wait(std::chrono::milliseconds timeout) {
    const auto limit = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const bool reaped = tryReap();
        if (reaped) {
            // Take what is left in the pipes, but never wait on a grandchild that holds them open.
            while ((stdoutFd_ >= 0 || stderrFd_ >= 0) && std::chrono::steady_clock::now() < limit) {
                const std::size_t before = stdout_.size() + stderr_.size();
                pump(std::chrono::milliseconds(50));
                if (stdout_.size() + stderr_.size() == before) break;
            }
            return status_;
        }
        if (std::chrono::steady_clock::now() >= limit) return std::nullopt;
        if (stdoutFd_ >= 0 || stderrFd_ >= 0) {
            pump(std::chrono::milliseconds(20));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

void ChildProcess::kill(int signal) {
    if (pid_ > 0 && !status_) ::kill(pid_, signal);
}

} // namespace lumivane::testing
