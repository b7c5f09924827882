#include "app/Model/AppText.h"
#include "app/Model/LumivaneAppModel.h"

#include <algorithm>

namespace lumivane {

Task<> LumivaneAppModel::restoreDeletedMeeting(Uuid meetingID) {
    const auto self = shared_from_this();
    if (const auto sync = librarySync) {
        // Sync restores, tells the other devices and shows its own problem when it cannot.
        auto restoring = sync->restore(meetingID);
        co_await restoring;
        co_return;
    }
    const auto deleted = recentlyDeleted;
    if (!deleted || !deleted->access)
        co_return;
    try {
        deleted->access->restoreFromRecentlyDeleted(meetingID);
    } catch (const std::exception& error) {
        notice.set(AppNotice::make(appText("Could not restore this meeting"), error.what(), AppNotice::Kind::problem));
        co_return;
    }
    deleted->items = deleted->access->recentlyDeleted();
    reloadMeetings();
    const auto& list = meetings();
    const auto restored =
        std::find_if(list.begin(), list.end(), [&](const MeetingListItem& item) { return item.id() == meetingID; });
    if (restored == list.end())
        co_return;
    const MeetingListItem item = *restored;
    auto indexing = indexArtifactMeeting(item);
    co_await indexing;
    auto restoredNotice = AppNotice::make(appText("Meeting restored"), item.metadata.title, AppNotice::Kind::info);
    restoredNotice.meetingID = item.id();
    notice.set(std::move(restoredNotice));
}

void LumivaneAppModel::attachLibrarySync(std::shared_ptr<LibrarySyncController> controller) {
    librarySync = std::move(controller);
    const auto access = librarySync->libraryAccess();
    if (access)
        noteOwner().attach(access->root());
    if (recentlyDeleted && access) {
        recentlyDeleted->access = access;
        recentlyDeleted->items = access->recentlyDeleted();
    }
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    librarySync->onRecentlyDeletedPurged = [weak] {
        const auto model = weak.lock();
        if (model && model->recentlyDeleted && model->recentlyDeleted->access)
            model->recentlyDeleted->items = model->recentlyDeleted->access->recentlyDeleted();
    };
}

Task<> LumivaneAppModel::indexArtifactMeeting(MeetingListItem item) {
    const auto self = shared_from_this();
    if (!database || !store)
        co_return;
    auto* index = database.get();
    const ArtifactStore library = *store;
    const Instant at = now();
    auto work = onRecordingWorker([index, library, item, at] {
        // Each part is indexed on its own: a meeting without a transcript or a note is still listed.
        try {
            index->upsertMeeting(item.metadata);
        } catch (const std::exception&) {
            return;
        }
        try {
            index->replaceTranscript(library.loadTranscript(item.artifacts));
        } catch (const std::exception&) {
        }
        try {
            const auto note = library.loadText(item.artifacts.enhancedNotes());
            index->saveEnhancedNotes(note, item.id(), at);
        } catch (const std::exception&) {
        }
    });
    co_await work;
}

} // namespace lumivane
