#include "platform/audio/SystemAudioSystem.h"

#include "core/concurrency/SerialExecutor.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>

namespace lumivane {

namespace {

class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

// A one-shot answer from a main-loop callback to a waiting caller.
template <typename T>
struct Pending {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool failed = false;
    T value{};

    void finish(bool success) {
        std::lock_guard lock(mutex);
        done = true;
        failed = !success;
        changed.notify_all();
    }
    bool waitFor(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [this] { return done; });
    }
};

std::optional<std::string> text(const char* value) {
    if (!value) return std::nullopt;
    return std::string(value);
}

std::optional<pid_t> processID(pa_proplist* properties) {
    const char* value = properties ? pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_ID) : nullptr;
    if (!value) return std::nullopt;
    char* end = nullptr;
    const long pid = std::strtol(value, &end, 10);
    if (end == value || *end != '\0' || pid <= 0) return std::nullopt;
    return pid_t(pid);
}

AudioClientStream clientStream(std::uint32_t index, std::uint32_t device, pa_proplist* properties) {
    AudioClientStream stream;
    stream.index = index;
    stream.deviceIndex = device;
    stream.processID = processID(properties);
    if (properties) {
        stream.binaryName = text(pa_proplist_gets(properties, PA_PROP_APPLICATION_PROCESS_BINARY)).value_or("");
        stream.applicationName = text(pa_proplist_gets(properties, PA_PROP_APPLICATION_NAME)).value_or("");
    }
    return stream;
}

} // namespace

struct SystemAudioSystem::Connection : std::enable_shared_from_this<Connection> {
    Options options;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    Pending<int> connected;
    std::atomic<bool> ready{false};
    // Observers and stream-end reports run here, off the main loop, so they may call back in.
    SerialExecutor events{"audio-events"};

    struct Observer {
        std::recursive_mutex mutex;
        bool active = true;
        std::function<void(AudioEventKind)> onEvent;
    };
    std::mutex observersMutex;
    std::map<std::uint64_t, std::shared_ptr<Observer>> observers;
    std::uint64_t nextObserver = 1;

    explicit Connection(const Options& chosen) : options(chosen) {}

    ~Connection() {
        if (loop) {
            {
                LoopLock lock(loop);
                if (context) {
                    pa_context_set_state_callback(context, nullptr, nullptr);
                    pa_context_set_subscribe_callback(context, nullptr, nullptr);
                    pa_context_disconnect(context);
                    pa_context_unref(context);
                    context = nullptr;
                }
            }
            pa_threaded_mainloop_stop(loop);
            pa_threaded_mainloop_free(loop);
        }
        events.shutdown();
    }

    [[noreturn]] void fail(AudioSystemError::Code code, const std::string& what) {
        int error = 0;
        if (context) error = pa_context_errno(context);
        throw AudioSystemError(code, error,
                               what + (error ? std::string(": ") + pa_strerror(error) : std::string()));
    }

