#include "core/AIProviders/CloudAIGate.h"

#include "core/KeepOnDevice/OutboundGate.h"
#include "core/Links/KeptLinkLabels.h"

#include <algorithm>

namespace lumivane {

namespace {

// Every meeting link counts as kept: the scrub of a clearance that consulted no library.
class EveryMeetingKept final : public KeptMeetingLookup {
public:
    bool isKeptOnDevice(const Uuid&) const override { return true; }
};

std::vector<Uuid> sortedByText(const std::set<Uuid>& ids) {
    std::vector<Uuid> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const Uuid& a, const Uuid& b) { return a.uuidString() < b.uuidString(); });
    return sorted;
}

bool failsKeptTest(const Uuid& id, const KeptMeetingLookup& library) {
    return library.isKeptOrUnreadable(id) || library.isProtectedOrUnreadable(id);
}

} // namespace

// The weak registry of live clearances. Never keeps a clearance alive; its lock is never held
// together with a clearance's.
class LiveClearances {
public:
    static LiveClearances& shared() {
        static auto* registry = new LiveClearances();  // outlives static destruction, for late threads
        return *registry;
    }

    void add(const std::shared_ptr<CloudAIClearance>& clearance) {
        std::lock_guard guard(lock_);
        std::erase_if(entries_, [](const auto& entry) { return entry.second.expired(); });
        entries_[clearance.get()] = clearance;
    }

    void remove(const CloudAIClearance* clearance) {
        std::lock_guard guard(lock_);
        entries_.erase(clearance);
    }

    void revoke(const Uuid& meetingID) {
        std::vector<std::shared_ptr<CloudAIClearance>> alive;
        {
            std::lock_guard guard(lock_);
            for (const auto& [key, weak] : entries_)
                if (auto strong = weak.lock()) alive.push_back(std::move(strong));
        }
        for (const auto& clearance : alive) clearance->revokeIfConcerning(meetingID);
    }

    std::size_t count() const {
        std::lock_guard guard(lock_);
        return static_cast<std::size_t>(
            std::count_if(entries_.begin(), entries_.end(), [](const auto& entry) { return !entry.second.expired(); }));
    }

private:
    mutable std::mutex lock_;
    std::map<const CloudAIClearance*, std::weak_ptr<CloudAIClearance>> entries_;
};

CloudAIClearance::CloudAIClearance(std::set<Uuid> covered, std::shared_ptr<const KeptMeetingLookup> library,
                                   bool carriesNoContent)
    : covered_(std::move(covered)), library_(std::move(library)), carriesNoContent_(carriesNoContent) {}

std::shared_ptr<CloudAIClearance> CloudAIClearance::noContent() {
    return std::make_shared<CloudAIClearance>(std::set<Uuid>{}, nullptr, true);
}

std::set<Uuid> CloudAIClearance::meetingIDs() const {
    std::lock_guard guard(lock_);
    return covered_;
}

bool CloudAIClearance::isRevoked() const {
    std::lock_guard guard(lock_);
    return revoked_;
}

bool CloudAIClearance::covers(const Uuid& meetingID) const {
    std::lock_guard guard(lock_);
    return covered_.count(meetingID) > 0;
}

MeetingIsKeptOnDevice CloudAIClearance::revokedError() const {
    return MeetingIsKeptOnDevice(sortedByText(covered_), false);
}

void CloudAIClearance::checkStillCleared() const {
    std::lock_guard guard(lock_);
    if (revoked_) throw revokedError();
    if (covered_.empty() && !carriesNoContent_) throw MeetingIsKeptOnDevice({}, false);
}

Uuid CloudAIClearance::begin(CancelAction cancel) {
    const Uuid token = Uuid::random();
    std::lock_guard guard(lock_);
    if (revoked_) throw revokedError();
    cancellers_[token] = std::move(cancel);
    return token;
}

void CloudAIClearance::end(const Uuid& token) {
    std::lock_guard guard(lock_);
    cancellers_.erase(token);
}

std::string CloudAIClearance::scrub(std::string_view text) const {
    if (library_) return KeptLinkLabels::redact(text, *library_);
    static const EveryMeetingKept everyMeeting;
    return KeptLinkLabels::redact(text, everyMeeting);
}

