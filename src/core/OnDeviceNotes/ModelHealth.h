#pragma once

#include "core/OnDeviceNotes/NoteWorkCache.h"
#include "core/OnDeviceNotes/OnDeviceModelFailure.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace lumivane {

// Counts model-wide failures in a row within one note and says when to stop calling the model.
class ModelHealth {
public:
    // True when the model should not be called again for this note.
    bool failed(const OnDeviceModelFailure& failure, std::exception_ptr error);
    void resetConsecutive() { consecutive_ = 0; }

    bool stopped = false;
    std::optional<OnDeviceModelFailure> reason;
    std::exception_ptr lastError;

private:
    int consecutive_ = 0;
};

// Counts model calls as they begin and reports (calls begun, calls expected); the point where a paused
// run stops.
class ModelCallCounter {
public:
    using Progress = std::function<void(std::int64_t step, std::int64_t total)>;

    ModelCallCounter(std::shared_ptr<NoteModelRun> run, Progress onProgress)
        : run(std::move(run)), onProgress(std::move(onProgress)) {}

    // Throws CancellationError when the run asks to pause; nothing is counted then.
    void begin();
    // One more call than planned: a failed chunk tried again.
    void beginRetry();

    std::shared_ptr<NoteModelRun> run;
    Progress onProgress;
    std::int64_t step = 0;
    std::int64_t total = 0;
    std::optional<std::int64_t> mergesLeft;
};

} // namespace lumivane
