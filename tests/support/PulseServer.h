#pragma once

#include "support/ChildProcess.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumivane::testing {

// A private PulseAudio server for one test: two null sinks ("call" for the call's audio, "micsink" whose
// monitor is remapped as the microphone source "mic"), reachable only through its own socket. PULSE_SERVER
// points at it while the object lives; the server is killed and its folder removed at the end.
class PulseServer {
public:
    struct Options {
        std::filesystem::path folder;                  // runtime folder; a fresh one when empty
        std::vector<std::string> extraModules;         // more --load arguments
    };

    PulseServer() : PulseServer(Options{}) {}
    explicit PulseServer(const Options& options);
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // The value for PULSE_SERVER.
    const std::string& address() const { return address_; }

    // Runs a PulseAudio client tool (pactl, paplay, …) against this server; returns its exit status and output.
    struct ToolResult {
        ExitStatus status;
        std::string output;
        std::string error;
    };
    ToolResult runTool(const std::vector<std::string>& argv,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

    // Starts `paplay` of a file into a sink in the background; the child is killed when the returned object goes.
    ChildProcess startPlaying(const std::filesystem::path& file, const std::string& sink) const;

    // pactl load-module; returns the module index.
    int loadModule(const std::string& name, const std::string& arguments) const;
    void unloadModule(int index) const;

    static constexpr const char* callSink = "call";
    static constexpr const char* microphoneSink = "micsink";
    static constexpr const char* microphoneSource = "mic";

private:
    std::filesystem::path folder_;
    bool ownsFolder_ = false;
    std::string address_;
    std::optional<std::string> previousAddress_;
    std::optional<ChildProcess> server_;
};

// Speech for tests: espeak-ng says `text`, sox makes it a WAV at `rate` Hz with `channels` channels.
// Fails the test (throws) when either tool fails.
void writeSpokenWave(const std::filesystem::path& file, const std::string& text, int rate = 16000,
                     int channels = 1);
// A pure tone of `seconds` at `frequency` Hz with sox.
void writeToneWave(const std::filesystem::path& file, double frequency, double seconds, int rate = 16000,
                   int channels = 1, double amplitude = 0.5);

} // namespace lumivane::testing
