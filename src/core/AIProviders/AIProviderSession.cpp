#include "core/AIProviders/AIProviderSession.h"

#include "core/concurrency/Cancellation.h"

#include <chrono>
#include <future>

namespace lumivane {

void AIProviderSession::onMain(const std::function<void()>& work) const {
    if (!main || main->isCurrent()) {
        work();
        return;
    }
    auto done = main->submit([work] { work(); });
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        throwIfCancelled(stop);
    done.get();
}

} // namespace lumivane
