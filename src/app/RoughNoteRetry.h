#pragma once

#include "app/Model/MeetingListItem.h"
#include "core/base/Instant.h"
#include "processor/NoteModelTurns.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// Which meetings whose note fell back to the offline extractive note get another try at a written
// note.
struct RoughNoteRetry {
    static constexpr std::int64_t maximumAttempts = 3;
    static constexpr double minimumSecondsApart = 600;
    static constexpr double maximumAgeSeconds = 604800;

    // In the order to try them: ready meetings with an extractive note, a transcript and no written
    // note, started 0 to 7 days ago, with fewer than three tries the last of which is at least 600 s
    // old; the selected meeting first, then the later start, then the identifier text.
    static std::vector<MeetingListItem> candidates(const std::vector<MeetingListItem>& meetings,
                                                   const std::optional<Uuid>& selected,
                                                   const std::map<Uuid, RoughRetryRecord>& records, Instant now,
                                                   const std::function<bool(const std::filesystem::path&)>& fileExists);
};

} // namespace lumivane
