#pragma once

#include <filesystem>

namespace lumivane {

// Where the library lives: $XDG_DATA_HOME/lumivane (else ~/.local/share/lumivane). Meetings are in
// its "meetings" folder, the folder catalog and the index file beside them. Touches nothing on disk.
struct LibraryLocation {
    static std::filesystem::path libraryDirectory();
    static std::filesystem::path meetingsDirectory() { return libraryDirectory() / "meetings"; }
};

} // namespace lumivane
