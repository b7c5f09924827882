#include "capture/ScreenCaptureAudioSource.h"

#include <algorithm>

namespace lumivane {

namespace {

std::string defaultMonitor(AudioSystem& audio) {
    const auto sinkName = audio.defaultSinkName();
    const auto sinks = audio.sinks();
    const auto sink = std::find_if(sinks.begin(), sinks.end(),
                                   [&](const AudioSinkInfo& info) { return sinkName && info.name == *sinkName; });
    if (sink == sinks.end() || sink->monitorSourceName.empty()) {
        throw AudioSystemError(AudioSystemError::Code::noSuchDevice, 0, "there is no default output to record");
    }
    return sink->monitorSourceName;
}

} // namespace

struct ScreenCaptureAudioSource::Shared {
    std::mutex mutex;
    std::unique_ptr<AudioStream> stream;
    std::unique_ptr<AudioObservation> observation;
    std::optional<std::string> source;
    std::shared_ptr<OnceLatch> ended;
    OnEnded onEnded;
    Deliver deliver;
    Executor* queue = nullptr;
    bool running = false;

    void end(std::exception_ptr error) {
        std::shared_ptr<OnceLatch> latch;
        OnEnded handler;
        {
            std::lock_guard lock(mutex);
            if (!running) return;
            latch = ended;
            handler = onEnded;
        }
        if (latch && latch->fire() && handler) handler(error);
    }
};

ScreenCaptureAudioSource::ScreenCaptureAudioSource(std::shared_ptr<AudioSystem> audio)
    : audio_(std::move(audio)), shared_(std::make_shared<Shared>()) {}

ScreenCaptureAudioSource::~ScreenCaptureAudioSource() { stop(); }

namespace {

std::unique_ptr<AudioStream> openMonitor(AudioSystem& audio, const std::string& source, Executor& queue,
                                         const CallAudioSource::Deliver& deliver,
                                         std::function<void(std::exception_ptr)> onEnded) {
    RecordRequest request;
    request.sourceName = source;
    request.sampleRate = 16000;
    request.channels = 1;
    request.dontMove = true;
    request.streamName = "Lumivane system audio";
    return audio.record(
        request, queue,
        [deliver](CapturedPcm pcm) {
            const double time = pcm.hostSeconds;
            deliver(CapturedAudio{CapturedAudio::Kind::sampleBuffer, std::move(pcm), time});
        },
        std::move(onEnded));
}

} // namespace

void ScreenCaptureAudioSource::start(Executor& queue, Deliver deliver, OnEnded onEnded) {
    const auto source = defaultMonitor(*audio_);
    std::weak_ptr<Shared> weak = shared_;
    auto endOnStreamEnd = [weak](std::exception_ptr error) {
        if (auto shared = weak.lock()) shared->end(error);
    };
    {
        std::lock_guard lock(shared_->mutex);
        shared_->deliver = deliver;
        shared_->onEnded = std::move(onEnded);
        shared_->ended = std::make_shared<OnceLatch>();
        shared_->queue = &queue;
    }
    auto stream = openMonitor(*audio_, source, queue, deliver, endOnStreamEnd);
    auto audio = audio_;
    // Follows the default output: a new stream on the new monitor; the writer fills the gap with silence.
    auto observation = audio_->observe([weak, audio, endOnStreamEnd](AudioEventKind kind) {
        if (kind != AudioEventKind::serverChanged) return;
        auto shared = weak.lock();
        if (!shared) return;
        std::string next;
        try {
            next = defaultMonitor(*audio);
        } catch (...) {
            return; // no default output for now; the current stream goes on or ends by itself
        }
        Deliver deliver;
        Executor* queue = nullptr;
        std::unique_ptr<AudioStream> old;
        {
            std::lock_guard lock(shared->mutex);
            if (!shared->running || shared->source == next) return;
            deliver = shared->deliver;
            queue = shared->queue;
            old = std::move(shared->stream);
        }
        if (old) old->stop();
        try {
            auto replacement = openMonitor(*audio, next, *queue, deliver, endOnStreamEnd);
            std::lock_guard lock(shared->mutex);
            if (!shared->running) return;
            shared->stream = std::move(replacement);
            shared->source = next;
        } catch (...) {
            shared->end(std::current_exception());
        }
    });
    std::lock_guard lock(shared_->mutex);
    shared_->stream = std::move(stream);
    shared_->observation = std::move(observation);
    shared_->source = source;
    shared_->running = true;
}

void ScreenCaptureAudioSource::stop() {
    std::unique_ptr<AudioStream> stream;
    std::unique_ptr<AudioObservation> observation;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->running = false;
        stream = std::move(shared_->stream);
        observation = std::move(shared_->observation);
        shared_->deliver = nullptr;
        shared_->source.reset();
    }
    if (observation) observation->cancel();
    if (stream) stream->stop();
}

std::optional<std::string> ScreenCaptureAudioSource::currentSource() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->source;
}

} // namespace lumivane
