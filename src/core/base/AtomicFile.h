#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace lumivane {

// A failed file operation, carrying the errno that caused it (0 when it was a refusal of ours).
class FileError : public std::runtime_error {
public:
    FileError(const std::string& what, int error) : std::runtime_error(what), error_(error) {}
    int error() const { return error_; }

private:
    int error_;
};

// Writes `contents` to `target` so that a reader sees either the old file or the whole new one,
// even if the process dies at any instruction: a temporary file in the same folder, created with
// `mode`, written, synced, renamed over the target; then the folder is synced.
void writeFileAtomically(const std::filesystem::path& target, std::string_view contents, mode_t mode = 0600);

// Reads a whole regular file. Refuses symbolic links and anything that is not a regular file
// (FileError with ELOOP or EINVAL). Returns nullopt when the file does not exist.
std::optional<std::string> readRegularFile(const std::filesystem::path& path);

// Creates `folder` and its missing parents with `mode` (0700 by default) for the ones it creates.
void createPrivateDirectories(const std::filesystem::path& folder, mode_t mode = 0700);

} // namespace lumivane
