#pragma once

#include "core/Gemma/Gemma.h"
#include "core/Gemma/GemmaCatalog.h"
#include "core/base/Instant.h"
#include "core/base/Uuid.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace lumivane {

// The one loaded model of the process. Loads it on first use behind a memory gate, lets one user at a
// time run it, remembers why a load or a warm session was refused and unloads it when asked or idle.
// Locks are always taken use lock first, then state lock.
class GemmaModelSlot {
public:
    using Loader = std::function<std::shared_ptr<GemmaEngine>(const std::filesystem::path&)>;
    using MemoryProbe = std::function<std::optional<std::uint64_t>()>;
    using TimeSource = std::function<Instant()>;

    GemmaModelSlot(std::filesystem::path path, GemmaModelPin model, Loader loader, std::function<bool()> ready,
                   MemoryProbe availableMemory = {}, TimeSource clock = {});

    // Runs `body` with the loaded model, loading it first when needed. Throws GemmaFailure load when
    // the file is not ready, memory when the gate refuses, or the loader's or body's error.
    template <typename Body>
    auto with(Body&& body) -> decltype(body(std::declval<Gemma&>())) {
        std::lock_guard use(useLock_);
        std::shared_ptr<Gemma> gemma = loadLocked();
        struct Running {
            GemmaModelSlot& slot;
            ~Running() { slot.endRun(); }
        } running{*this};
        return body(*gemma);
    }

    const std::filesystem::path& path() const { return path_; }
    const GemmaModelPin& model() const { return model_; }
    bool isReady() const { return ready_(); }
    bool isLoaded() const;
    std::int64_t holdCount() const;
    Instant lastUsed() const;
    Instant now() const { return clock_(); }

    // Aborts the running model, if any; any thread.
    void abortRunning();

    bool memoryAllowsStart() const;
    std::optional<GemmaMemoryShortfall> memoryShortfallNow() const;
    std::optional<GemmaMemoryShortfall> lastMemoryRefusal() const;
    bool memoryAllowsRound() const;
    // The probe's answer, when there is a probe.
    std::optional<std::uint64_t> probeMemory() const { return availableMemory_ ? availableMemory_() : std::nullopt; }

    void noteWarmRefusal(const std::string& reason, const Uuid& meetingID);
    void clearWarmRefusal(const Uuid& meetingID);
    std::optional<std::string> warmRefusal(const Uuid& meetingID) const;

    void hold();
    void release();

    void unloadIfIdle();
    void unload();
    bool unloadIfUnused(double seconds);

private:
    std::shared_ptr<Gemma> loadLocked();
    void endRun();

    std::filesystem::path path_;
    Loader loader_;
    std::function<bool()> ready_;
    GemmaModelPin model_;
    MemoryProbe availableMemory_;
    TimeSource clock_;

    std::mutex useLock_;
    mutable std::mutex stateLock_;
    std::shared_ptr<Gemma> loaded_;
    std::shared_ptr<Gemma> running_;
    std::int64_t holds_ = 0;
    Instant lastUsed_;
    std::optional<GemmaMemoryShortfall> memoryRefusal_;
    std::optional<std::pair<Uuid, std::string>> warmRefusal_;
};

} // namespace lumivane
