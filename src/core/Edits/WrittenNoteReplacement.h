#pragma once

#include "core/Library/ArtifactStore.h"
#include "core/Library/MeetingArtifacts.h"
#include "core/base/Instant.h"
#include "core/base/Uuid.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace lumivane {

// Before a new written note replaces a hand-edited one, saves the edited note (its previous-version
// file when the person approved, else a conflict copy beside it) and forgets its note edit. Returns
// where the edited note went, or none when nothing had to be saved. Does not write the new note.
std::optional<std::filesystem::path> prepareToReplaceWrittenNote(const ArtifactStore& store, const std::filesystem::path& url,
                                                                 const MeetingArtifacts& artifacts, const Uuid& meetingID,
                                                                 bool approved, std::string_view node, Instant now);

// The preparation without approval, then the new note written in place.
std::optional<std::filesystem::path> replaceWrittenNote(const ArtifactStore& store, std::string_view text,
                                                        const std::filesystem::path& url, const MeetingArtifacts& artifacts,
                                                        const Uuid& meetingID, std::string_view node, Instant now);

} // namespace lumivane