    void connect() {
        loop = pa_threaded_mainloop_new();
        if (!loop) throw AudioSystemError(AudioSystemError::Code::connectionFailed, 0, "cannot create a main loop");
        {
            LoopLock lock(loop);
            context = pa_context_new(pa_threaded_mainloop_get_api(loop), options.applicationName.c_str());
            if (!context) throw AudioSystemError(AudioSystemError::Code::connectionFailed, 0, "cannot create a context");
            pa_context_set_state_callback(context, &Connection::onContextState, this);
            pa_context_set_subscribe_callback(context, &Connection::onSubscription, this);
            if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
                fail(AudioSystemError::Code::connectionFailed, "cannot reach the sound server");
            }
        }
        if (pa_threaded_mainloop_start(loop) < 0) {
            throw AudioSystemError(AudioSystemError::Code::connectionFailed, 0, "cannot start the main loop");
        }
        if (!connected.waitFor(options.connectTimeout)) {
            throw AudioSystemError(AudioSystemError::Code::timedOut, 0, "the sound server did not answer in time");
        }
        if (connected.failed) {
            LoopLock lock(loop);
            fail(AudioSystemError::Code::connectionFailed, "cannot reach the sound server");
        }
        LoopLock lock(loop);
        const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SINK |
                                                 PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK_INPUT |
                                                 PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT);
        if (auto* op = pa_context_subscribe(context, mask, nullptr, nullptr)) pa_operation_unref(op);
    }

    static void onContextState(pa_context* context, void* userdata) {
        auto* self = static_cast<Connection*>(userdata);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            self->ready = true;
            self->connected.finish(true);
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            self->ready = false;
            self->connected.finish(false);
            self->post(AudioEventKind::serverChanged);
            break;
        default:
            break;
        }
    }

    static void onSubscription(pa_context*, pa_subscription_event_type_t type, std::uint32_t, void* userdata) {
        auto* self = static_cast<Connection*>(userdata);
        switch (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) {
        case PA_SUBSCRIPTION_EVENT_SOURCE: self->post(AudioEventKind::sourcesChanged); break;
        case PA_SUBSCRIPTION_EVENT_SINK: self->post(AudioEventKind::sinksChanged); break;
        case PA_SUBSCRIPTION_EVENT_SERVER: self->post(AudioEventKind::serverChanged); break;
        case PA_SUBSCRIPTION_EVENT_SINK_INPUT: self->post(AudioEventKind::sinkInputsChanged); break;
        case PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT: self->post(AudioEventKind::sourceOutputsChanged); break;
        default: break;
        }
    }

    void post(AudioEventKind kind) {
        std::vector<std::shared_ptr<Observer>> snapshot;
        {
            std::lock_guard lock(observersMutex);
            for (const auto& [id, observer] : observers) snapshot.push_back(observer);
        }
        if (snapshot.empty()) return;
        events.post([snapshot = std::move(snapshot), kind] {
            for (const auto& observer : snapshot) {
                std::lock_guard lock(observer->mutex);
                if (observer->active && observer->onEvent) observer->onEvent(kind);
            }
        });
    }

    // Starts an operation under the loop lock, waits for its answer outside it, and cancels it when none
    // came in time. After the cancel (under the lock) its callback can no longer run, so `pending` may go.
    template <typename T, typename Start>
    void run(Pending<T>& pending, Start start, const char* what) {
        pa_operation* operation = nullptr;
        {
            LoopLock lock(loop);
            if (!ready) fail(AudioSystemError::Code::connectionFailed, std::string("cannot ") + what);
            operation = start();
            if (!operation) fail(AudioSystemError::Code::connectionFailed, std::string("cannot ") + what);
        }
        const bool answered = pending.waitFor(options.requestTimeout);
        {
            LoopLock lock(loop);
            if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_operation_cancel(operation);
            pa_operation_unref(operation);
        }
        if (!answered) {
            throw AudioSystemError(AudioSystemError::Code::timedOut, 0,
                                   std::string("the sound server did not answer in time to ") + what);
        }
        if (pending.failed) {
            LoopLock lock(loop);
            fail(AudioSystemError::Code::connectionFailed, std::string("cannot ") + what);
        }
    }
};

namespace {

using Connection = SystemAudioSystem::Connection;

// One record or playback stream. Main-loop callbacks get a raw pointer; the owning AudioStream object keeps
// the state alive until the stream is disconnected under the loop lock, after which no callback runs.
struct StreamState : std::enable_shared_from_this<StreamState> {
    std::shared_ptr<Connection> connection;
    pa_stream* stream = nullptr;
    Pending<int> started;
    std::atomic<bool> stopped{false};
    std::atomic<bool> endReported{false};
    std::optional<std::uint32_t> index;

    // record
    Executor* delivery = nullptr;
    AudioSystem::DataHandler onData;
    AudioSystem::EndHandler onEnded;
    std::uint32_t rate = 0;
    std::uint32_t channels = 0;
    double tolerance = 0.05;
    std::optional<double> anchor;
    std::int64_t framesSinceAnchor = 0;

