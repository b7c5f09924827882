#include "core/Gemma/GemmaWarmSession.h"

#include "core/Gemma/GemmaLayout.h"
#include "core/Transcription/TranscriptNonSpeech.h"
#include "core/concurrency/SystemClock.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>

namespace lumivane {

std::int64_t GemmaWarmSession::warmThreads(std::int64_t cores) {
    if (cores < 8) return 1;
    return std::min(cores / GemmaCatalog::warmThreadsDivisor, GemmaCatalog::warmThreadsMaximum);
}

std::int64_t GemmaWarmSession::nextDue(std::int64_t nowMilliseconds, std::int64_t tookMilliseconds) {
    return nowMilliseconds +
           std::max(GemmaCatalog::warmBackOffTimes * tookMilliseconds, GemmaCatalog::warmFeedEveryMilliseconds);
}

std::variant<std::shared_ptr<GemmaWarmSession>, GemmaWarmSession::Refusal> GemmaWarmSession::tryStart(
    std::shared_ptr<GemmaModelSlot> slot, GemmaNoteLength length, const GemmaModelPin& model, const GemmaDevice& device,
    std::int64_t threads) {
    if (!GemmaOffer::offered(model, device)) return Refusal::notOffered;
    if (!slot->isReady()) return Refusal::notReady;
    if (!slot->isLoaded()) {
        const auto available = slot->probeMemory();
        if (available && *available < GemmaCatalog::neededToLoad(slot->model())) return Refusal::lowMemory;
    }
    return std::make_shared<GemmaWarmSession>(std::move(slot), length, threads);
}

GemmaWarmSession::GemmaWarmSession(std::shared_ptr<GemmaModelSlot> slot, GemmaNoteLength length, std::int64_t threads)
    : slot_(std::move(slot)), length_(length), threads_(threads) {
    slot_->hold();
}

GemmaWarmSession::~GemmaWarmSession() {
    bool released;
    {
        std::lock_guard guard(lock_);
        released = released_;
    }
    if (!released) discard();
}

std::int64_t GemmaWarmSession::rounds() const {
    std::lock_guard guard(lock_);
    return roundsRead_;
}

std::int64_t GemmaWarmSession::promptBudget() const {
    return GemmaCatalog::run().contextTokens - outputCap(length_) - GemmaCatalog::run().windowMarginTokens;
}

bool GemmaWarmSession::releaseOnce() {
    {
        std::lock_guard guard(lock_);
        if (released_) return false;
        released_ = true;
    }
    slot_->release();
    return true;
}

void GemmaWarmSession::discard() {
    cancel_->cancel();
    releaseOnce();
    slot_->unloadIfIdle();
}

void GemmaWarmSession::finish(bool noteFollows) {
    releaseOnce();
    if (!noteFollows) slot_->unloadIfIdle();
}

GemmaWarmSession::Fed GemmaWarmSession::tick(std::int64_t nowMilliseconds, std::int64_t behindMilliseconds,
                                             bool batterySaver, const std::function<std::string()>& head) {
    std::optional<std::int64_t> due;
    bool done;
    {
        std::lock_guard guard(lock_);
        due = nextDueMilliseconds_;
        done = done_;
    }
    const bool cancelled = cancel_->isCancelled();
    if (cancelled || done) return Fed::of(cancelled ? Fed::Kind::stopped : Fed::Kind::windowFull);
    if (due && nowMilliseconds < *due) return Fed::of(Fed::Kind::notYet);
    if (behindMilliseconds > GemmaCatalog::warmSkipBehindMilliseconds) return Fed::of(Fed::Kind::skippedBehind);
    if (batterySaver) return Fed::of(Fed::Kind::skippedBatterySaver);
    if (!slot_->memoryAllowsRound()) return Fed::of(Fed::Kind::skippedLowMemory);

    const auto text = head();
    const auto cap = outputCap(length_);
    std::optional<GemmaReadStats> stats;
    try {
        stats = slot_->with([&](Gemma& gemma) -> std::optional<GemmaReadStats> {
            const auto tokens = static_cast<std::int64_t>(gemma.tokens(text, false).size());
            if (gemma.window() <
                tokens + cap + GemmaCatalog::run().windowMarginTokens + GemmaCatalog::warmTailReserveTokens) {
                return std::nullopt;
            }
            gemma.setThreads(threads_);
            struct RestoreThreads {
                Gemma& gemma;
                ~RestoreThreads() { gemma.setThreads(0); }
            } restore{gemma};
            return gemma.read(text, false, *cancel_);
        });
    } catch (const std::exception& error) {
        {
            std::lock_guard guard(lock_);
            done_ = true;
        }
        const auto* failure = dynamic_cast<const GemmaFailure*>(&error);
        const auto kind = failure != nullptr ? failure->kind() : GemmaFailureKind::engine;
        if (kind == GemmaFailureKind::cancelled) return Fed::of(Fed::Kind::stopped);
        // A half-evaluated prompt is not reused.
        try {
            if (slot_->isLoaded()) {
                slot_->with([](Gemma& gemma) {
                    gemma.forget();
                    return 0;
                });
            }
        } catch (...) {
        }
        return {Fed::Kind::failed, {}, kind};
    }
    std::lock_guard guard(lock_);
    if (!stats) {
        done_ = true;
        return Fed::of(Fed::Kind::windowFull);
    }
    ++roundsRead_;
    const auto took = static_cast<std::int64_t>(std::llround(stats->seconds * 1000));
    nextDueMilliseconds_ = nextDue(nowMilliseconds, took);
    return {Fed::Kind::read, *stats, GemmaFailureKind::engine};
}

namespace GemmaWarmHead {

std::string live(const MeetingMetadata& meeting, const std::vector<TranscriptSegment>& segments,
                 std::int64_t nowMilliseconds, NoteStyle style, const std::optional<MeetingTemplate>& meetingTemplate,
                 const std::optional<std::string>& namesLine) {
    std::vector<TranscriptSegment> settled;
    for (const auto& segment : segments) {
        if (segment.endMilliseconds <= nowMilliseconds - GemmaCatalog::warmSettleMilliseconds) settled.push_back(segment);
    }
    const GemmaLayout::Prepared prepared(TranscriptNonSpeech::speechOnly(settled), meeting.captureMode);
    return GemmaLayout::closedHead(prepared.stable, meeting, style, meetingTemplate, namesLine);
}

} // namespace GemmaWarmHead

GemmaWarmFeed::GemmaWarmFeed(std::shared_ptr<GemmaWarmSession> session, std::shared_ptr<GemmaModelSlot> slot,
                             Settings settings)
    : session_(std::move(session)),
      slot_(std::move(slot)),
      settings_(std::move(settings)),
      clock_(settings_.clock != nullptr ? *settings_.clock : static_cast<Clock&>(SystemClock::shared())),
      canceller_(session_->canceller()) {
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

GemmaWarmFeed::~GemmaWarmFeed() {
    end(End::discard);
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

void GemmaWarmFeed::lines(std::vector<TranscriptSegment> segments) {
    std::lock_guard guard(mutex_);
    segments_ = std::move(segments);
}

void GemmaWarmFeed::progress(std::int64_t consumedMilliseconds, std::int64_t behindMilliseconds) {
    std::lock_guard guard(mutex_);
    consumedMilliseconds_ = consumedMilliseconds;
    behindMilliseconds_ = behindMilliseconds;
}

void GemmaWarmFeed::end(End how) {
    {
        std::lock_guard guard(mutex_);
        if (!ending_) ending_ = how;
    }
    canceller_->cancel();
    condition_.notify_all();
}

bool GemmaWarmFeed::isOver() const {
    std::lock_guard guard(mutex_);
    return over_;
}

void GemmaWarmFeed::run(std::stop_token stop) {
    pthread_setname_np(pthread_self(), "lumivane-warm");
    settings_.threadInit();
    bool roundsAllowed = true;
    const auto style = lumivane::style(settings_.length);
    std::optional<End> ending;
    while (true) {
        std::vector<TranscriptSegment> segments;
        std::int64_t consumed = 0, behind = 0;
        {
            std::unique_lock guard(mutex_);
            if (!ending_) {
                condition_.wait_for(guard, stop, std::chrono::duration<double>(settings_.lookEvery),
                                    [&] { return ending_.has_value(); });
            }
            ending = ending_;
            if (!ending && stop.stop_requested()) ending = End::discard;
            segments = segments_;
            consumed = consumedMilliseconds_;
            behind = behindMilliseconds_;
        }
        if (ending) break;
        if (!roundsAllowed || consumed < GemmaCatalog::warmFeedEveryMilliseconds) continue;
        const auto fed = session_->tick(consumed, behind, settings_.batterySaver(), [&] {
            return GemmaWarmHead::live(settings_.meeting, segments, consumed, style, std::nullopt, std::nullopt);
        });
        settings_.observe(fed);
        using Kind = GemmaWarmSession::Fed::Kind;
        if (fed.kind == Kind::failed || fed.kind == Kind::windowFull || fed.kind == Kind::stopped) roundsAllowed = false;
    }
    if (*ending == End::discard) {
        session_->discard();
        std::lock_guard guard(mutex_);
        over_ = true;
        return;
    }
    session_->finish(true);
    {
        std::lock_guard guard(mutex_);
        over_ = true;
    }
    watchLease(stop);
}

void GemmaWarmFeed::watchLease(std::stop_token stop) {
    const double step = std::min(std::max(settings_.lease, 0.01), settings_.leaseLookEvery);
    while (!stop.stop_requested()) {
        if (!slot_->isLoaded()) return;
        if (slot_->unloadIfUnused(settings_.lease) && !slot_->isLoaded()) return;
        clock_.sleepFor(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(step)), stop);
    }
}

} // namespace lumivane
