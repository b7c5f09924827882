#include "app/main/SoundServerConnection.h"

#include "platform/audio/SystemAudioSystem.h"

namespace lumivane {

SoundServerConnection::SoundServerConnection(Connect connect) : connect_(std::move(connect)) {
    if (!connect_)
        connect_ = [] {
            return std::make_shared<SystemAudioSystem>();
        };
}

std::shared_ptr<AudioSystem> SoundServerConnection::current() {
    std::lock_guard guard(lock_);
    if (!system_)
        system_ = connect_();
    return system_;
}

template <typename F> auto SoundServerConnection::withServer(F&& call) {
    const auto system = current();
    try {
        return call(*system);
    } catch (const AudioSystemError& error) {
        // A server that went away or stopped answering is connected to afresh next time; a missing
        // device or a refused stream keeps the connection.
        if (error.code() == AudioSystemError::Code::connectionFailed ||
            error.code() == AudioSystemError::Code::timedOut) {
            std::lock_guard guard(lock_);
            if (system_ == system)
                system_.reset();
        }
        throw;
    }
}

std::vector<AudioSourceInfo> SoundServerConnection::sources() {
    return withServer([](AudioSystem& system) { return system.sources(); });
}

std::vector<AudioSinkInfo> SoundServerConnection::sinks() {
    return withServer([](AudioSystem& system) { return system.sinks(); });
}

std::vector<AudioClientStream> SoundServerConnection::sinkInputs() {
    return withServer([](AudioSystem& system) { return system.sinkInputs(); });
}

std::vector<AudioClientStream> SoundServerConnection::sourceOutputs() {
    return withServer([](AudioSystem& system) { return system.sourceOutputs(); });
}

std::optional<std::string> SoundServerConnection::defaultSinkName() {
    return withServer([](AudioSystem& system) { return system.defaultSinkName(); });
}

std::optional<std::string> SoundServerConnection::defaultSourceName() {
    return withServer([](AudioSystem& system) { return system.defaultSourceName(); });
}

std::unique_ptr<AudioStream> SoundServerConnection::record(const RecordRequest& request, Executor& delivery,
                                                           DataHandler onData, EndHandler onEnded) {
    return withServer([&](AudioSystem& system) {
        return system.record(request, delivery, std::move(onData), std::move(onEnded));
    });
}

std::unique_ptr<AudioStream> SoundServerConnection::playTone(const ToneRequest& request) {
    return withServer([&](AudioSystem& system) { return system.playTone(request); });
}

std::unique_ptr<AudioObservation>
SoundServerConnection::observe(std::function<void(AudioEventKind)> onEvent) {
    return withServer([&](AudioSystem& system) { return system.observe(std::move(onEvent)); });
}

} // namespace lumivane
