#include "core/NoteOwner/NoteOwnerRule.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumivane {

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Stored times come from a synced file another device wrote: saturate rather than overflow.
int64_t plus(int64_t a, int64_t b)
{
    int64_t out = 0;
    return __builtin_add_overflow(a, b, &out) ? (b > 0 ? kMax : kMin) : out;
}
int64_t minus(int64_t a, int64_t b)
{
    int64_t out = 0;
    return __builtin_sub_overflow(a, b, &out) ? (b < 0 ? kMax : kMin) : out;
}

} // namespace

std::string_view rawValue(NoteDeviceKind kind)
{
    switch (kind) {
    case NoteDeviceKind::mac:
        return "mac";
    case NoteDeviceKind::iphone:
        return "iphone";
    case NoteDeviceKind::windows:
        return "windows";
    case NoteDeviceKind::android:
        break;
    }
    return "android";
}

template <>
std::optional<NoteDeviceKind> fromRaw<NoteDeviceKind>(std::string_view raw)
{
    for (auto kind : {NoteDeviceKind::mac, NoteDeviceKind::iphone, NoteDeviceKind::windows, NoteDeviceKind::android}) {
        if (rawValue(kind) == raw) {
            return kind;
        }
    }
    return std::nullopt;
}

std::string_view rawValue(NoteChannelState::State state)
{
    switch (state) {
    case NoteChannelState::State::holds:
        return "holds";
    case NoteChannelState::State::wants:
        return "wants";
    case NoteChannelState::State::offers:
        break;
    }
    return "offers";
}

template <>
std::optional<NoteChannelState::State> fromRaw<NoteChannelState::State>(std::string_view raw)
{
    using S = NoteChannelState::State;
    for (auto state : {S::holds, S::wants, S::offers}) {
        if (rawValue(state) == raw) {
            return state;
        }
    }
    return std::nullopt;
}

NoteSlot::NoteSlot(std::string period, Instant fireDate) : period(std::move(period)), fireAt(NoteOwnerRule::millis(fireDate)) {}

