#pragma once

#include "capture/CallAudioSource.h"

#include <memory>

namespace lumivane {

// The call audio after a switch: everything the default output plays (its monitor), asked for at 16 kHz
// mono, moved to the new default output's monitor when the default changes. Ends (once) when its stream
// ends by itself or cannot follow.
class ScreenCaptureAudioSource final : public CallAudioSource {
public:
    explicit ScreenCaptureAudioSource(std::shared_ptr<AudioSystem> audio);
    ~ScreenCaptureAudioSource() override;

    void start(Executor& queue, Deliver deliver, OnEnded onEnded) override;
    void stop() override;
    std::string logName() const override { return "screenCaptureKit"; }

    // The monitor being recorded, when running (for diagnostics and tests).
    std::optional<std::string> currentSource() const;

private:
    struct Shared;
    std::shared_ptr<AudioSystem> audio_;
    std::shared_ptr<Shared> shared_;
};

} // namespace lumivane
