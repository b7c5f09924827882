#include "processor/NoteModelTurns.h"

#include "core/Gemma/GemmaNoteProvider.h"

namespace lumivane {

bool NoteModelTurns::shouldPause(const Uuid& meetingID) const {
    std::lock_guard guard(lock_);
    if (recording_) return true;
    if (!newest_) return false;
    return *newest_ != meetingID;
}

void NoteModelTurns::update(bool recording, const std::optional<Uuid>& newest) {
    std::lock_guard guard(lock_);
    recording_ = recording;
    newest_ = newest;
}

RoughRetryConditions::RoughRetryConditions(std::function<bool()> active, std::function<bool()> available)
    : appIsActive(std::move(active)), writerIsAvailable(available ? std::move(available) : [] { return isOnDeviceNoteWriterAvailable(); }) {}

std::string RoughRetryRecord::key(const Uuid& meetingID) { return "note.roughRetry." + meetingID.uuidString(); }

std::optional<RoughRetryRecord> RoughRetryRecord::load(const UserDefaults& defaults, const Uuid& meetingID) {
    const auto stored = defaults.value(key(meetingID));
    if (!stored || !stored->is_object()) return std::nullopt;
    const auto attempts = stored->find("attempts");
    const auto last = stored->find("last");
    if (attempts == stored->end() || !attempts->is_number_integer() || last == stored->end() || !last->is_number())
        return std::nullopt;
    return RoughRetryRecord{attempts->get<long long>(), Instant::fromSecondsSince1970(last->get<double>())};
}

void RoughRetryRecord::save(UserDefaults& defaults, const Uuid& meetingID) const {
    defaults.setValue(key(meetingID), nlohmann::json{{"attempts", attempts}, {"last", last.secondsSince1970()}});
}

} // namespace lumivane
