#pragma once

#include "capture/CallAudioSource.h"

#include <memory>
#include <optional>

namespace lumivane {

// The user's microphone: a record stream on the chosen source (the default microphone when none is chosen
// or the chosen one is gone), pinned to it: when the microphone is unplugged the stream ends and is
// reported, instead of the server moving it to another source that would then record something else.
class MicrophoneCaptureSource final : public CallAudioSource {
public:
    MicrophoneCaptureSource(std::shared_ptr<AudioSystem> audio, std::optional<std::string> deviceUID);
    ~MicrophoneCaptureSource() override;

    void start(Executor& queue, Deliver deliver, OnEnded onEnded) override;
    void stop() override;
    std::string logName() const override { return "microphone"; }

    // The source a start would record: the chosen one when present, else the default microphone.
    // Throws CaptureError noMicrophoneAvailable when there is none.
    static std::string resolveSource(AudioSystem& audio, const std::optional<std::string>& deviceUID);

private:
    struct Shared;
    std::shared_ptr<AudioSystem> audio_;
    std::optional<std::string> deviceUID_;
    std::shared_ptr<Shared> shared_;
};

} // namespace lumivane
