#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lumivane {

// A note file changed on disk while the user had unsaved edits: neither side is overwritten.
struct NoteConflict {
    std::optional<std::string> base;   // the file before the sides diverged; none when there was no file
    std::string mine;                  // the user's text in stored form
    std::optional<std::string> theirs; // what the note file holds now; none when it was deleted
    std::optional<std::filesystem::path> copyURL; // the conflict copy holding `mine`, once written

    bool operator==(const NoteConflict&) const = default;
};

} // namespace lumivane
