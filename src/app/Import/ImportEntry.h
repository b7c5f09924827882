#pragma once

#include "app/Model/EnhancementNeighbours.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// What the entry to imports from other apps shows and accepts: the open dialog's texts, the file types
// an import takes and the starting folder.
struct ImportEntry {
    // The file name extensions an import accepts, without the dot.
    static const std::vector<std::string>& importableExtensions();
    // "*.csv", "*.txt", … for the open dialog.
    static std::vector<std::string> importablePatterns();
    // The user's downloads folder (XDG_DOWNLOAD_DIR from user-dirs.dirs, else ~/Downloads when it
    // exists); none when there is none.
    static std::optional<std::filesystem::path> downloadsDirectory();
    static ImportPanelRequest panelRequest();
    // The check box under the file list: before files are chosen, and once they are.
    static std::string folderBoxText();
    static std::string granolaLine();
    static std::string granolaButton();
};

} // namespace lumivane
