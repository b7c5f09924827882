#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <stop_token>

namespace lumivane {

// Thrown by long work that noticed its stop request; callers treat it as "cancelled", never as a failure.
class CancellationError : public std::runtime_error {
public:
    CancellationError() : std::runtime_error("The work was cancelled.") {}
};

inline void throwIfCancelled(const std::stop_token& stop) {
    if (stop.stop_requested()) throw CancellationError();
}

// Rethrows a failure seen while cancelling as the cancellation it stands for; a cancellation passes
// through as it is.
[[noreturn]] inline void rethrowAsCancellation(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        throw CancellationError();
    }
}

// A stop source that also stops when a parent token does: cancelling a parent run cancels its children,
// while a child can be cancelled alone.
class LinkedStopSource {
public:
    explicit LinkedStopSource(const std::stop_token& parent) {
        link_.emplace(parent, Stopper{source_});
    }
    LinkedStopSource(const LinkedStopSource&) = delete;
    LinkedStopSource& operator=(const LinkedStopSource&) = delete;

    std::stop_token token() const { return source_.get_token(); }
    bool requestStop() { return source_.request_stop(); }

private:
    struct Stopper {
        std::stop_source source;
        void operator()() { source.request_stop(); }
    };
    std::stop_source source_;
    std::optional<std::stop_callback<Stopper>> link_;
};

} // namespace lumivane
