#pragma once

#include "core/base/Uuid.h"
#include "storage/MeetingSearchDocument.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lumivane {

// One full-text hit: the meeting, which of its texts matched, where in the meeting (absent for the
// written note), SQLite's snippet with the matched terms in "[" and "]", and the bm25 rank (lower is better).
struct MeetingSearchResult {
    Uuid meetingID;
    MeetingSearchDocument document = MeetingSearchDocument::transcript;
    std::optional<std::int64_t> timestampMilliseconds;
    std::string snippet;
    double score = 0;

    bool operator==(const MeetingSearchResult&) const = default;
};

} // namespace lumivane
