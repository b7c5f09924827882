#include "app/Import/GranolaImportViewModel.h"

#include <cstdlib>

namespace lumivane {

std::filesystem::path GranolaImportViewModel::defaultSupportDirectory() {
    // Granola keeps its cache in its Electron data folder: the XDG config home on Linux.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::filesystem::path(config) / "Granola";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "") / ".config" / "Granola";
}

} // namespace lumivane
