#include "core/KeepOnDevice/FolderKeepRule.h"

#include <algorithm>

namespace lumivane {

namespace {

bool keeps(const Uuid& folderID, const FolderRuleLookup* lookup) {
    if (!lookup) return true;
    try {
        return lookup->keepsMeetings(folderID);
    } catch (...) {
        return true;
    }
}

} // namespace

bool CatalogFolderRuleLookup::keepsMeetings(const Uuid& folderID) const {
    const auto& url = store_.url();
    if (url.empty() || !url.has_filename())
        throw MeetingFolderStoreError(MeetingFolderStoreError::Kind::catalogURLMustBeAFile,
                                      "The folders catalog must be a file: " + url.string());
    const MeetingFolderStore standardized(url.lexically_normal());
    for (const auto& folder : standardized.loadFolders())
        if (folder.id == folderID) return folder.keepOnDevice;
    throw FolderRuleError(FolderRuleError::Kind::folderNotFound);
}

std::optional<std::vector<MeetingFolder>> FolderKeepRule::settingRule(bool keeps, const Uuid& folderID,
                                                                      const std::vector<MeetingFolder>& folders) {
    const auto found = std::find_if(folders.begin(), folders.end(), [&](const auto& folder) { return folder.id == folderID; });
    if (found == folders.end()) return std::nullopt;
    auto changed = folders;
    changed[static_cast<std::size_t>(found - folders.begin())].keepOnDevice = keeps;
    return changed;
}

bool FolderKeepRule::takesRule(const std::optional<Uuid>& folderID, const FolderRuleLookup* lookup) {
    return folderID && keeps(*folderID, lookup);
}

bool FolderKeepRule::newMeetingIsKept(bool defaultKeepsNewMeetings, const std::optional<Uuid>& folderID,
                                      const FolderRuleLookup* lookup) {
    return defaultKeepsNewMeetings || takesRule(folderID, lookup);
}

bool FolderKeepRule::file(MeetingMetadata& meeting, const std::optional<Uuid>& folderID, const FolderRuleLookup* lookup) {
    const bool moved = meeting.folderID != folderID;
    meeting.folderID = folderID;
    if (!moved || meeting.keepOnDevice || !folderID) return false;
    if (!keeps(*folderID, lookup)) return false;
    meeting.keepOnDevice = true;
    return true;
}

std::vector<Uuid> FolderKeepRule::meetingsToKeepAll(const Uuid& folderID, const std::vector<MeetingMetadata>& meetings) {
    std::vector<Uuid> ids;
    for (const auto& meeting : meetings)
        if (meeting.folderID == folderID && !meeting.keepOnDevice) ids.push_back(meeting.id);
    return ids;
}

std::vector<Uuid> FolderKeepRule::meetingsFiledIntoKeptFolders(std::vector<FiledMeeting> changed,
                                                               const std::map<Uuid, std::optional<Uuid>>& previousFolders,
                                                               const FolderRuleLookup* lookup) {
    std::stable_sort(changed.begin(), changed.end(),
                     [](const auto& a, const auto& b) { return a.id.uuidString() < b.id.uuidString(); });
    std::vector<Uuid> taken;
    for (const auto& meeting : changed) {
        if (meeting.keepOnDevice || !meeting.folderID) continue;
        const auto previous = previousFolders.find(meeting.id);
        if (previous != previousFolders.end() && previous->second == meeting.folderID) continue;
        if (keeps(*meeting.folderID, lookup)) taken.push_back(meeting.id);
    }
    return taken;
}

} // namespace lumivane
