#pragma once

#include <filesystem>
#include <string_view>

namespace lumivane {

// The user's private folder for meeting content on its way through another program:
// $XDG_RUNTIME_DIR/lumivane (0700), or, without a usable runtime folder, $XDG_CACHE_HOME/lumivane/tmp.
// Never the shared /tmp.
std::filesystem::path privateRuntimeFolder();

// A fresh folder (0700, unique name from mkdtemp) inside privateRuntimeFolder() that the caller removes.
// Throws FileError when the folder cannot be made.
std::filesystem::path makePrivateTemporaryFolder(std::string_view prefix);

// A fresh folder (0700, unique name from mkdtemp) inside privateRuntimeFolder(), removed with all it
// holds when the object goes away; removal errors are ignored.
class PrivateTemporaryFolder {
public:
    // Throws FileError when the folder cannot be made.
    explicit PrivateTemporaryFolder(std::string_view prefix);
    ~PrivateTemporaryFolder();
    PrivateTemporaryFolder(const PrivateTemporaryFolder&) = delete;
    PrivateTemporaryFolder& operator=(const PrivateTemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace lumivane
