#pragma once

#include "core/Gemma/GemmaRuntime.h"
#include "core/concurrency/Executor.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace lumivane {

// The main-thread face of the model download for the Settings window: one phase, start, delete, and
// download errors turned into phases the user can act on. Every member is used on the main thread;
// the download and the delete run on threads of their own and report back through `main`.
class GemmaController {
public:
    struct Phase {
        enum class Kind { downloading, stopped, notDownloaded, notEnoughSpace, checking, checkFailed, noConnection, failed, ready };
        Kind kind = Kind::notDownloaded;
        std::uint64_t bytes = 0;  // downloading: received; stopped: on disk

        static Phase of(Kind kind, std::uint64_t bytes = 0) { return {kind, bytes}; }
        bool operator==(const Phase&) const = default;
    };
    // Appends one line to a diagnostics log category.
    using Diagnostics = std::function<void(const std::string& line, const std::string& category)>;

    GemmaController(std::shared_ptr<GemmaRuntime> runtime, MainExecutor& main, Diagnostics diagnostics);
    ~GemmaController();
    GemmaController(const GemmaController&) = delete;
    GemmaController& operator=(const GemmaController&) = delete;

    const Phase& phase() const { return phase_; }
    const GemmaRuntime& runtime() const { return *runtime_; }
    bool isDownloading() const { return task_.joinable() && running_; }
    // Called on the main thread whenever the phase changes.
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    void refresh();
    void start();
    // The settings section's cancel: the running download ends as cancelled.
    void cancel();
    // Unloads the model and deletes its files in the background, then refreshes.
    void remove();

private:
    void setPhase(Phase phase);
    void finished(std::optional<GemmaDownloadError> error);

    std::shared_ptr<GemmaRuntime> runtime_;
    MainExecutor& main_;
    Diagnostics diagnostics_;
    std::function<void()> onChange_;
    Phase phase_;
    std::optional<Phase> failure_;
    bool running_ = false;
    std::jthread task_;
    std::jthread deleting_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace lumivane
