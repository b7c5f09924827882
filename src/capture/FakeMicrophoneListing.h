#pragma once

#include "audio/MicrophoneSelection.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace lumivane {

// Microphones for tests: the test sets the list; every change calls the live observers at once, on the
// test's thread.
class FakeMicrophoneListing final : public MicrophoneDeviceListing {
public:
    FakeMicrophoneListing();

    std::vector<MicrophoneDevice> devices() override;
    std::shared_ptr<MicrophoneChangeObservation> observeChanges(std::function<void()> changed) override;

    void setDevices(std::vector<MicrophoneDevice> devices);
    std::size_t observerCount() const;

private:
    struct Observers;
    std::shared_ptr<Observers> observers_;
};

} // namespace lumivane
