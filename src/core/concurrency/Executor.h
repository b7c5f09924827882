#pragma once

#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace lumivane {

// Runs posted work, in order, on a thread of its own choosing.
class Executor {
public:
    using Work = std::function<void()>;

    virtual ~Executor() = default;

    virtual void post(Work work) = 0;
    // True on the thread that runs this executor's work.
    virtual bool isCurrent() const = 0;

    // Runs `work` on this executor and hands its result (or exception) to the returned future.
    template <typename F>
    auto submit(F work) -> std::future<std::invoke_result_t<F>> {
        using Result = std::invoke_result_t<F>;
        auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
        auto future = task->get_future();
        post([task] { (*task)(); });
        return future;
    }
};

// The thread that owns the interface state: the Qt main thread in the application, a manual loop in
// tests. Results of background work come back through it.
class MainExecutor : public Executor {};

} // namespace lumivane
