#include "support/PulseServer.h"

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace lumivane::testing {

namespace {

std::filesystem::path makeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lv-pulse-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a folder for the test PulseAudio server");
    return pattern;
}

std::string describe(const ChildProcess& child) {
    return child.standardOutput() + child.standardError();
}

} // namespace

PulseServer::PulseServer(const Options& options) {
    if (options.folder.empty()) {
        folder_ = makeFolder();
        ownsFolder_ = true;
    } else {
        folder_ = options.folder;
        std::filesystem::create_directories(folder_);
    }
    const auto runtime = folder_ / "runtime";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    const auto socket = runtime / "native";
    address_ = "unix:" + socket.string();

    // Runs as root in CI: a runtime folder and home of its own keep it off any system instance, and
    // --system=no keeps it a per-user server that needs no pulse user.
    std::vector<std::string> argv = {
        "pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--system=no", "--disallow-exit",
        "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr", "--log-level=warning",
        "--load=module-null-sink sink_name=call rate=48000 channels=2",
        "--load=module-null-sink sink_name=micsink rate=48000 channels=1",
        "--load=module-remap-source master=micsink.monitor source_name=mic",
        "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket.string(),
    };
    for (const auto& module : options.extraModules) argv.push_back("--load=" + module);

    ChildProcess::Options childOptions;
    childOptions.environment = {
        {"XDG_RUNTIME_DIR", runtime.string()},
        {"HOME", folder_.string()},
        {"XDG_CONFIG_HOME", (folder_ / "config").string()},
        {"PULSE_RUNTIME_PATH", runtime.string()},
        {"PULSE_STATE_PATH", (folder_ / "state").string()},
        {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
    };
    server_.emplace(ChildProcess::spawn(argv, childOptions));

    if (const char* previous = std::getenv("PULSE_SERVER")) previousAddress_ = previous;
    ::setenv("PULSE_SERVER", address_.c_str(), 1);

    // Ready when a client gets an answer; every try is bounded and so is the whole wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (true) {
        if (std::filesystem::exists(socket)) {
            const auto result = runTool({"pactl", "info"}, std::chrono::seconds(5));
            if (result.status.succeeded()) break;
        }
        if (auto ended = server_->wait(std::chrono::milliseconds(50))) {
            throw std::runtime_error("the test PulseAudio server ended at start: " + describe(*server_));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("the test PulseAudio server did not answer in time: " + describe(*server_));
        }
    }
    // The null-sink microphone must have a fixed default so "no device" means this one.
    runTool({"pactl", "set-default-source", microphoneSource});
    runTool({"pactl", "set-default-sink", callSink});
}

PulseServer::~PulseServer() {
    if (server_) {
        server_->kill(SIGTERM);
        if (!server_->wait(std::chrono::seconds(5))) {
            server_->kill(SIGKILL);
            server_->wait(std::chrono::seconds(5));
        }
    }
    if (previousAddress_) {
        ::setenv("PULSE_SERVER", previousAddress_->c_str(), 1);
    } else {
        ::unsetenv("PULSE_SERVER");
    }
    if (ownsFolder_) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

PulseServer::ToolResult PulseServer::runTool(const std::vector<std::string>& argv,
                                             std::chrono::milliseconds timeout) const {
    ChildProcess::Options options;
    options.environment = {{"PULSE_SERVER", address_}, {"HOME", folder_.string()}};
    auto child = ChildProcess::spawn(argv, options);
    child.closeStdin();
    auto status = child.wait(timeout);
    if (!status) {
        child.kill(SIGKILL);
        child.wait(std::chrono::seconds(5));
        return {ExitStatus{false, -1, SIGKILL}, child.standardOutput(), "timed out: " + child.standardError()};
    }
    return {*status, child.standardOutput(), child.standardError()};
}

ChildProcess PulseServer::startPlaying(const std::filesystem::path& file, const std::string& sink) const {
    ChildProcess::Options options;
    options.environment = {{"PULSE_SERVER", address_}, {"HOME", folder_.string()}};
    auto child = ChildProcess::spawn({"paplay", "--device=" + sink, file.string()}, options);
    child.closeStdin();
    return child;
}

int PulseServer::loadModule(const std::string& name, const std::string& arguments) const {
    const auto result = runTool({"pactl", "load-module", name, arguments});
    if (!result.status.succeeded()) throw std::runtime_error("pactl load-module failed: " + result.error);
    return std::stoi(result.output);
}

void PulseServer::unloadModule(int index) const {
    const auto result = runTool({"pactl", "unload-module", std::to_string(index)});
    if (!result.status.succeeded()) throw std::runtime_error("pactl unload-module failed: " + result.error);
}

namespace {

void runOrThrow(const std::vector<std::string>& argv) {
    auto child = ChildProcess::spawn(argv);
    child.closeStdin();
    const auto status = child.wait(std::chrono::seconds(60));
    if (!status || !status->succeeded()) {
        if (!status) child.kill(SIGKILL), child.wait(std::chrono::seconds(5));
        throw std::runtime_error(argv.front() + " failed: " + child.standardError());
    }
}

} // namespace

void writeSpokenWave(const std::filesystem::path& file, const std::string& text, int rate, int channels) {
    const auto raw = file.string() + ".espeak.wav";
    runOrThrow({"espeak-ng", "-v", "en-us", "-s", "140", "-w", raw, text});
    runOrThrow({"sox", raw, "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16",
                file.string()});
    std::filesystem::remove(raw);
}

void writeToneWave(const std::filesystem::path& file, double frequency, double seconds, int rate, int channels,
                   double amplitude) {
    runOrThrow({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16",
                file.string(), "synth", std::to_string(seconds), "sine", std::to_string(frequency), "vol",
                std::to_string(amplitude)});
}

} // namespace lumivane::testing
