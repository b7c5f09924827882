#include "core/Library/LibraryLocation.h"

#include <cstdlib>

namespace lumivane {

std::filesystem::path LibraryLocation::libraryDirectory() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        return std::filesystem::path(xdg) / "lumivane";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr && home[0] == '/' ? home : "/") / ".local" / "share" / "lumivane";
}

} // namespace lumivane
