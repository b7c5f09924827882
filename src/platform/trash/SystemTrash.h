#pragma once

#include "platform/trash/Trash.h"

namespace lumivane {

// The freedesktop.org Trash: "$XDG_DATA_HOME/Trash" for items on the home file system, otherwise
// "$topdir/.Trash/$uid" (when the administrator made a sticky, non-link ".Trash") or "$topdir/.Trash-$uid"
// on the item's own file system. Each item gets a "files/<name>" entry and an "info/<name>.trashinfo"
// record, so desktop file managers list and restore it. Items are only renamed, never copied.
class SystemTrash : public Trash {
public:
    // `homeTrash` overrides "$XDG_DATA_HOME/Trash" (for tests); empty uses the environment.
    explicit SystemTrash(std::filesystem::path homeTrash = {});

    std::optional<std::filesystem::path> trashItem(const std::filesystem::path& item) override;
    void restoreItem(const std::filesystem::path& trashed, const std::filesystem::path& original) override;

    // Where items of `item`'s file system go (the folder holding "files" and "info").
    std::filesystem::path trashFolderFor(const std::filesystem::path& item) const;

private:
    std::filesystem::path homeTrash_;
};

} // namespace lumivane
