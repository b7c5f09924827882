#pragma once

#include <filesystem>
#include <optional>

namespace lumivane {

// The desktop's Trash: items moved there can be put back until the user empties it.
class Trash {
public:
    virtual ~Trash() = default;

    // Moves a file or folder to the Trash. Returns where it now lies, or nullopt when it was moved but
    // its place is unknown. Throws FileError when the item could not be moved.
    virtual std::optional<std::filesystem::path> trashItem(const std::filesystem::path& item) = 0;

    // Puts a trashed item back at `original` (which must be free) and forgets its Trash record.
    // Throws FileError when it cannot.
    virtual void restoreItem(const std::filesystem::path& trashed, const std::filesystem::path& original) = 0;
};

} // namespace lumivane