namespace NoteOwnerRule {

namespace {

using State = NoteChannelState::State;

NoteChannelState holds(const std::string& period, int64_t fireAt) { return {period, fireAt, State::holds, std::nullopt}; }

const NoteChannelState* stateFor(const NoteDeviceEntry& entry, std::string_view channel)
{
    const auto it = entry.notes.find(std::string(channel));
    return it == entry.notes.end() ? nullptr : &it->second;
}

bool isClaimOn(const NoteChannelState* state, const std::string& period)
{
    return state != nullptr && (state->state == State::holds || state->state == State::offers) && state->period == period;
}

} // namespace

std::string_view rawValue(Answer answer) { return answer == Answer::library ? "library" : "thisDevice"; }

int64_t millis(Instant date)
{
    const double value = std::floor(date.secondsSince1970() * 1000);
    if (!(value < 9.2233720368547758e18)) {
        return std::isnan(value) ? 0 : kMax;
    }
    if (value < -9.2233720368547758e18) {
        return kMin;
    }
    return static_cast<int64_t>(value);
}

bool syncCounts(bool enabled, bool hasNode, std::optional<int64_t> lastSuccess, int64_t now)
{
    return enabled && hasNode && lastSuccess && minus(now, *lastSuccess) <= quietMillis;
}

std::optional<std::string> best(const std::vector<std::pair<std::string, int64_t>>& candidates)
{
    const std::pair<std::string, int64_t>* chosen = nullptr;
    for (const auto& candidate : candidates) {
        if (chosen == nullptr || candidate.second > chosen->second ||
            (candidate.second == chosen->second && candidate.first < chosen->first)) {
            chosen = &candidate;
        }
    }
    return chosen ? std::optional(chosen->first) : std::nullopt;
}

std::optional<std::pair<int64_t, int64_t>> use(std::string_view me, std::string_view kind, int64_t now,
                                               const std::vector<NoteDeviceEntry>& devices)
{
    const NoteDeviceEntry* mine = nullptr;
    std::optional<int64_t> latest;
    const int64_t horizon = plus(now, skewMillis);
    for (const auto& entry : devices) {
        if (entry.id == me) {
            mine = mine ? mine : &entry;
        } else if (entry.usedAt <= horizon) {
            latest = std::max(latest.value_or(kMin), entry.usedAt);
        }
    }
    if (mine && (!latest || *latest < mine->usedAt) && minus(now, mine->usedAt) < refreshMillis && mine->kind == kind) {
        return std::nullopt;
    }
    const int64_t usedAt = latest ? std::max(now, plus(*latest, 1)) : now;
    const int64_t writtenAt = mine ? std::max(now, plus(mine->writtenAt, 1)) : now;
    return std::pair{usedAt, writtenAt};
}

Decision decide(std::string_view me, bool syncOn, int64_t now, std::string_view channel,
                const std::optional<NoteSlot>& slot, const std::vector<NoteDeviceEntry>& devices)
{
    if (!syncOn) {
        return {slot ? std::optional(Answer::thisDevice) : std::nullopt, std::nullopt};
    }
    const NoteDeviceEntry* mine = nullptr;
    for (const auto& entry : devices) {
        if (entry.id == me) {
            mine = &entry;
            break;
        }
    }
    const NoteChannelState* myState = mine ? stateFor(*mine, channel) : nullptr;
    std::optional<NoteChannelState> delivered;
    if (myState && (myState->state == State::holds || myState->state == State::offers) && myState->fireAt <= now) {
        delivered = holds(myState->period, myState->fireAt);
    }
    if (!slot) {
        return {std::nullopt, delivered};
    }
    const auto& period = slot->period;
    const int64_t fireAt = slot->fireAt;

    std::vector<const NoteDeviceEntry*> live;
    for (const auto& entry : devices) {
        if (entry.id != me && minus(now, entry.usedAt) <= quietMillis) {
            live.push_back(&entry);
        }
    }
    for (const auto* entry : live) {
        const auto* state = stateFor(*entry, channel);
        if (isClaimOn(state, period) && state->fireAt <= now) {
            return {std::nullopt, delivered};
        }
    }

    const std::string meId(me);
    const int64_t myUse = mine ? mine->usedAt : 0;
    std::vector<std::pair<std::string, int64_t>> candidates{{meId, myUse}};
    std::vector<const NoteDeviceEntry*> claims;
    for (const auto* entry : live) {
        if (std::find(entry->sends.begin(), entry->sends.end(), channel) != entry->sends.end()) {
            candidates.emplace_back(entry->id, entry->usedAt);
        }
        const auto* state = stateFor(*entry, channel);
        if (isClaimOn(state, period) && state->fireAt > now) {
            claims.push_back(entry);
        }
    }
    const auto owner = best(candidates);
    const bool ownerIsMe = owner == meId;

    if (isClaimOn(myState, period)) {
        if (!claims.empty()) {
            std::vector<std::pair<std::string, int64_t>> claimants{{meId, myUse}};
            for (const auto* entry : claims) {
                claimants.emplace_back(entry->id, entry->usedAt);
            }
            if (best(claimants) != meId) {
                return {std::nullopt, std::nullopt};
            }
        }
        if (ownerIsMe) {
            return {Answer::library, holds(period, fireAt)};
        }
        for (const auto& entry : devices) {
            if (owner && entry.id == *owner) {
                const auto* state = stateFor(entry, channel);
                if (state && state->state == State::wants && state->period == period) {
                    return {Answer::library, NoteChannelState{period, fireAt, State::offers, *owner}};
                }
                break;
            }
        }
        return {Answer::library, holds(period, fireAt)};
    }

    if (claims.empty()) {
        return ownerIsMe ? Decision{Answer::library, holds(period, fireAt)} : Decision{std::nullopt, delivered};
    }
    if (!ownerIsMe) {
        return {std::nullopt, delivered};
    }
    for (const auto* entry : claims) {
        const auto* state = stateFor(*entry, channel);
        if (state->state == State::offers && state->to == meId) {
            return {Answer::library, holds(period, fireAt)};
        }
    }
    return {std::nullopt, NoteChannelState{period, fireAt, State::wants, std::nullopt}};
}

} // namespace NoteOwnerRule
} // namespace lumivane
