#pragma once

#include "core/concurrency/Executor.h"
#include "core/concurrency/MainTask.h"

#include <functional>
#include <memory>
#include <stop_token>

namespace lumivane {

// A handle on one of the model's long operations running on the main thread: it can be asked to stop
// (the operation checks its token where it may stop) and awaited until it has ended. Cancelling a task
// that has ended does nothing.
class ModelTask : public std::enable_shared_from_this<ModelTask> {
public:
    using Body = std::function<Task<>(std::shared_ptr<ModelTask>)>;

    explicit ModelTask(MainExecutor& main) : ended(main) {}
    ModelTask(const ModelTask&) = delete;
    ModelTask& operator=(const ModelTask&) = delete;

    // Starts `body` from the main executor's queue (not inside this call), the way a new main-thread
    // task starts after the code that made it has returned.
    static std::shared_ptr<ModelTask> start(MainExecutor& main, Body body) {
        auto task = std::make_shared<ModelTask>(main);
        auto runner = std::make_shared<Task<>>(run(task, std::move(body)));
        main.post([runner] { runner->detach(); });
        return task;
    }

    void cancel() { stop.request_stop(); }
    bool isCancelled() const { return stop.stop_requested(); }
    std::stop_token token() const { return stop.get_token(); }
    bool hasEnded() const { return ended.isSet(); }

    std::stop_source stop;
    // Set on the main thread once the operation's body has returned; awaiting it goes on from then.
    MainEvent ended;

private:
    static Task<> run(std::shared_ptr<ModelTask> self, Body body) {
        try {
            auto work = body(self);
            co_await work;
        } catch (...) {
            // The model's operations report through their state; nothing is left to tell here.
        }
        self->ended.set();
    }
};

} // namespace lumivane
