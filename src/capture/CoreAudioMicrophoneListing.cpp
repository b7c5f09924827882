#include "capture/CoreAudioMicrophoneListing.h"

#include "core/concurrency/SerialExecutor.h"

#include <mutex>

namespace lumivane {
namespace {

// Where every device-list change is delivered: one queue for the process, so an observation may be
// released from inside its own handler.
SerialExecutor& changeQueue() {
    static SerialExecutor queue("capture.microphone-list");
    return queue;
}

// The listener, shared between the observation and the sound server's event thread.
struct Listener {
    std::mutex mutex;
    std::function<void()> block;
};

class CoreAudioDeviceListObservation final : public MicrophoneChangeObservation {
public:
    CoreAudioDeviceListObservation(AudioSystem& audio, std::function<void()> changed)
        : listener_(std::make_shared<Listener>()) {
        listener_->block = std::move(changed);
        // The server's event thread only hands the change to our queue, so a handler there may read the list
        // or cancel without waiting on the event thread.
        registration_ = audio.observe([listener = listener_](AudioEventKind kind) {
            if (kind != AudioEventKind::sourcesChanged) return;
            changeQueue().post([listener] {
                std::lock_guard lock(listener->mutex);
                if (!listener->block) return;
                const auto block = listener->block; // stays alive should the handler cancel
                block();
            });
        });
    }

    ~CoreAudioDeviceListObservation() override { cancel(); }

    void cancel() override {
        std::unique_ptr<AudioObservation> registration;
        {
            std::lock_guard lock(mutex_);
            registration = std::move(registration_);
        }
        if (!registration) return;
        registration->cancel();
        if (changeQueue().isCurrent()) {
            // Called from inside the handler: the listener's lock is ours already.
            listener_->block = nullptr;
        } else {
            // Waits for a handler that is running, so none runs once this returns.
            std::lock_guard lock(listener_->mutex);
            listener_->block = nullptr;
        }
    }

private:
    std::mutex mutex_;
    std::shared_ptr<Listener> listener_;
    std::unique_ptr<AudioObservation> registration_;
};

} // namespace

CoreAudioMicrophoneListing::CoreAudioMicrophoneListing(std::shared_ptr<AudioSystem> audio) : audio_(std::move(audio)) {}

std::vector<MicrophoneDevice> CoreAudioMicrophoneListing::devices() {
    std::vector<AudioSourceInfo> sources;
    try {
        sources = audio_->sources();
    } catch (const AudioSystemError&) {
        return {};
    }
    std::vector<MicrophoneDevice> microphones;
    for (const auto& source : sources) {
        // A monitor hears an output, not a microphone.
        if (source.monitorOfSink || source.channels == 0 || source.name.empty()) continue;
        microphones.push_back({source.name, source.description.empty() ? source.name : source.description});
    }
    return MicrophoneListing::displayOrder(microphones);
}

std::shared_ptr<MicrophoneChangeObservation> CoreAudioMicrophoneListing::observeChanges(std::function<void()> changed) {
    return std::make_shared<CoreAudioDeviceListObservation>(*audio_, std::move(changed));
}

std::optional<std::uint32_t> CoreAudioMicrophoneListing::deviceID(AudioSystem& audio, std::string_view uid) {
    try {
        for (const auto& source : audio.sources()) {
            if (source.name == uid) return source.index;
        }
    } catch (const AudioSystemError&) {
    }
    return std::nullopt;
}

} // namespace lumivane
