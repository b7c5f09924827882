#pragma once

#include "core/base/Instant.h"
#include "core/base/RawValue.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumivane {

enum class NoteDeviceKind { mac, iphone, windows, android };
std::string_view rawValue(NoteDeviceKind kind);
template <>
std::optional<NoteDeviceKind> fromRaw<NoteDeviceKind>(std::string_view raw);

// A device's relation to one scheduled slot of a channel.
struct NoteChannelState {
    enum class State { holds, wants, offers };
    std::string period;
    int64_t fireAt = 0;
    State state = State::holds;
    std::optional<std::string> to; // offers: the device the slot is offered to
    bool operator==(const NoteChannelState&) const = default;
};
std::string_view rawValue(NoteChannelState::State state);
template <>
std::optional<NoteChannelState::State> fromRaw<NoteChannelState::State>(std::string_view raw);

// One device as read from the devices file; times are milliseconds since 1970.
struct NoteDeviceEntry {
    std::string id;
    std::string kind;
    int64_t usedAt = 0;
    int64_t writtenAt = 0;
    std::vector<std::string> sends;
    std::map<std::string, NoteChannelState> notes;
    bool operator==(const NoteDeviceEntry&) const = default;
};

// One scheduled occurrence of a channel's notification.
struct NoteSlot {
    std::string period;
    int64_t fireAt = 0;
    NoteSlot(std::string period, int64_t fireAt) : period(std::move(period)), fireAt(fireAt) {}
    NoteSlot(std::string period, Instant fireDate);
    bool operator==(const NoteSlot&) const = default;
};

// What a notification planner is told: post here for this device alone, or for the whole library.
struct NoteSend {
    enum class Case { thisDevice, everyDevice };
    Case kind = Case::everyDevice;
    NoteDeviceKind device = NoteDeviceKind::mac; // thisDevice
    bool operator==(const NoteSend&) const = default;
};

// Which of the user's synced devices posts a channel's next scheduled notification: the most
// recently used sender, with slots handed over through holds, wants and offers.
namespace NoteOwnerRule {

inline constexpr int64_t quietMillis = 3'024'000'000;
inline constexpr int64_t refreshMillis = 600'000;
inline constexpr int64_t skewMillis = 86'400'000;

enum class Answer { library, thisDevice };
std::string_view rawValue(Answer answer);

struct Decision {
    std::optional<Answer> send;
    std::optional<NoteChannelState> state; // none: remove this device's state for the channel
    bool operator==(const Decision&) const = default;
};

int64_t millis(Instant date);
bool syncCounts(bool enabled, bool hasNode, std::optional<int64_t> lastSuccess, int64_t now);
std::optional<std::string> best(const std::vector<std::pair<std::string, int64_t>>& candidates);
// The new (usedAt, writtenAt) of device `me`, or none when nothing needs writing.
std::optional<std::pair<int64_t, int64_t>> use(std::string_view me, std::string_view kind, int64_t now,
                                               const std::vector<NoteDeviceEntry>& devices);
Decision decide(std::string_view me, bool syncOn, int64_t now, std::string_view channel,
                const std::optional<NoteSlot>& slot, const std::vector<NoteDeviceEntry>& devices);

} // namespace NoteOwnerRule
} // namespace lumivane
