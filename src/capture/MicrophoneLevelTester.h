#pragma once

#include "audio/AudioLevelMeter.h"
#include "core/concurrency/SerialExecutor.h"
#include "platform/audio/AudioSystem.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace lumivane {

// A short microphone test outside a recording: a record stream on the chosen microphone feeding a level
// meter that publishes at most 15 levels a second. When the microphone goes away the test ends by itself
// and publishes 0 so the shown level falls.
class MicrophoneLevelTester {
public:
    explicit MicrophoneLevelTester(std::shared_ptr<AudioSystem> audio);
    ~MicrophoneLevelTester();

    // None: the default microphone. False when the microphone is not there or does not start.
    bool start(const std::optional<std::string>& deviceUID, std::function<void(double)> onLevel);
    void stop();
    bool isRunning();
    // Desktops have no microphone permission to ask for.
    static bool isAuthorized() { return true; }

private:
    struct Running;
    std::shared_ptr<AudioSystem> audio_;
    std::mutex mutex_;
    std::shared_ptr<Running> running_;
    SerialExecutor queue_{"capture.microphone-level"};
};

} // namespace lumivane
