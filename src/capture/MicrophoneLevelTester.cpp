#include "capture/MicrophoneLevelTester.h"

#include "capture/CallAudioWriter.h"

#include <algorithm>

namespace lumivane {

struct MicrophoneLevelTester::Running {
    std::unique_ptr<AudioStream> stream;
    std::shared_ptr<AudioLevelMeter> meter;
};

MicrophoneLevelTester::MicrophoneLevelTester(std::shared_ptr<AudioSystem> audio) : audio_(std::move(audio)) {}

MicrophoneLevelTester::~MicrophoneLevelTester() {
    stop();
    queue_.shutdown();
}

bool MicrophoneLevelTester::isRunning() {
    std::lock_guard lock(mutex_);
    return running_ != nullptr;
}

bool MicrophoneLevelTester::start(const std::optional<std::string>& deviceUID, std::function<void(double)> onLevel) {
    stop();
    if (!isAuthorized()) return false;
    std::string source;
    try {
        const auto microphones = microphoneSources(audio_->sources());
        if (deviceUID) {
            const bool present = std::any_of(microphones.begin(), microphones.end(),
                                             [&](const AudioSourceInfo& info) { return info.name == *deviceUID; });
            if (!present) return false;
            source = *deviceUID;
        } else {
            const auto fallback = audio_->defaultSourceName();
            if (!fallback) return false;
            source = *fallback;
        }
    } catch (const AudioSystemError&) {
        return false;
    }
    auto running = std::make_shared<Running>();
    running->meter = std::make_shared<AudioLevelMeter>(onLevel, 15, AudioLevelSmoother(0.03, 0.3));
    RecordRequest request;
    request.sourceName = source;
    request.streamName = "Lumivane microphone test";
    std::weak_ptr<Running> weak = running;
    try {
        running->stream = audio_->record(
            request, queue_,
            [weak](CapturedPcm pcm) {
                if (auto alive = weak.lock()) alive->meter->ingest(pcmBufferFrom(pcm), AudioLevelChannel::microphone);
            },
            [this, weak, onLevel](std::exception_ptr) {
                // The microphone went away: the test ends and the shown level falls to zero.
                {
                    std::lock_guard lock(mutex_);
                    if (running_ != weak.lock()) return;
                }
                stop();
                if (onLevel) onLevel(0);
            });
    } catch (const AudioSystemError&) {
        return false;
    }
    std::lock_guard lock(mutex_);
    running_ = std::move(running);
    return true;
}

void MicrophoneLevelTester::stop() {
    std::shared_ptr<Running> running;
    {
        std::lock_guard lock(mutex_);
        running = std::move(running_);
    }
    if (running && running->stream) running->stream->stop();
}

} // namespace lumivane