void CloudAIClearance::revoke() {
    std::map<Uuid, CancelAction> taken;
    {
        std::lock_guard guard(lock_);
        if (revoked_) return;
        revoked_ = true;
        taken.swap(cancellers_);
    }
    for (auto& [token, action] : taken)
        if (action) action();
}

bool CloudAIClearance::revokeIfConcerning(const Uuid& meetingID) {
    std::map<Uuid, CancelAction> taken;
    {
        std::lock_guard guard(lock_);
        if (revoked_ || (covered_.count(meetingID) == 0 && watched_.count(meetingID) == 0)) return false;
        revoked_ = true;
        taken.swap(cancellers_);
    }
    for (auto& [token, action] : taken)
        if (action) action();
    return true;
}

void CloudAIClearance::restrictTo(const std::set<Uuid>& left) {
    std::lock_guard guard(lock_);
    std::set<Uuid> kept;
    for (const auto& id : covered_)
        if (left.count(id)) kept.insert(id);
    covered_ = std::move(kept);
}

std::vector<Uuid> CloudAIGate::unique(const std::vector<Uuid>& ids) {
    std::vector<Uuid> result;
    std::set<Uuid> seen;
    for (const auto& id : ids)
        if (seen.insert(id).second) result.push_back(id);
    return result;
}

std::shared_ptr<CloudAIClearance> CloudAIGate::clear(const std::vector<Uuid>& meetingIDs,
                                                     std::shared_ptr<const KeptMeetingLookup> library) {
    const auto ids = unique(meetingIDs);
    if (ids.empty()) throw MeetingIsKeptOnDevice({}, false);
    auto clearance = std::make_shared<CloudAIClearance>(std::set<Uuid>(ids.begin(), ids.end()), library, false);
    // Registered before any lookup: a meeting that turns kept meanwhile revokes it.
    LiveClearances::shared().add(clearance);
    std::vector<Uuid> failing;
    for (const auto& id : ids)
        if (!library || failsKeptTest(id, *library)) failing.push_back(id);
    if (failing.empty()) return clearance;
    clearance->revoke();
    LiveClearances::shared().remove(clearance.get());
    throw MeetingIsKeptOnDevice(std::move(failing), false);
}

CloudAIGate::Excluding CloudAIGate::clearExcludingKept(const std::vector<Uuid>& meetingIDs,
                                                       std::shared_ptr<const KeptMeetingLookup> library) {
    const auto ids = unique(meetingIDs);
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto clearance = std::make_shared<CloudAIClearance>(std::set<Uuid>(ids.begin(), ids.end()), library, false);
        LiveClearances::shared().add(clearance);
        Excluding result;
        for (const auto& id : ids) {
            if (!library || failsKeptTest(id, *library))
                result.keptOut.push_back(id);
            else
                result.left.push_back(id);
        }
        clearance->restrictTo(std::set<Uuid>(result.left.begin(), result.left.end()));
        if (!clearance->isRevoked()) {
            result.clearance = std::move(clearance);
            return result;
        }
        LiveClearances::shared().remove(clearance.get());
    }
    Excluding unusable;
    unusable.clearance = std::make_shared<CloudAIClearance>(std::set<Uuid>{}, nullptr, false);
    unusable.keptOut = ids;
    return unusable;
}

void CloudAIGate::revokeLiveClearances(const Uuid& meetingID) { LiveClearances::shared().revoke(meetingID); }

void CloudAIGate::meetingBecameKept(const Uuid& meetingID) {
    revokeLiveClearances(meetingID);
    OutboundRevocations::meetingBecameKept(meetingID);
}

std::size_t CloudAIGate::liveClearanceCount() { return LiveClearances::shared().count(); }

void CloudAIRequestStopper::fire() {
    std::function<void()> action;
    {
        std::lock_guard guard(lock_);
        stopped_ = true;
        action = stop_;
    }
    if (action) action();
}

void CloudAIRequestStopper::arm(std::function<void()> stop) {
    bool wasStopped;
    {
        std::lock_guard guard(lock_);
        stop_ = stop;
        wasStopped = stopped_;
    }
    if (wasStopped && stop) stop();
}

bool CloudAIRequestStopper::isStopped() const {
    std::lock_guard guard(lock_);
    return stopped_;
}

} // namespace lumivane
