#include "core/KeepOnDevice/OutboundGate.h"

#include "core/Links/KeptLinkLabels.h"

#include <algorithm>
#include <unordered_set>

namespace lumivane {

namespace {

struct ExitRow {
    OutboundExit exit;
    std::string_view raw;
    KeptRule rule;
};

constexpr ExitRow exitRows[] = {
    {OutboundExit::shareLink, "shareLink", KeptRule::askFirst},
    {OutboundExit::copyPrompt, "copyPrompt", KeptRule::askFirst},
    {OutboundExit::shareSheet, "shareSheet", KeptRule::askFirst},
    {OutboundExit::mcp, "mcp", KeptRule::onlyWhenAllowed},
    {OutboundExit::webhook, "webhook", KeptRule::never},
    {OutboundExit::linkedFolder, "linkedFolder", KeptRule::onlyWhenAllowed},
    {OutboundExit::copyLink, "copyLink", KeptRule::askFirst},
    {OutboundExit::backup, "backup", KeptRule::onlyWhenAllowed},
    {OutboundExit::feedback, "feedback", KeptRule::never},
    {OutboundExit::emailDraft, "emailDraft", KeptRule::askFirst},
    {OutboundExit::crashReport, "crashReport", KeptRule::never},
};

std::vector<Uuid> unique(const std::vector<Uuid>& ids) {
    std::vector<Uuid> out;
    std::unordered_set<Uuid> seen;
    for (const auto& id : ids)
        if (seen.insert(id).second) out.push_back(id);
    return out;
}

struct Registry {
    std::mutex lock;
    std::map<Uuid, OutboundRevocations::Handler> handlers;
};

Registry& registry() {
    static Registry shared;
    return shared;
}

} // namespace

const std::array<OutboundExit, 11>& outbound_exit::allCases() {
    static const std::array<OutboundExit, 11> cases = [] {
        std::array<OutboundExit, 11> all{};
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = exitRows[i].exit;
        return all;
    }();
    return cases;
}

std::string_view outbound_exit::rawValue(OutboundExit exit) {
    return exitRows[static_cast<std::size_t>(exit)].raw;
}

std::optional<OutboundExit> outbound_exit::fromRaw(std::string_view raw) {
    for (const auto& row : exitRows)
        if (row.raw == raw) return row.exit;
    return std::nullopt;
}

KeptRule outbound_exit::keptRule(OutboundExit exit) {
    return exitRows[static_cast<std::size_t>(exit)].rule;
}

std::string OutboundClearance::scrub(std::string_view text) const {
    if (!library) return std::string(text);
    return KeptLinkLabels::redact(text, *library);
}

OutboundClearance OutboundGate::clear(OutboundExit exit, const std::vector<Uuid>& meetingIDs,
                                      std::shared_ptr<const KeptMeetingLookup> library, bool personConfirmed,
                                      bool allowsKept) {
    const auto ids = unique(meetingIDs);
    if (exit != OutboundExit::backup) {
        std::vector<Uuid> protectedIDs;
        for (const auto& id : ids)
            if (library->isProtectedOrUnreadable(id)) protectedIDs.push_back(id);
        if (!protectedIDs.empty()) throw MeetingIsKeptOnDevice(protectedIDs, false);
    }
    std::vector<Uuid> kept;
    for (const auto& id : ids)
        if (library->isKeptOrUnreadable(id)) kept.push_back(id);
    OutboundClearance clearance{exit, std::set<Uuid>(ids.begin(), ids.end()), false, library};
    if (kept.empty()) return clearance;
    switch (outbound_exit::keptRule(exit)) {
    case KeptRule::askFirst:
        if (!personConfirmed) throw MeetingIsKeptOnDevice(kept, true);
        break;
    case KeptRule::onlyWhenAllowed:
        if (!allowsKept) throw MeetingIsKeptOnDevice(kept, false);
        break;
    case KeptRule::never: throw MeetingIsKeptOnDevice(kept, false);
    }
    clearance.includesKeptMeetings = true;
    return clearance;
}

OutboundGate::Excluding OutboundGate::clearExcludingKept(OutboundExit exit, const std::vector<Uuid>& meetingIDs,
                                                         std::shared_ptr<const KeptMeetingLookup> library,
                                                         bool allowsKept) {
    auto ids = unique(meetingIDs);
    Excluding result;
    if (exit != OutboundExit::backup) {
        std::vector<Uuid> rest;
        for (const auto& id : ids) {
            if (library->isProtectedOrUnreadable(id)) result.keptOut.push_back(id);
            else rest.push_back(id);
        }
        ids = std::move(rest);
    }
    const bool allowance = outbound_exit::keptRule(exit) == KeptRule::onlyWhenAllowed && allowsKept;
    if (allowance) {
        result.left = ids;
        result.clearance = OutboundClearance{exit, std::set<Uuid>(ids.begin(), ids.end()), true, library};
        return result;
    }
    for (const auto& id : ids) {
        if (library->isKeptOrUnreadable(id)) result.keptOut.push_back(id);
        else result.left.push_back(id);
    }
    result.clearance =
        OutboundClearance{exit, std::set<Uuid>(result.left.begin(), result.left.end()), false, library};
    return result;
}

std::optional<std::string> KeptOutLine::text(long long count, KeepDevice device) {
    return KeepOnDeviceWords::keptOut(count, device);
}

Uuid OutboundRevocations::observe(Handler handler) {
    auto& shared = registry();
    const Uuid token = Uuid::random();
    std::lock_guard guard(shared.lock);
    shared.handlers[token] = std::move(handler);
    return token;
}

void OutboundRevocations::stopObserving(const Uuid& token) {
    Handler removed;
    {
        auto& shared = registry();
        std::lock_guard guard(shared.lock);
        const auto found = shared.handlers.find(token);
        if (found == shared.handlers.end()) return;
        removed = std::move(found->second);
        shared.handlers.erase(found);
    }
}

void OutboundRevocations::meetingBecameKept(const Uuid& meetingID) {
    std::vector<Handler> copied;
    {
        auto& shared = registry();
        std::lock_guard guard(shared.lock);
        for (const auto& [token, handler] : shared.handlers) copied.push_back(handler);
    }
    for (const auto& handler : copied) handler(meetingID);
}

} // namespace lumivane
