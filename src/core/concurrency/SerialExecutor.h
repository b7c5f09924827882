#pragma once

#include "core/concurrency/Executor.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace lumivane {

// One worker thread with a queue: work posted here runs one item at a time, in posting order.
// An object that must serialise its state owns one and does all its work on it.
// Destruction runs what is already queued, then joins the thread; posting after shutdown is ignored.
class SerialExecutor final : public Executor {
public:
    explicit SerialExecutor(std::string label = "serial");
    ~SerialExecutor() override;

    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    void post(Work work) override;
    bool isCurrent() const override;

    // Runs `work` here and waits for it. Called from this executor's own thread it runs inline, so an
    // object's public method can be used from inside its own work without deadlocking.
    template <typename F>
    auto sync(F work) -> std::invoke_result_t<F> {
        if (isCurrent()) return work();
        return submit(std::move(work)).get();
    }

    // Finishes queued work and stops the thread. Idempotent.
    void shutdown();

    const std::string& label() const { return label_; }

private:
    void run();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Work> queue_;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace lumivane
