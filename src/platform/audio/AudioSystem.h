#pragma once

#include "core/concurrency/Executor.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lumivane {

// The sound server as capture sees it: sources (microphones and sink monitors), sinks, the streams that
// applications play (sink inputs) and record (source outputs), record streams, a test-tone player and change
// events. `SystemAudioSystem` speaks to PulseAudio (also pipewire-pulse); `FakeAudioSystem` stands in for tests.

// Seconds on the host clock (CLOCK_MONOTONIC): the clock every captured buffer and timeline origin is read on.
double hostTimeSeconds();

struct AudioSourceInfo {
    std::uint32_t index = 0;
    std::string name;                         // stable identifier; what capture calls a device UID
    std::string description;                  // shown to the user
    std::optional<std::uint32_t> monitorOfSink; // set for the monitor of a sink
    std::uint32_t channels = 0;
    std::optional<double> volume;             // 0…1 (average of the channels), when the source has a volume
    bool operator==(const AudioSourceInfo&) const = default;
};

struct AudioSinkInfo {
    std::uint32_t index = 0;
    std::string name;
    std::string description;
    std::string monitorSourceName;
    bool operator==(const AudioSinkInfo&) const = default;
};

// A stream an application plays (sink input) or records (source output).
struct AudioClientStream {
    std::uint32_t index = 0;
    std::uint32_t deviceIndex = 0;            // the sink (for a sink input) or source (for a source output)
    std::optional<pid_t> processID;
    std::string binaryName;
    std::string applicationName;
    bool operator==(const AudioClientStream&) const = default;
};

// Interleaved signed 16-bit samples from a record stream, with the host time of the first frame.
struct CapturedPcm {
    std::vector<std::int16_t> samples;
    std::uint32_t sampleRate = 0;
    std::uint32_t channels = 0;
    double hostSeconds = 0;
    std::int64_t frames() const { return channels == 0 ? 0 : std::int64_t(samples.size() / channels); }
};

// A failure of the sound server, with its error number ("pulse:<code>" in logs).
class AudioSystemError : public std::runtime_error {
public:
    enum class Code {
        connectionFailed,   // no server, or it went away
        timedOut,           // the server did not answer in time
        noSuchDevice,       // the named source or sink is not there
        streamFailed,       // the server refused or killed the stream
    };
    AudioSystemError(Code code, int serverError, const std::string& message)
        : std::runtime_error(message), code_(code), serverError_(serverError) {}
    Code code() const { return code_; }
    int serverError() const { return serverError_; }
    static constexpr const char* domain = "pulse";

private:
    Code code_;
    int serverError_;
};

// Something the caller must keep to go on receiving; `cancel()` (or destruction) ends it, after which no
// callback runs. Idempotent.
class AudioObservation {
public:
    virtual ~AudioObservation() = default;
    virtual void cancel() = 0;
};

// A running record or playback stream. `stop()` ends it; once it returns no data callback is running or
// will run. Idempotent; destruction stops.
class AudioStream {
public:
    virtual ~AudioStream() = default;
    virtual void stop() = 0;
    // The server's index of the stream (sink input of a playback, source output of a record), when known.
    virtual std::optional<std::uint32_t> serverIndex() const = 0;
};

struct RecordRequest {
    std::optional<std::string> sourceName;     // none: the server's default source
    std::uint32_t sampleRate = 16000;
    std::uint32_t channels = 1;
    // Fail rather than follow when the source goes away: otherwise the server moves the stream to another
    // source (even the call's monitor) and "the microphone" silently records something else.
    bool dontMove = true;
    // Record only what this one playback stream plays (the stream's sink monitor, filtered).
    std::optional<std::uint32_t> onlySinkInput;
    std::string streamName = "Lumivane capture";
    // Host times drift from sample counts by server jitter; within this tolerance a buffer is placed right
    // after the previous one, so the timeline has no seams.
    double reanchorTolerance = 0.05;
};

struct ToneRequest {
    std::optional<std::string> sinkName;       // none: the default sink
    std::uint32_t sampleRate = 48000;
    double frequency = 1000;
    double amplitude = 1e-3;
    std::string streamName = "Lumivane self-check";
};

enum class AudioEventKind { sourcesChanged, sinksChanged, serverChanged, sinkInputsChanged, sourceOutputsChanged };

class AudioSystem {
public:
    using DataHandler = std::function<void(CapturedPcm)>;
    using EndHandler = std::function<void(std::exception_ptr)>;

    virtual ~AudioSystem() = default;

    virtual std::vector<AudioSourceInfo> sources() = 0;
    virtual std::vector<AudioSinkInfo> sinks() = 0;
    virtual std::vector<AudioClientStream> sinkInputs() = 0;
    virtual std::vector<AudioClientStream> sourceOutputs() = 0;
    virtual std::optional<std::string> defaultSinkName() = 0;
    virtual std::optional<std::string> defaultSourceName() = 0;

    // Starts recording. `onData` runs on `delivery`, in order; `onEnded` runs at most once, from any thread,
    // when the stream ends by itself (source removed, server gone). Throws `AudioSystemError` when the
    // stream does not start.
    virtual std::unique_ptr<AudioStream> record(const RecordRequest& request, Executor& delivery, DataHandler onData,
                                                EndHandler onEnded) = 0;

    // Plays a sine tone until stopped. Throws `AudioSystemError` when the stream does not start.
    virtual std::unique_ptr<AudioStream> playTone(const ToneRequest& request) = 0;

    // `onEvent` runs on a thread of the audio system's own, never while its lock is held, so it may call back.
    virtual std::unique_ptr<AudioObservation> observe(std::function<void(AudioEventKind)> onEvent) = 0;
};

// Non-monitor sources: what the user can pick as a microphone.
std::vector<AudioSourceInfo> microphoneSources(const std::vector<AudioSourceInfo>& sources);

} // namespace lumivane
