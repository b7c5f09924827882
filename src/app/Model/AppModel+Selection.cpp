#include "app/Model/LumivaneAppModel.h"

namespace lumivane {

void LumivaneAppModel::selectionChanged(const std::optional<Uuid>& old) {
    const auto current = selectedMeetingID();
    if (current == old)
        return;
    if (current)
        isShowingDozu.set(false);
    if (!current) {
        noteOrigin.set(std::nullopt);
    } else if (!old) {
        noteOrigin.set(NoteOrigin{page()});
    }
    services_.silenceStopBanners->openNoteChanged(current);
    navigationDidMove();
    if (current) {
        services_.crashRecovery->markOpened(*current);
        retryRoughNoteIfNeeded("selection");
    }
}

void LumivaneAppModel::pageChanged(const ContentPage& old) {
    if (page() != old)
        navigationDidMove();
}

void LumivaneAppModel::navigationDidMove() {
    navigationMoves += 1;
}

} // namespace lumivane
