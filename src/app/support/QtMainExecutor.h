#pragma once

#include "core/concurrency/Executor.h"

namespace lumivane {

// The Qt main thread as the core's main executor: posted work runs from the application's event loop.
class QtMainExecutor final : public MainExecutor {
public:
    // The one executor of the process; needs the QApplication to exist when work is posted.
    static QtMainExecutor& shared();

    void post(Work work) override;
    bool isCurrent() const override;
};

} // namespace lumivane
