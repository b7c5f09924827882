#pragma once

#include "core/Gemma/GemmaEngine.h"
#include "core/Gemma/GemmaModelSlot.h"

#include <functional>
#include <mutex>
#include <stop_token>

namespace lumivane {

// Turns a run's stop into the cancel flag of its model work, and aborts the slot's running model only
// while this run's work holds it: before that, the running model belongs to another note or session,
// which this stop must not end.
class GemmaStopForwarding {
public:
    GemmaStopForwarding(const std::stop_token& stop, GemmaCancel& cancel, GemmaModelSlot& slot)
        : cancel_(cancel), slot_(slot), callback_(stop, [this] { stopRequested(); }) {}

    GemmaStopForwarding(const GemmaStopForwarding&) = delete;
    GemmaStopForwarding& operator=(const GemmaStopForwarding&) = delete;

    // Runs `body`, during which a stop also aborts the slot's running model.
    template <typename Body>
    auto holding(Body&& body) -> decltype(body()) {
        setHolding(true);
        struct Release {
            GemmaStopForwarding& forwarding;
            ~Release() { forwarding.setHolding(false); }
        } release{*this};
        return body();
    }

private:
    void setHolding(bool value) {
        std::lock_guard lock(lock_);
        holding_ = value;
    }
    void stopRequested() {
        cancel_.cancel();
        std::lock_guard lock(lock_);
        if (holding_) slot_.abortRunning();
    }

    GemmaCancel& cancel_;
    GemmaModelSlot& slot_;
    std::mutex lock_;
    bool holding_ = false;
    // Last, so that a stop already requested finds the fields above ready.
    std::stop_callback<std::function<void()>> callback_;
};

} // namespace lumivane