    // playback
    double phase = 0;
    double frequency = 1000;
    double amplitude = 0;

    static void onState(pa_stream* stream, void* userdata) {
        auto* self = static_cast<StreamState*>(userdata);
        switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY:
            self->started.finish(true);
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED: {
            const bool wasStarting = [&] {
                std::lock_guard lock(self->started.mutex);
                return !self->started.done;
            }();
            if (wasStarting) {
                self->started.finish(false);
                return;
            }
            self->reportEnd(pa_context_errno(self->connection->context));
            break;
        }
        default:
            break;
        }
    }

    // Runs on the main loop: hands the end to the event thread, once, unless the owner stopped the stream.
    void reportEnd(int error) {
        if (stopped || endReported.exchange(true) || !onEnded) return;
        std::weak_ptr<StreamState> weak = weak_from_this();
        connection->events.post([weak, error] {
            auto self = weak.lock();
            if (!self || self->stopped) return;
            self->onEnded(std::make_exception_ptr(AudioSystemError(
                AudioSystemError::Code::streamFailed, error,
                std::string("the sound server ended the stream: ") + pa_strerror(error))));
        });
    }

    static void onRead(pa_stream* stream, std::size_t, void* userdata) {
        auto* self = static_cast<StreamState*>(userdata);
        while (pa_stream_readable_size(stream) > 0) {
            const void* data = nullptr;
            std::size_t bytes = 0;
            if (pa_stream_peek(stream, &data, &bytes) < 0) return;
            if (bytes == 0) return;
            if (!data) {
                // A hole in the stream: the next data starts a new run on its own time.
                self->anchor.reset();
                pa_stream_drop(stream);
                continue;
            }
            self->deliver(stream, data, bytes);
            pa_stream_drop(stream);
        }
    }

    void deliver(pa_stream* stream, const void* data, std::size_t bytes) {
        CapturedPcm pcm;
        pcm.sampleRate = rate;
        pcm.channels = channels;
        pcm.samples.resize(bytes / sizeof(std::int16_t));
        std::memcpy(pcm.samples.data(), data, pcm.samples.size() * sizeof(std::int16_t));
        const auto frames = pcm.frames();
        if (frames == 0) return;

        // The oldest sample in the read buffer was captured `latency` ago.
        const double now = hostTimeSeconds();
        pa_usec_t latency = 0;
        int negative = 0;
        double start = now - double(frames) / rate;
        if (pa_stream_get_latency(stream, &latency, &negative) == 0) {
            start = now - (negative ? -1.0 : 1.0) * double(latency) / 1e6;
        }
        if (anchor) {
            const double expected = *anchor + double(framesSinceAnchor) / rate;
            if (std::fabs(expected - start) <= tolerance) {
                start = expected;
                framesSinceAnchor += frames;
            } else {
                anchor = start;
                framesSinceAnchor = frames;
            }
        } else {
            anchor = start;
            framesSinceAnchor = frames;
        }
        pcm.hostSeconds = start;

        auto self = shared_from_this();
        delivery->post([self, pcm = std::move(pcm)]() mutable {
            if (self->stopped) return;
            self->onData(std::move(pcm));
        });
    }

    static void onWrite(pa_stream* stream, std::size_t bytes, void* userdata) {
        auto* self = static_cast<StreamState*>(userdata);
        std::vector<std::int16_t> samples(bytes / sizeof(std::int16_t));
        const double step = 2 * M_PI * self->frequency / self->rate;
        for (auto& sample : samples) {
            sample = std::int16_t(std::lround(self->amplitude * 32767.0 * std::sin(self->phase)));
            self->phase += step;
            if (self->phase > 2 * M_PI) self->phase -= 2 * M_PI;
        }
        pa_stream_write(stream, samples.data(), samples.size() * sizeof(std::int16_t), nullptr, 0, PA_SEEK_RELATIVE);
    }

