#pragma once

#include <string>

namespace lumivane {

// A correction of one word that Voice typed, offered as a word fix.
struct VoiceCorrection {
    std::string heard;   // the word as Voice typed it
    std::string writeAs; // the word the person put in its place
    bool operator==(const VoiceCorrection&) const = default;
};

} // namespace lumivane
