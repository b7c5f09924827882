#include "core/Library/MeetingArtifacts.h"

namespace lumivane {

std::filesystem::path MeetingArtifacts::microphoneAudio(long long part) const {
    return part <= 1 ? microphoneAudio() : directory_ / ("mic-" + std::to_string(part) + ".wav");
}

std::filesystem::path MeetingArtifacts::systemAudio(long long part) const {
    return part <= 1 ? systemAudio() : directory_ / ("system-" + std::to_string(part) + ".wav");
}

const std::set<std::string>& MeetingArtifacts::writableTextNames() {
    static const std::set<std::string> names{"raw-notes.md",          "raw-notes.previous.md", "smart-summary.md",
                                             "smart-summary.previous.md", "enhanced.md",        "enhanced.previous.md",
                                             "enhancement-prompt.md", "enhancement-failure.txt", "transcript.clean.json",
                                             "edits.json"};
    return names;
}

} // namespace lumivane
