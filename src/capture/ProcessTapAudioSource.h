#pragma once

#include "capture/CallAudioSource.h"
#include "capture/ProcessTapEngine.h"
#include "capture/TapAudioNormalizer.h"

#include <condition_variable>
#include <memory>
#include <thread>

namespace lumivane {

// The call's audio through the tap engine, normalised to the recording format, with a watchdog that ends
// the source when the tap stops delivering buffers for longer than `stallSeconds` (silence still counts as
// delivery).
class ProcessTapAudioSource final : public CallAudioSource {
public:
    using Log = std::function<void(const std::string&)>;

    ProcessTapAudioSource(std::shared_ptr<ProcessTapHardware> hardware, double stallSeconds, Log log);
    ~ProcessTapAudioSource() override;

    void start(Executor& queue, Deliver deliver, OnEnded onEnded) override;
    void stop() override;
    std::string logName() const override { return "tap"; }

    // The watchdog's tick for a stall limit: a third of it, at least 0.25 s.
    static double watchdogInterval(double stallSeconds);

private:
    struct Shared;
    std::shared_ptr<ProcessTapHardware> hardware_;
    double stallSeconds_;
    Log log_;
    std::shared_ptr<Shared> shared_;
};

} // namespace lumivane
