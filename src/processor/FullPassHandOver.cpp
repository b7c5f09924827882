#include "processor/FullPassHandOver.h"

namespace lumivane {

Uuid FullPassHandOver::arm(const Uuid& meetingID) {
    std::lock_guard guard(lock_);
    const Uuid token = Uuid::random();
    entries_[meetingID] = Entry{token, State::armed};
    return token;
}

bool FullPassHandOver::consume(const Uuid& meetingID) {
    std::lock_guard guard(lock_);
    const auto entry = entries_.find(meetingID);
    if (entry == entries_.end() || entry->second.state != State::armed) return false;
    entry->second.state = State::consumed;
    return true;
}

bool FullPassHandOver::disarm(const Uuid& meetingID, const Uuid& token) {
    std::lock_guard guard(lock_);
    const auto entry = entries_.find(meetingID);
    if (entry == entries_.end() || entry->second.token != token) return false;
    const bool consumed = entry->second.state == State::consumed;
    entries_.erase(entry);
    return consumed;
}

void FullPassHandOver::cloudNoteSaved(const Uuid& meetingID, const Uuid& token) {
    std::lock_guard guard(lock_);
    const auto entry = entries_.find(meetingID);
    if (entry != entries_.end() && entry->second.token == token && entry->second.state == State::consumed)
        entries_.erase(entry);
}

std::optional<FullPassHandOver::State> FullPassHandOver::state(const Uuid& meetingID) {
    std::lock_guard guard(lock_);
    const auto entry = entries_.find(meetingID);
    if (entry == entries_.end()) return std::nullopt;
    return entry->second.state;
}

void FullPassHandOver::remove(const Uuid& meetingID) {
    std::lock_guard guard(lock_);
    entries_.erase(meetingID);
}

} // namespace lumivane
