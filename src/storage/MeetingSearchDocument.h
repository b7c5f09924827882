#pragma once

#include "core/base/RawValue.h"

#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// Which text of a meeting a search hit comes from.
enum class MeetingSearchDocument { transcript, rawNote, enhancedNote };

inline std::string_view rawValue(MeetingSearchDocument document) {
    switch (document) {
    case MeetingSearchDocument::transcript:
        return "transcript";
    case MeetingSearchDocument::rawNote:
        return "rawNote";
    case MeetingSearchDocument::enhancedNote:
        return "enhancedNote";
    }
    return "transcript";
}

template <>
inline std::optional<MeetingSearchDocument> fromRaw<MeetingSearchDocument>(std::string_view raw) {
    if (raw == "transcript") return MeetingSearchDocument::transcript;
    if (raw == "rawNote") return MeetingSearchDocument::rawNote;
    if (raw == "enhancedNote") return MeetingSearchDocument::enhancedNote;
    return std::nullopt;
}

} // namespace lumivane