    // Disconnects under the loop lock; afterwards no callback of this stream runs.
    void disconnect() {
        LoopLock lock(connection->loop);
        if (!stream) return;
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }
};

class SystemStream final : public AudioStream {
public:
    explicit SystemStream(std::shared_ptr<StreamState> state) : state_(std::move(state)) {}
    ~SystemStream() override { stop(); }

    void stop() override {
        if (!state_) return;
        state_->stopped = true;
        state_->disconnect();
        // Work already queued sees `stopped`; waiting for the queue makes sure none is still running.
        if (state_->delivery && !state_->delivery->isCurrent()) {
            auto drained = state_->delivery->submit([] {});
            drained.wait_for(std::chrono::seconds(10));
        }
        state_.reset();
    }

    std::optional<std::uint32_t> serverIndex() const override { return state_ ? state_->index : std::nullopt; }

private:
    std::shared_ptr<StreamState> state_;
};

class SystemObservation final : public AudioObservation {
public:
    SystemObservation(std::shared_ptr<Connection> connection, std::uint64_t id,
                      std::shared_ptr<Connection::Observer> observer)
        : connection_(std::move(connection)), id_(id), observer_(std::move(observer)) {}
    ~SystemObservation() override { cancel(); }

    void cancel() override {
        if (!observer_) return;
        {
            std::lock_guard lock(observer_->mutex);
            observer_->active = false;
        }
        {
            std::lock_guard lock(connection_->observersMutex);
            connection_->observers.erase(id_);
        }
        observer_.reset();
    }

private:
    std::shared_ptr<Connection> connection_;
    std::uint64_t id_;
    std::shared_ptr<Connection::Observer> observer_;
};

// Starts a stream made by `connect` and waits, outside the lock, until the server has it running.
std::shared_ptr<StreamState> startStream(const std::shared_ptr<Connection>& connection,
                                         const std::shared_ptr<StreamState>& state,
                                         const std::function<int(pa_stream*)>& connect, const pa_sample_spec& spec,
                                         const std::string& name) {
    {
        LoopLock lock(connection->loop);
        if (!connection->ready) connection->fail(AudioSystemError::Code::connectionFailed, "cannot open a stream");
        state->stream = pa_stream_new(connection->context, name.c_str(), &spec, nullptr);
        if (!state->stream) connection->fail(AudioSystemError::Code::streamFailed, "cannot create a stream");
        pa_stream_set_state_callback(state->stream, &StreamState::onState, state.get());
        if (connect(state->stream) < 0) {
            const int error = pa_context_errno(connection->context);
            pa_stream_set_state_callback(state->stream, nullptr, nullptr);
            pa_stream_unref(state->stream);
            state->stream = nullptr;
            throw AudioSystemError(error == PA_ERR_NOENTITY ? AudioSystemError::Code::noSuchDevice
                                                            : AudioSystemError::Code::streamFailed,
                                   error, std::string("cannot start the stream: ") + pa_strerror(error));
        }
    }
    const bool answered = state->started.waitFor(connection->options.requestTimeout);
    int error = 0;
    {
        LoopLock lock(connection->loop);
        if (answered && !state->started.failed && state->stream) {
            state->index = pa_stream_get_index(state->stream);
            return state;
        }
        error = pa_context_errno(connection->context);
    }
    state->stopped = true;
    state->disconnect();
    if (!answered) {
        throw AudioSystemError(AudioSystemError::Code::timedOut, 0, "the sound server did not start the stream in time");
    }
    throw AudioSystemError(error == PA_ERR_NOENTITY ? AudioSystemError::Code::noSuchDevice
                                                    : AudioSystemError::Code::streamFailed,
                           error, std::string("the sound server refused the stream: ") + pa_strerror(error));
}

} // namespace

SystemAudioSystem::SystemAudioSystem(const Options& options) : connection_(std::make_shared<Connection>(options)) {
    connection_->connect();
}

