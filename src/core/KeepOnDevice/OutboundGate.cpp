#include "core/KeepOnDevice/OutboundGate.h"

#include "core/Localization/Localization.h"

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

bool startsWithSchemeIgnoringCase(std::string_view text, std::string_view scheme) {
    if (text.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != scheme[i]) return false;
    }
    return true;
}

// The first UUID written anywhere in a link's destination.
std::optional<Uuid> firstUuid(std::string_view text) {
    for (std::size_t i = 0; i + 36 <= text.size(); ++i)
        if (const auto id = Uuid::parse(text.substr(i, 36))) return id;
    return std::nullopt;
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

std::string redactKeptLinkLabels(std::string_view markdown, const KeptMeetingLookup& library) {
    if (markdown.find("](") == std::string_view::npos) return std::string(markdown);
    std::string out;
    std::size_t copied = 0;
    for (std::size_t open = markdown.find('['); open != std::string_view::npos;
         open = markdown.find('[', open + 1)) {
        if (open < copied) continue;
        const auto close = markdown.find(']', open + 1);
        if (close == std::string_view::npos || close + 1 >= markdown.size() || markdown[close + 1] != '(') continue;
        const auto end = markdown.find(')', close + 2);
        if (end == std::string_view::npos) continue;
        const auto destination = markdown.substr(close + 2, end - close - 2);
        if (!startsWithSchemeIgnoringCase(destination, "lumivane:")) continue;
        const auto meeting = firstUuid(destination);
        // A link of ours that names no meeting we can read is hidden as well: fail closed.
        const bool hide = !meeting || library.isKeptOrUnreadable(*meeting);
        if (!hide) continue;
        out.append(markdown.substr(copied, open - copied));
        out += "[" + L("A meeting") + "](";
        out.append(destination);
        out += ")";
        copied = end + 1;
        open = end;
    }
    out.append(markdown.substr(copied));
    return out;
}

std::string OutboundClearance::scrub(std::string_view text) const {
    if (!library) return std::string(text);
    return redactKeptLinkLabels(text, *library);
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
