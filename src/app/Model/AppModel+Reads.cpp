#include "app/Model/LumivaneAppModel.h"

#include <system_error>

namespace lumivane {

std::optional<std::string> LumivaneAppModel::rawNotesText(const MeetingListItem& item) {
    if (!item.metadata.requirements.empty())
        return std::nullopt;
    if (services_.openNotesDocumentText) {
        if (auto open = services_.openNotesDocumentText(item.id()))
            return open;
    }
    const auto file = item.artifacts.rawNotes();
    std::error_code error;
    const auto status = std::filesystem::symlink_status(file, error);
    if (error || !std::filesystem::is_regular_file(status))
        return std::string();
    if (!store)
        return std::nullopt;
    try {
        return store->loadText(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool LumivaneAppModel::openMeetingFromNotification(const Uuid& meetingID) {
    const auto& list = meetings();
    if (std::none_of(list.begin(), list.end(),
                     [&](const MeetingListItem& item) { return item.id() == meetingID; }))
        return false;
    selectedMeetingID.set(meetingID);
    return true;
}

} // namespace lumivane
