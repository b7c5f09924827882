#pragma once

// What the AI note's follow-ups and the import entry need of features built elsewhere (hand-edit
// questions and open note editors, webhooks, the rating offer, the watched import folder, the import
// flow, the library page and the people key). Each hook is empty until its owner fills it; an empty
// hook does nothing (or answers "no").

#include "app/Import/ImportTypes.h"
#include "app/Model/LibraryScope.h"
#include "app/Model/MeetingListItem.h"
#include "core/Library/ArtifactStore.h"
#include "core/Models/MeetingCalendarEvent.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lumivane {

// What the open dialog of an import is asked to show.
struct ImportPanelRequest {
    std::string title;
    std::string message;
    std::string prompt;
    // File name patterns the dialog offers ("*.csv", …); folders can always be chosen.
    std::vector<std::string> allowedPatterns;
    std::optional<std::filesystem::path> startingDirectory;
};

// How the dialog closed: the chosen files and folders (empty when cancelled), whether its Granola
// button closed it, and whether its put-in-folder box was on.
struct ImportPanelResult {
    std::vector<std::filesystem::path> chosen;
    bool accepted = false;
    bool granolaChosen = false;
    bool putInFolder = false;
};

struct EnhancementNeighbours {
    // An editor holding this note file reloads it.
    std::function<void(const MeetingListItem&, const std::filesystem::path&)> reloadOpenWrittenNote;

    // The import flow over chosen or dropped files and folders.
    std::function<void(const std::vector<std::filesystem::path>&, const ImportOptions&)> runImport;
    // The open dialog; the Qt side installs it.
    std::function<ImportPanelResult(const ImportPanelRequest&)> runImportPanel;
    std::function<std::optional<Uuid>(const std::vector<Uuid>&, const std::string& folderName)> fileImported;
    std::function<void(const std::set<Uuid>& since)> keepNewMeetingsPerDefault;
    std::function<void(const ImportReport&, bool inSheet, bool followUp)> presentImportSummary;
    std::function<void(const LibraryScope&)> showLibraryPage;
    // The people key's address sealer; none when there is no key and none may be made.
    std::function<std::shared_ptr<const PeopleAddressSealer>()> peopleSealer;
};

} // namespace lumivane
