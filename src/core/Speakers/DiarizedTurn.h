#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace lumivane {

// One stretch of speech of one voice cluster, in milliseconds from the start of the diarized file.
struct DiarizedTurn {
    std::int64_t startMilliseconds = 0;
    std::int64_t endMilliseconds = 0;
    std::int64_t cluster = 0;

    bool operator==(const DiarizedTurn&) const = default;
};

// A speaker diarization engine: the voice turns of one audio file, in time order, with equal cluster
// numbers for the same voice within one result. Blocking; throws when it cannot diarize.
class SpeakerDiarizer {
public:
    virtual ~SpeakerDiarizer() = default;
    virtual std::vector<DiarizedTurn> diarize(const std::filesystem::path& audioURL) = 0;
};

} // namespace lumivane
