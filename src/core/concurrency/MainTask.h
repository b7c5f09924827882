#pragma once

#include "core/concurrency/Executor.h"

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace lumivane {

// An operation of the main thread that suspends while slow work runs elsewhere and carries on, on the
// main thread, when it is done: the form of the application model's asynchronous operations. A task
// starts when it is awaited by another task, or when `detach()` hands it to nobody; a detached task
// frees itself when it ends and swallows what it throws (the model's operations report failures
// through their state, never by throwing). Resumption always comes from the main executor's queue, so
// other main-thread work may run between two steps, exactly where the operation awaits.
template <typename T = void> class Task;

namespace detail {

struct TaskPromiseBase {
    std::coroutine_handle<> continuation;
    std::exception_ptr error;
    bool detached = false;

    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> handle) noexcept {
            auto& promise = handle.promise();
            if (promise.detached) {
                handle.destroy();
                return std::noop_coroutine();
            }
            if (promise.continuation)
                return promise.continuation;
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <typename T> struct TaskPromise : TaskPromiseBase {
    std::optional<T> value;
    Task<T> get_return_object() noexcept;
    template <typename U> void return_value(U&& result) { value.emplace(std::forward<U>(result)); }
};

template <> struct TaskPromise<void> : TaskPromiseBase {
    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
};

} // namespace detail

template <typename T> class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle handle) : handle_(handle) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    // Starts the task with nobody waiting for it; it frees itself when it ends.
    void detach() {
        if (!handle_)
            return;
        auto handle = std::exchange(handle_, {});
        handle.promise().detached = true;
        handle.resume();
    }

    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> waiting) noexcept {
        handle_.promise().continuation = waiting;
        return handle_;
    }
    T await_resume() {
        auto& promise = handle_.promise();
        if (promise.error)
            std::rethrow_exception(promise.error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*promise.value);
    }

private:
    void reset() {
        if (handle_)
            handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

namespace detail {
template <typename T> Task<T> TaskPromise<T>::get_return_object() noexcept {
    return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
    return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}
} // namespace detail

// Awaited inside a task on the main thread: runs `work` on `worker` and resumes the task on `main` with
// its result, or rethrows what it threw. The main thread stays free while the work runs.
template <typename F> class OffMain {
public:
    using Result = std::invoke_result_t<F>;

    OffMain(Executor& worker, MainExecutor& main, F work) : worker_(worker), main_(main), work_(std::move(work)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        worker_.post([this, waiting] {
            try {
                if constexpr (std::is_void_v<Result>) {
                    work_();
                    result_.template emplace<1>();
                } else {
                    result_.template emplace<1>(work_());
                }
            } catch (...) {
                result_.template emplace<2>(std::current_exception());
            }
            main_.post([waiting] { waiting.resume(); });
        });
    }
    Result await_resume() {
        if (result_.index() == 2)
            std::rethrow_exception(std::get<2>(result_));
        if constexpr (!std::is_void_v<Result>)
            return std::move(std::get<1>(result_));
    }

private:
    using Stored = std::conditional_t<std::is_void_v<Result>, std::monostate, Result>;
    Executor& worker_;
    MainExecutor& main_;
    F work_;
    std::variant<std::monostate, Stored, std::exception_ptr> result_;
};

template <typename F> OffMain<F> offMain(Executor& worker, MainExecutor& main, F work) {
    return OffMain<F>(worker, main, std::move(work));
}

// A one-time event of the main thread: tasks that await it go on once it is set (each from the main
// executor's queue); awaiting it once set goes on at once. Set and awaited on the main thread only.
class MainEvent {
public:
    explicit MainEvent(MainExecutor& main) : main_(main) {}
    MainEvent(const MainEvent&) = delete;
    MainEvent& operator=(const MainEvent&) = delete;

    bool isSet() const { return set_; }
    void set() {
        set_ = true;
        for (auto waiting : std::exchange(waiters_, {}))
            main_.post([waiting] { waiting.resume(); });
    }

    struct Awaiter {
        MainEvent& event;
        bool await_ready() const noexcept { return event.set_; }
        void await_suspend(std::coroutine_handle<> waiting) { event.waiters_.push_back(waiting); }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() { return Awaiter{*this}; }

private:
    MainExecutor& main_;
    bool set_ = false;
    std::vector<std::coroutine_handle<>> waiters_;
};

// Awaited inside a task: lets the main executor's queued work run before the task goes on.
struct YieldToMain {
    MainExecutor& main;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) { main.post([waiting] { waiting.resume(); }); }
    void await_resume() const noexcept {}
};

} // namespace lumivane
