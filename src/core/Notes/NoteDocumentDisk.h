#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// The four file operations of note documents; the store's owner supplies them. The failing ones throw.
struct NoteDocumentDisk {
    // The file's text, or none when there is no file.
    std::function<std::optional<std::string>(const std::filesystem::path& url)> read;
    std::function<void(std::string_view text, const std::filesystem::path& url)> write;
    // Writes into `existingCopy`, or into a new copy beside the note; answers the copy written.
    std::function<std::filesystem::path(std::string_view text, const std::filesystem::path& note,
                                        const std::optional<std::filesystem::path>& existingCopy)>
        writeConflictCopy;
    // Never fails.
    std::function<void(const std::filesystem::path& url)> removeConflictCopy;

    // Plain UTF-8 files written atomically; new copies are named with `node` and the wall-clock time.
    static NoteDocumentDisk plainFiles(std::string node);
};

} // namespace lumivane
