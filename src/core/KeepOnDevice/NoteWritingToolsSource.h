#pragma once

#include <filesystem>

namespace lumivane {

enum class NoteWritingToolsMode { system, complete, off };

struct NoteWritingTools {
    static NoteWritingToolsMode mode(bool switchOn, bool kept, bool locked, bool sealed);
};

// Whether the system's text-rewriting tools may work on a meeting's note, read from its folder and
// cached while "meeting.json" and "raw-notes.md" keep their size and modification time.
struct NoteWritingToolsSource {
    struct Facts {
        bool kept = false;
        bool locked = false;
        bool sealed = false;
        bool operator==(const Facts&) const = default;
    };
    static constexpr std::size_t cacheLimit = 400;

    static Facts facts(const std::filesystem::path& directory);
    static NoteWritingToolsMode mode(const std::filesystem::path& directory, bool switchOn);
    // How many folders the cache holds (for tests).
    static std::size_t cachedFolderCount();
};

} // namespace lumivane