SystemAudioSystem::~SystemAudioSystem() = default;

std::vector<AudioSourceInfo> SystemAudioSystem::sources() {
    Pending<std::vector<AudioSourceInfo>> pending;
    connection_->run(
        pending,
        [&] {
            return pa_context_get_source_info_list(
                connection_->context,
                [](pa_context*, const pa_source_info* info, int eol, void* userdata) {
                    auto* answer = static_cast<Pending<std::vector<AudioSourceInfo>>*>(userdata);
                    if (eol) return answer->finish(eol > 0);
                    AudioSourceInfo source;
                    source.index = info->index;
                    source.name = info->name ? info->name : "";
                    source.description = info->description ? info->description : source.name;
                    if (info->monitor_of_sink != PA_INVALID_INDEX) source.monitorOfSink = info->monitor_of_sink;
                    source.channels = info->channel_map.channels;
                    if (info->volume.channels > 0) {
                        source.volume = std::clamp(double(pa_cvolume_avg(&info->volume)) / PA_VOLUME_NORM, 0.0, 1.0);
                    }
                    answer->value.push_back(std::move(source));
                },
                &pending);
        },
        "list the sources");
    return pending.value;
}

std::vector<AudioSinkInfo> SystemAudioSystem::sinks() {
    Pending<std::vector<AudioSinkInfo>> pending;
    connection_->run(
        pending,
        [&] {
            return pa_context_get_sink_info_list(
                connection_->context,
                [](pa_context*, const pa_sink_info* info, int eol, void* userdata) {
                    auto* answer = static_cast<Pending<std::vector<AudioSinkInfo>>*>(userdata);
                    if (eol) return answer->finish(eol > 0);
                    AudioSinkInfo sink;
                    sink.index = info->index;
                    sink.name = info->name ? info->name : "";
                    sink.description = info->description ? info->description : sink.name;
                    sink.monitorSourceName = info->monitor_source_name ? info->monitor_source_name : "";
                    answer->value.push_back(std::move(sink));
                },
                &pending);
        },
        "list the sinks");
    return pending.value;
}

std::vector<AudioClientStream> SystemAudioSystem::sinkInputs() {
    Pending<std::vector<AudioClientStream>> pending;
    connection_->run(
        pending,
        [&] {
            return pa_context_get_sink_input_info_list(
                connection_->context,
                [](pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
                    auto* answer = static_cast<Pending<std::vector<AudioClientStream>>*>(userdata);
                    if (eol) return answer->finish(eol > 0);
                    answer->value.push_back(clientStream(info->index, info->sink, info->proplist));
                },
                &pending);
        },
        "list the playing streams");
    return pending.value;
}

std::vector<AudioClientStream> SystemAudioSystem::sourceOutputs() {
    Pending<std::vector<AudioClientStream>> pending;
    connection_->run(
        pending,
        [&] {
            return pa_context_get_source_output_info_list(
                connection_->context,
                [](pa_context*, const pa_source_output_info* info, int eol, void* userdata) {
                    auto* answer = static_cast<Pending<std::vector<AudioClientStream>>*>(userdata);
                    if (eol) return answer->finish(eol > 0);
                    answer->value.push_back(clientStream(info->index, info->source, info->proplist));
                },
                &pending);
        },
        "list the recording streams");
    return pending.value;
}

namespace {

struct ServerDefaults {
    std::optional<std::string> sink;
    std::optional<std::string> source;
};

ServerDefaults serverDefaults(Connection& connection) {
    Pending<ServerDefaults> pending;
    connection.run(
        pending,
        [&] {
            return pa_context_get_server_info(
                connection.context,
                [](pa_context*, const pa_server_info* info, void* userdata) {
                    auto* answer = static_cast<Pending<ServerDefaults>*>(userdata);
                    if (info) {
                        answer->value.sink = text(info->default_sink_name);
                        answer->value.source = text(info->default_source_name);
                    }
                    answer->finish(info != nullptr);
                },
                &pending);
        },
        "read the server defaults");
    return pending.value;
}

} // namespace

