#pragma once

#include "core/base/Instant.h"

#include <filesystem>
#include <string_view>

namespace lumivane {

// Conflict copies of note files, named the way sync names its own so the library lists them together:
// "<name>.conflict-<node>-<15-digit ms>-0000-<node>.<extension>" beside the note.
namespace NoteConflictCopyName {

// `node` must be 8 hexadecimal digits (lower-cased); anything else becomes "00000000".
std::filesystem::path url(const std::filesystem::path& besides, std::string_view node, Instant date);

} // namespace NoteConflictCopyName
} // namespace lumivane
