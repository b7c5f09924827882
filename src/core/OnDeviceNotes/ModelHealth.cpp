#include "core/OnDeviceNotes/ModelHealth.h"

#include <algorithm>

namespace lumivane {

bool ModelHealth::failed(const OnDeviceModelFailure& failure, std::exception_ptr error) {
    lastError = std::move(error);
    reason = failure;
    ++consecutive_;
    if (consecutive_ > 1 || failure.kind == OnDeviceModelFailure::Kind::modelUnavailable) {
        stopped = true;
        return true;
    }
    return stopped;
}

void ModelCallCounter::begin() {
    if (run) run->checkpoint();
    ++step;
    std::int64_t candidate = total;
    if (mergesLeft) {
        mergesLeft = std::max<std::int64_t>(*mergesLeft - 1, 0);
        candidate = step + *mergesLeft;
    }
    total = std::max(candidate, step);
    if (onProgress) onProgress(step, total);
}

void ModelCallCounter::beginRetry() {
    if (!mergesLeft) {
        total += 1;
    } else {
        mergesLeft = std::max<std::int64_t>(*mergesLeft + 1, 0);
        total = step + *mergesLeft;
    }
    begin();
}

} // namespace lumivane
