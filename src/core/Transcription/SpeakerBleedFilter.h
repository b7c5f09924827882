#pragma once

#include "core/Models/TranscriptDocument.h"

#include <vector>

namespace lumivane {

// Drops microphone lines that only repeat what the call's audio said: the microphone hears the other
// participants through the speakers. A short line is bleed when it occurs word for word in one nearby
// system line; a longer one when most of its meaningful words occur, in order, in the nearby system speech.
struct SpeakerBleedFilter {
    SpeakerBleedFilter() = delete;

    // The microphone lines that are not bleed, unchanged and in their order. System lines may be in any
    // order.
    static std::vector<TranscriptSegment> removeBleed(const std::vector<TranscriptSegment>& microphone,
                                                      const std::vector<TranscriptSegment>& system);
};

} // namespace lumivane
