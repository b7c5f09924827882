#include "capture/MicrophoneCaptureSource.h"

#include "audio/CaptureError.h"

#include <algorithm>

namespace lumivane {

struct MicrophoneCaptureSource::Shared {
    std::mutex mutex;
    std::unique_ptr<AudioStream> stream;
    std::shared_ptr<OnceLatch> ended;
    OnEnded onEnded;
    bool stopExpected = false;

    void report(std::exception_ptr error) {
        std::shared_ptr<OnceLatch> latch;
        OnEnded handler;
        {
            std::lock_guard lock(mutex);
            if (stopExpected) return;
            latch = ended;
            handler = onEnded;
        }
        if (latch && latch->fire() && handler) handler(error);
    }
};

MicrophoneCaptureSource::MicrophoneCaptureSource(std::shared_ptr<AudioSystem> audio,
                                                 std::optional<std::string> deviceUID)
    : audio_(std::move(audio)), deviceUID_(std::move(deviceUID)), shared_(std::make_shared<Shared>()) {}

MicrophoneCaptureSource::~MicrophoneCaptureSource() { stop(); }

std::string MicrophoneCaptureSource::resolveSource(AudioSystem& audio, const std::optional<std::string>& deviceUID) {
    std::vector<AudioSourceInfo> microphones;
    std::optional<std::string> defaultSource;
    try {
        microphones = microphoneSources(audio.sources());
        defaultSource = audio.defaultSourceName();
    } catch (const AudioSystemError&) {
        throw CaptureError::simple(CaptureError::Case::noMicrophoneAvailable);
    }
    auto present = [&](const std::string& name) {
        return std::any_of(microphones.begin(), microphones.end(),
                           [&](const AudioSourceInfo& source) { return source.name == name; });
    };
    if (deviceUID && !deviceUID->empty() && present(*deviceUID)) return *deviceUID;
    if (defaultSource && present(*defaultSource)) return *defaultSource;
    // The default may be a monitor (no microphone chosen by the desktop); any real input will do.
    if (!microphones.empty()) return microphones.front().name;
    throw CaptureError::simple(CaptureError::Case::noMicrophoneAvailable);
}

void MicrophoneCaptureSource::start(Executor& queue, Deliver deliver, OnEnded onEnded) {
    const auto source = resolveSource(*audio_, deviceUID_);
    {
        std::lock_guard lock(shared_->mutex);
        shared_->onEnded = std::move(onEnded);
        shared_->stopExpected = false;
        shared_->ended = std::make_shared<OnceLatch>();
    }
    RecordRequest request;
    request.sourceName = source;
    request.sampleRate = 16000;
    request.channels = 1;
    request.dontMove = true;
    request.streamName = "Lumivane microphone";
    std::weak_ptr<Shared> weak = shared_;
    std::unique_ptr<AudioStream> stream;
    try {
        stream = audio_->record(
            request, queue,
            [deliver](CapturedPcm pcm) {
                const double time = pcm.hostSeconds;
                deliver(CapturedAudio{CapturedAudio::Kind::sampleBuffer, std::move(pcm), time});
            },
            [weak](std::exception_ptr) {
                if (auto shared = weak.lock()) {
                    shared->report(
                        std::make_exception_ptr(CaptureError::simple(CaptureError::Case::microphoneCaptureInterrupted)));
                }
            });
    } catch (const AudioSystemError&) {
        stop();
        throw CaptureError::simple(CaptureError::Case::microphoneCaptureFailedToStart);
    }
    std::lock_guard lock(shared_->mutex);
    shared_->stream = std::move(stream);
}

void MicrophoneCaptureSource::stop() {
    std::unique_ptr<AudioStream> stream;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopExpected = true;
        stream = std::move(shared_->stream);
    }
    if (stream) stream->stop();
}

} // namespace lumivane
