#pragma once

#include "core/Library/MeetingArtifacts.h"
#include "core/Models/MeetingMetadata.h"

#include <filesystem>
#include <optional>
#include <string>

namespace lumivane {

// What an AI request may read of one meeting folder. Files are read only when they are regular files
// (never through a link), as UTF-8; nothing here throws or reports: an unreadable file is absent.
struct AIPlanReading {
    // The best note: "enhanced.md", then "smart-summary.md", then "raw-notes.md", without the appended
    // transcript and the provenance preamble. Nothing when the record names a requirement or cannot be
    // read.
    static std::optional<std::string> noteText(const MeetingArtifacts& artifacts);
    // "enhanced.md" or "smart-summary.md", whichever is there first; checks presence only.
    static std::optional<std::filesystem::path> writtenNoteURL(const MeetingArtifacts& artifacts);
    static std::optional<std::string> readableWrittenNote(const MeetingArtifacts& artifacts);
    // Neither waiting for the keep decision nor still recording.
    static bool mayRead(const MeetingMetadata& metadata);
};

} // namespace lumivane
