#include "app/Model/AppText.h"
#include "app/Model/LumivaneAppModel.h"
#include "audio/AudioFileInspector.h"
#include "storage/LibraryIndexFeed.h"

#include <algorithm>
#include <system_error>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace lumivane {

namespace {

constexpr double minimumLeftoverAudioSeconds = 0.25;

std::optional<MeetingListItem> loadFolder(const ArtifactStore& store,
                                          const std::filesystem::directory_entry& entry,
                                          const std::optional<Uuid>& activeMeetingID) {
    std::error_code error;
    if (!entry.is_directory(error) || error)
        return std::nullopt;
    MeetingListItem item;
    try {
        item.artifacts = store.artifacts(entry.path());
        item.metadata = store.loadMetadata(item.artifacts);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const bool leftOverRecording =
        item.metadata.status == MeetingStatus::recording || item.metadata.status == MeetingStatus::paused;
    if (leftOverRecording && activeMeetingID != item.metadata.id) {
        try {
            const auto report = AudioFileInspector::validateDualChannel(
                item.artifacts.microphoneAudio(), item.artifacts.systemAudio(), minimumLeftoverAudioSeconds);
            item.metadata.endedAt =
                item.metadata.startedAt + std::max(report.microphone.duration, report.system.duration);
            item.metadata.status = MeetingStatus::captured;
            try {
                store.save(item.metadata, item.artifacts);
            } catch (const std::exception&) {
                // The list carries the repair; a later load repairs the file again.
            }
        } catch (const std::exception&) {
            // The audio lives only in chunks, or is too short: launch recovery deals with it as it is.
        }
    }
    return item;
}

} // namespace

std::vector<MeetingListItem> LumivaneAppModel::loadMeetings(const ArtifactStore& store,
                                                            const std::optional<Uuid>& activeMeetingID) {
    std::vector<MeetingListItem> items;
    std::error_code error;
    std::filesystem::directory_iterator entries(store.rootDirectory(), error);
    if (error)
        return items;
    for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        const auto name = it->path().filename().string();
        if (name.empty() || name.front() == '.')
            continue;
        if (auto item = loadFolder(store, *it, activeMeetingID))
            items.push_back(std::move(*item));
    }
    std::stable_sort(items.begin(), items.end(), [](const MeetingListItem& a, const MeetingListItem& b) {
        if (a.metadata.startedAt != b.metadata.startedAt)
            return a.metadata.startedAt > b.metadata.startedAt;
        return a.id().uuidString() < b.id().uuidString();
    });
    return items;
}

std::vector<MeetingFolder> LumivaneAppModel::sortedFolders(std::vector<MeetingFolder> folders) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getDefault(), status));
    if (U_SUCCESS(status) && collator)
        collator->setStrength(icu::Collator::SECONDARY);
    auto compareNames = [&](const std::string& a, const std::string& b) -> int {
        if (!collator || U_FAILURE(status))
            return a.compare(b);
        UErrorCode compareStatus = U_ZERO_ERROR;
        const auto result = collator->compare(icu::UnicodeString::fromUTF8(a),
                                              icu::UnicodeString::fromUTF8(b), compareStatus);
        return U_SUCCESS(compareStatus) ? static_cast<int>(result) : a.compare(b);
    };
    std::stable_sort(folders.begin(), folders.end(), [&](const MeetingFolder& a, const MeetingFolder& b) {
        const int order = compareNames(a.name, b.name);
        if (order != 0)
            return order < 0;
        return a.createdAt < b.createdAt;
    });
    return folders;
}

void LumivaneAppModel::reloadMeetings() {
    if (!store)
        return;
    meetings.set(loadMeetings(*store, activeMeetingID()));
}

void LumivaneAppModel::reloadExternallyWrittenMeeting(const Uuid& meetingID) {
    if (!store)
        return;
    reloadMeetings();
    if (!database)
        return;
    const auto& list = meetings();
    const auto item =
        std::find_if(list.begin(), list.end(), [&](const MeetingListItem& i) { return i.id() == meetingID; });
    if (item == list.end())
        return;
    try {
        // The other process wrote the note; a meeting without one cannot be indexed as written.
        const auto note = store->loadText(item->artifacts.enhancedNotes());
        database->upsertMeeting(item->metadata);
        database->saveEnhancedNotes(note, meetingID, now());
    } catch (const std::exception&) {
        notice.set(AppNotice::make(appText("Notes saved; indexing is delayed"),
                                   appText("The note from Claude is saved, but the local search index could not be "
                                           "updated."),
                                   AppNotice::Kind::problem));
    }
}

} // namespace lumivane
