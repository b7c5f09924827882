#include "core/Gemma/GemmaModelSlot.h"

#include "core/concurrency/SystemClock.h"

namespace lumivane {

GemmaModelSlot::GemmaModelSlot(std::filesystem::path path, GemmaModelPin model, Loader loader,
                               std::function<bool()> ready, MemoryProbe availableMemory, TimeSource clock)
    : path_(std::move(path)),
      loader_(std::move(loader)),
      ready_(std::move(ready)),
      model_(std::move(model)),
      availableMemory_(std::move(availableMemory)),
      clock_(clock ? std::move(clock) : TimeSource([] { return SystemClock::shared().now(); })),
      lastUsed_(clock_()) {}

std::shared_ptr<Gemma> GemmaModelSlot::loadLocked() {
    std::shared_ptr<Gemma> gemma;
    {
        std::lock_guard state(stateLock_);
        lastUsed_ = clock_();
        gemma = loaded_;
    }
    if (!gemma) {
        if (!ready_()) throw GemmaFailure(GemmaFailureKind::load);
        if (const auto available = probeMemory()) {
            const auto needed = GemmaCatalog::neededToLoad(model_);
            if (*available < needed) {
                std::lock_guard state(stateLock_);
                memoryRefusal_ = GemmaMemoryShortfall{*available, needed};
                throw GemmaFailure(GemmaFailureKind::memory);
            }
        }
        auto engine = loader_(path_);
        if (!engine) throw GemmaFailure(GemmaFailureKind::load);
        gemma = std::make_shared<Gemma>(std::move(engine));
        std::lock_guard state(stateLock_);
        loaded_ = gemma;
        memoryRefusal_.reset();
    }
    std::lock_guard state(stateLock_);
    running_ = gemma;
    return gemma;
}

void GemmaModelSlot::endRun() {
    std::lock_guard state(stateLock_);
    running_.reset();
    lastUsed_ = clock_();
}

bool GemmaModelSlot::isLoaded() const {
    std::lock_guard state(stateLock_);
    return loaded_ != nullptr;
}

std::int64_t GemmaModelSlot::holdCount() const {
    std::lock_guard state(stateLock_);
    return holds_;
}

Instant GemmaModelSlot::lastUsed() const {
    std::lock_guard state(stateLock_);
    return lastUsed_;
}

void GemmaModelSlot::abortRunning() {
    std::shared_ptr<Gemma> running;
    {
        std::lock_guard state(stateLock_);
        running = running_;
    }
    if (running) running->abort();
}

bool GemmaModelSlot::memoryAllowsStart() const {
    if (isLoaded()) return true;
    const auto available = probeMemory();
    return !available || *available >= GemmaCatalog::neededToLoad(model_);
}

std::optional<GemmaMemoryShortfall> GemmaModelSlot::memoryShortfallNow() const {
    const auto available = probeMemory();
    const auto needed = GemmaCatalog::neededToLoad(model_);
    if (available && *available < needed) return GemmaMemoryShortfall{*available, needed};
    return std::nullopt;
}

std::optional<GemmaMemoryShortfall> GemmaModelSlot::lastMemoryRefusal() const {
    std::lock_guard state(stateLock_);
    return memoryRefusal_;
}

bool GemmaModelSlot::memoryAllowsRound() const {
    const auto available = probeMemory();
    return !available || *available >= GemmaCatalog::warmSkipFreeMemoryBelowBytes;
}

void GemmaModelSlot::noteWarmRefusal(const std::string& reason, const Uuid& meetingID) {
    std::lock_guard state(stateLock_);
    warmRefusal_ = std::make_pair(meetingID, reason);
}

void GemmaModelSlot::clearWarmRefusal(const Uuid& meetingID) {
    std::lock_guard state(stateLock_);
    if (warmRefusal_ && warmRefusal_->first == meetingID) warmRefusal_.reset();
}

std::optional<std::string> GemmaModelSlot::warmRefusal(const Uuid& meetingID) const {
    std::lock_guard state(stateLock_);
    if (warmRefusal_ && warmRefusal_->first == meetingID) return warmRefusal_->second;
    return std::nullopt;
}

void GemmaModelSlot::hold() {
    std::lock_guard state(stateLock_);
    ++holds_;
}

void GemmaModelSlot::release() {
    std::lock_guard state(stateLock_);
    if (holds_ > 0) --holds_;
}

void GemmaModelSlot::unloadIfIdle() {
    if (holdCount() > 0) return;
    unload();
}

void GemmaModelSlot::unload() {
    std::shared_ptr<Gemma> dropped;
    std::lock_guard use(useLock_);
    std::lock_guard state(stateLock_);
    // Released after both locks, so closing the model never runs under the state lock.
    dropped = std::move(loaded_);
}

bool GemmaModelSlot::unloadIfUnused(double seconds) {
    std::shared_ptr<Gemma> dropped;
    {
        std::lock_guard state(stateLock_);
        if (!loaded_) return true;
        if (holds_ >= 1 || clock_() - lastUsed_ < seconds) return false;
    }
    std::unique_lock use(useLock_, std::try_to_lock);
    if (!use.owns_lock()) return false;
    std::lock_guard state(stateLock_);
    // A run may have come and gone between the two looks.
    if (loaded_ && (holds_ >= 1 || clock_() - lastUsed_ < seconds)) return false;
    dropped = std::move(loaded_);
    return true;
}

} // namespace lumivane
