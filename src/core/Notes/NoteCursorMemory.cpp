#include "core/Notes/NoteCursorMemory.h"

#include "platform/defaults/UserDefaults.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace lumivane {

namespace {

// The stored dictionary, when every value in it is a list of integers.
std::optional<nlohmann::json> storedCursors(const UserDefaults& defaults)
{
    auto stored = defaults.value(NoteCursorMemory::key);
    if (!stored || !stored->is_object()) {
        return std::nullopt;
    }
    for (const auto& [id, value] : stored->items()) {
        if (!value.is_array()) {
            return std::nullopt;
        }
        for (const auto& element : value) {
            if (!element.is_number_integer()) {
                return std::nullopt;
            }
        }
    }
    return stored;
}

int32_t unitCount(const nlohmann::json& value)
{
    if (value.is_number_unsigned()) {
        return std::numeric_limits<int32_t>::max();
    }
    const auto number = value.get<int64_t>();
    return static_cast<int32_t>(std::clamp<int64_t>(number, 0, std::numeric_limits<int32_t>::max()));
}

} // namespace

NoteCursorMemory::NoteCursorMemory(UserDefaults* defaults) : defaults_(defaults)
{
    if (!defaults_) {
        return;
    }
    const auto stored = storedCursors(*defaults_);
    if (!stored) {
        return;
    }
    for (const auto& [key, value] : stored->items()) {
        const auto id = Uuid::parse(key);
        if (!id || value.size() < 2) {
            continue;
        }
        memory_[*id] = NoteTextRange{unitCount(value[0]), unitCount(value[1])};
    }
}

std::optional<NoteTextRange> NoteCursorMemory::selection(const Uuid& meetingID) const
{
    const auto found = memory_.find(meetingID);
    if (found == memory_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void NoteCursorMemory::remember(NoteTextRange range, const Uuid& meetingID)
{
    const auto found = memory_.find(meetingID);
    if (found != memory_.end() && found->second == range) {
        return;
    }
    memory_[meetingID] = range;
    if (!defaults_) {
        return;
    }
    auto cursors = storedCursors(*defaults_).value_or(nlohmann::json::object());
    const auto ownKey = meetingID.uuidString();
    cursors[ownKey] = nlohmann::json::array({range.location, range.length});
    if (cursors.size() > limit) {
        // The ids that sort first go, never the one just remembered.
        std::vector<std::string> keys;
        for (const auto& [key, value] : cursors.items()) {
            keys.push_back(key);
        }
        std::sort(keys.begin(), keys.end());
        const auto excess = keys.size() - limit;
        for (std::size_t index = 0; index < excess; ++index) {
            if (keys[index] != ownKey) {
                cursors.erase(keys[index]);
            }
        }
    }
    defaults_->setValue(key, cursors);
}

} // namespace lumivane
