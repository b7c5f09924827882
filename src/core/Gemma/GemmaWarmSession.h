#pragma once

#include "core/Gemma/GemmaModelSlot.h"
#include "core/Gemma/GemmaNoteLength.h"
#include "core/Models/MeetingMetadata.h"
#include "core/Models/TranscriptDocument.h"
#include "core/Templates/MeetingTemplate.h"
#include "core/concurrency/Clock.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace lumivane {

// One recorded meeting's claim on the model slot: about once a minute it primes the settled part of
// the live transcript, as the head of the note prompt, so the note at Stop finds it evaluated.
class GemmaWarmSession {
public:
    struct Fed {
        enum class Kind { read, failed, notYet, skippedBehind, skippedBatterySaver, skippedLowMemory, windowFull, stopped };
        Kind kind = Kind::notYet;
        GemmaReadStats stats;                                // read
        GemmaFailureKind failure = GemmaFailureKind::engine;  // failed
        bool operator==(const Fed&) const = default;

        static Fed of(Kind kind) { return {kind, {}, GemmaFailureKind::engine}; }
    };
    enum class Refusal { notOffered, notReady, lowMemory };

    static std::int64_t warmThreads(std::int64_t cores);
    static std::int64_t nextDue(std::int64_t nowMilliseconds, std::int64_t tookMilliseconds);
    static std::variant<std::shared_ptr<GemmaWarmSession>, Refusal> tryStart(std::shared_ptr<GemmaModelSlot> slot,
                                                                             GemmaNoteLength length,
                                                                             const GemmaModelPin& model,
                                                                             const GemmaDevice& device,
                                                                             std::int64_t threads);

    GemmaWarmSession(std::shared_ptr<GemmaModelSlot> slot, GemmaNoteLength length, std::int64_t threads);
    ~GemmaWarmSession();
    GemmaWarmSession(const GemmaWarmSession&) = delete;
    GemmaWarmSession& operator=(const GemmaWarmSession&) = delete;

    // One round at meeting time `nowMilliseconds`; `head` is asked only when a read is attempted.
    Fed tick(std::int64_t nowMilliseconds, std::int64_t behindMilliseconds, bool batterySaver,
             const std::function<std::string()>& head);
    std::int64_t rounds() const;
    std::int64_t promptBudget() const;
    GemmaNoteLength length() const { return length_; }
    const std::shared_ptr<GemmaCancel>& canceller() const { return cancel_; }
    // Cancels reads, gives back the hold and lets the slot unload when idle.
    void discard();
    // Gives back the hold; without a following note also lets the slot unload when idle.
    void finish(bool noteFollows);

private:
    bool releaseOnce();

    std::shared_ptr<GemmaModelSlot> slot_;
    GemmaNoteLength length_;
    std::int64_t threads_;
    std::shared_ptr<GemmaCancel> cancel_ = std::make_shared<GemmaCancel>();
    mutable std::mutex lock_;
    std::optional<std::int64_t> nextDueMilliseconds_;
    bool done_ = false;
    bool released_ = false;
    std::int64_t roundsRead_ = 0;
};

// The prompt head of a live transcript: the settled lines' speech, every turn but the last.
namespace GemmaWarmHead {
std::string live(const MeetingMetadata& meeting, const std::vector<TranscriptSegment>& segments,
                 std::int64_t nowMilliseconds, NoteStyle style, const std::optional<MeetingTemplate>& meetingTemplate,
                 const std::optional<std::string>& namesLine);
} // namespace GemmaWarmHead

// The thread "lumivane-warm" of one recorded meeting: it takes transcript lines and progress from the
// recording side and runs the session's rounds until it is ended.
class GemmaWarmFeed {
public:
    enum class End { noteFollows, discard };
    struct Settings {
        MeetingMetadata meeting;
        GemmaNoteLength length = GemmaNoteLength::shorter;
        std::function<bool()> batterySaver = [] { return false; };
        std::function<void()> threadInit = [] {};
        std::function<void(const GemmaWarmSession::Fed&)> observe = [](const GemmaWarmSession::Fed&) {};
        double lookEvery = 2.0;
        double lease = 600.0;
        double leaseLookEvery = 5.0;
        Clock* clock = nullptr;  // for the lease watch's sleeps; the system clock when empty
    };

    GemmaWarmFeed(std::shared_ptr<GemmaWarmSession> session, std::shared_ptr<GemmaModelSlot> slot, Settings settings);
    // A feed dropped without an end is discarded.
    ~GemmaWarmFeed();
    GemmaWarmFeed(const GemmaWarmFeed&) = delete;
    GemmaWarmFeed& operator=(const GemmaWarmFeed&) = delete;

    void lines(std::vector<TranscriptSegment> segments);
    void progress(std::int64_t consumedMilliseconds, std::int64_t behindMilliseconds);
    // The first end wins; every end cancels a read in progress.
    void end(End how);
    bool isOver() const;

private:
    void run(std::stop_token stop);
    void watchLease(std::stop_token stop);

    std::shared_ptr<GemmaWarmSession> session_;
    std::shared_ptr<GemmaModelSlot> slot_;
    Settings settings_;
    Clock& clock_;
    mutable std::mutex mutex_;
    std::condition_variable_any condition_;
    std::vector<TranscriptSegment> segments_;
    std::int64_t consumedMilliseconds_ = 0;
    std::int64_t behindMilliseconds_ = 0;
    std::optional<End> ending_;
    bool over_ = false;
    std::shared_ptr<GemmaCancel> canceller_;
    std::jthread thread_;
};

} // namespace lumivane
