#pragma once

#include <string>
#include <vector>

namespace lumivane {

// Numbering of the audio parts of a resumed meeting.
struct MeetingAudioParts {
    // The number for a new resumed part: at least 2 and past the processed parts, and never a number
    // of which any file or chunk folder is left in the meeting folder.
    static long long nextPartNumber(const std::vector<std::string>& existingFileNames, long long mergedPartCount);
};

} // namespace lumivane
