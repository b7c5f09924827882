#pragma once

#include "core/Library/ArtifactStore.h"
#include "core/Library/MeetingArtifacts.h"
#include "core/base/RawValue.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

namespace lumivane {

// The written-note files that can carry a note edit, in order.
inline constexpr std::array<WrittenNoteFile, 2> allWrittenNoteFiles{WrittenNoteFile::enhanced, WrittenNoteFile::summary};

// "enhanced.md" or "smart-summary.md".
std::string_view rawValue(WrittenNoteFile file);
template <>
std::optional<WrittenNoteFile> fromRaw<WrittenNoteFile>(std::string_view raw);

// The file in a meeting folder, and its previous version ("enhanced.previous.md", …).
std::filesystem::path writtenNoteURL(WrittenNoteFile file, const MeetingArtifacts& artifacts);
std::filesystem::path writtenNotePreviousURL(WrittenNoteFile file, const MeetingArtifacts& artifacts);
// The file whose name is the path's last component, exactly.
std::optional<WrittenNoteFile> writtenNoteFile(const std::filesystem::path& url);

} // namespace lumivane
