#pragma once

#include <filesystem>
#include <string>

namespace lumivane {

// File checks shared by the library's stores.

// True when anything (a link included) is at `path`.
bool libraryEntryExists(const std::filesystem::path& path);
// A file to read or replace must be a regular file and not a link: ArtifactStoreError unsafeArtifact
// otherwise; a missing file is FileError with ENOENT.
void validateLibraryFile(const std::filesystem::path& file);
// validateLibraryFile, then the whole file.
std::string readValidatedLibraryFile(const std::filesystem::path& file);

} // namespace lumivane
