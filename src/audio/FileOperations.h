#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Small POSIX helpers of the audio files: errors surface as core's FileError with the errno.
namespace lumivane::audiofiles {

[[noreturn]] void throwErrno(const std::string& action, const std::filesystem::path& path, int error);

// A read-only memory map of a whole file (an empty file maps to no bytes).
class MappedFile {
public:
    explicit MappedFile(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::string_view bytes() const { return {reinterpret_cast<const char*>(data_), size_}; }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

struct ItemKind {
    bool exists = false;
    bool isSymbolicLink = false;
    bool isDirectory = false;   // of the item itself, links not followed
    bool isRegularFile = false; // likewise
};

// lstat of `path`; throws FileError for any failure but "does not exist" (then exists is false).
ItemKind itemKind(const std::filesystem::path& path);
// Whether anything, even a dangling link, is at `path`.
bool itemExists(const std::filesystem::path& path);

// Flushes a file or folder to disk.
void syncPath(const std::filesystem::path& path);

// Renames `from` to `to`, failing with EEXIST when `to` exists, never replacing it.
void renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a file or link (never a folder tree); ignores a missing item.
void removeFileIgnoringErrors(const std::filesystem::path& path);

} // namespace lumivane::audiofiles
