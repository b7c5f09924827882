#include "processor/FullPassHandOver.h"

namespace lumivane {

void FullPassHandOver::arm(const Uuid& meetingID) {
    std::lock_guard guard(lock_);
    entries_[meetingID] = State::armed;
}

bool FullPassHandOver::consume(const Uuid& meetingID) {
    std::lock_guard guard(lock_);
    const auto entry = entries_.find(meetingID);
    if (entry == entries_.end() || entry->second != State::armed) return false;
    entry->second = State::consumed;
    return true;
}

void FullPassHandOver::remove(const Uuid& meetingID) {
    std::lock_guard guard(lock_);
    entries_.erase(meetingID);
}

} // namespace lumivane
