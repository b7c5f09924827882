#pragma once

#include "core/Speakers/SpeakerTimeline.h"

#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// Reads participants out of the short texts meeting apps show: a tile caption "Rhea Tanaka (Host)", an
// indicator "Omar Quist is speaking", the first text of a caption row.
struct SpeakerLabelParser {
    SpeakerLabelParser() = delete;

    // The participant a speaking indicator names; none when the text does not say someone speaks now.
    static std::optional<ObservedSpeaker> speakingName(std::string_view label);
    // The participant a name label names, role and status decorations removed; none when what is left
    // is not a plausible name.
    static std::optional<ObservedSpeaker> participantName(std::string_view text);
    static bool isPlausibleName(std::string_view text);
    static bool looksLikeScreenShare(std::string_view text);
};

} // namespace lumivane
