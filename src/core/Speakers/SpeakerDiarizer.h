#pragma once

#include "core/Speakers/DiarizedTurn.h"
#include "core/concurrency/RunContext.h"

#include <filesystem>
#include <vector>

namespace lumivane {

// Finds who spoke when in one audio file.
class SpeakerDiarizer {
public:
    virtual ~SpeakerDiarizer() = default;

    // Turns in milliseconds from the start of the file. Throws when it cannot diarize, and
    // CancellationError when the run is stopped.
    virtual std::vector<DiarizedTurn> diarize(const std::filesystem::path& audio,
                                              const RunContext& context) = 0;
};

} // namespace lumivane
