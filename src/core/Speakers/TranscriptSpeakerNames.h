#pragma once

#include "core/Models/TranscriptDocument.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The fixed speaker labels of transcript lines and the rule for names the user types.
struct TranscriptSpeakerNames {
    TranscriptSpeakerNames() = delete;

    static constexpr std::string_view me = "Me";
    static constexpr std::string_view them = "Them";
    static constexpr std::string_view room = "Room";
    static constexpr std::string_view voicePrefix = "Speaker ";
    static constexpr std::size_t maximumNameLength = 80;

    // The number of a voice label ("Speaker 12" gives 12); none for any other label.
    static std::optional<std::int64_t> voiceNumber(std::string_view label);
    // "Them" or "Room": a side nobody has named yet.
    static bool isUnnamed(std::string_view label);
    // Typed text as a speaker name: white space collapsed, at most 80 characters; none when it is empty,
    // has no letter or number, or is the user's own label.
    static std::optional<std::string> cleaned(std::string_view typed);
};

// The speaker labels of the lines that the user may rename, each once, in order of first appearance.
std::vector<std::string> renameableSpeakers(const TranscriptDocument& document);

// The document with every line of `oldLabel` given the typed name, and the speaker list kept in step;
// none when there is nothing to rename.
std::optional<TranscriptDocument> renamingSpeaker(const TranscriptDocument& document,
                                                  std::string_view oldLabel, std::string_view typed);

} // namespace lumivane