std::optional<std::string> SystemAudioSystem::defaultSinkName() { return serverDefaults(*connection_).sink; }

std::optional<std::string> SystemAudioSystem::defaultSourceName() { return serverDefaults(*connection_).source; }

std::unique_ptr<AudioStream> SystemAudioSystem::record(const RecordRequest& request, Executor& delivery,
                                                       DataHandler onData, EndHandler onEnded) {
    auto state = std::make_shared<StreamState>();
    state->connection = connection_;
    state->delivery = &delivery;
    state->onData = std::move(onData);
    state->onEnded = std::move(onEnded);
    state->rate = request.sampleRate;
    state->channels = request.channels;
    state->tolerance = request.reanchorTolerance;

    pa_sample_spec spec{PA_SAMPLE_S16LE, request.sampleRate, std::uint8_t(request.channels)};
    if (!pa_sample_spec_valid(&spec)) {
        throw AudioSystemError(AudioSystemError::Code::streamFailed, PA_ERR_INVALID, "unusable sample format");
    }
    auto* raw = state.get();
    const auto source = request.sourceName;
    const auto onlySinkInput = request.onlySinkInput;
    auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE |
                                   PA_STREAM_INTERPOLATE_TIMING);
    if (request.dontMove) flags = pa_stream_flags_t(flags | PA_STREAM_DONT_MOVE);
    const std::uint32_t rate = request.sampleRate;
    const std::uint32_t frameBytes = std::uint32_t(sizeof(std::int16_t) * request.channels);
    startStream(
        connection_, state,
        [raw, source, onlySinkInput, flags, rate, frameBytes](pa_stream* stream) {
            pa_stream_set_read_callback(stream, &StreamState::onRead, raw);
            if (onlySinkInput) pa_stream_set_monitor_stream(stream, *onlySinkInput);
            pa_buffer_attr attributes;
            attributes.maxlength = std::uint32_t(-1);
            attributes.tlength = std::uint32_t(-1);
            attributes.prebuf = std::uint32_t(-1);
            attributes.minreq = std::uint32_t(-1);
            attributes.fragsize = rate / 50 * frameBytes; // 20 ms pieces
            return pa_stream_connect_record(stream, source ? source->c_str() : nullptr, &attributes, flags);
        },
        spec, request.streamName);
    return std::make_unique<SystemStream>(std::move(state));
}

std::unique_ptr<AudioStream> SystemAudioSystem::playTone(const ToneRequest& request) {
    auto state = std::make_shared<StreamState>();
    state->connection = connection_;
    state->rate = request.sampleRate;
    state->channels = 1;
    state->frequency = request.frequency;
    state->amplitude = request.amplitude;
    pa_sample_spec spec{PA_SAMPLE_S16LE, request.sampleRate, 1};
    auto* raw = state.get();
    const auto sink = request.sinkName;
    startStream(
        connection_, state,
        [raw, sink](pa_stream* stream) {
            pa_stream_set_write_callback(stream, &StreamState::onWrite, raw);
            return pa_stream_connect_playback(stream, sink ? sink->c_str() : nullptr, nullptr, PA_STREAM_NOFLAGS,
                                              nullptr, nullptr);
        },
        spec, request.streamName);
    return std::make_unique<SystemStream>(std::move(state));
}

std::unique_ptr<AudioObservation> SystemAudioSystem::observe(std::function<void(AudioEventKind)> onEvent) {
    auto observer = std::make_shared<Connection::Observer>();
    observer->onEvent = std::move(onEvent);
    std::uint64_t id = 0;
    {
        std::lock_guard lock(connection_->observersMutex);
        id = connection_->nextObserver++;
        connection_->observers[id] = observer;
    }
    return std::make_unique<SystemObservation>(connection_, id, std::move(observer));
}

} // namespace lumivane
