#include "app/Model/LumivaneAppModel.h"
#include "app/RoughNoteRetry.h"

#include <algorithm>
#include <system_error>

namespace lumivane {

namespace {

bool fileExists(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::exists(file, error);
}

} // namespace

const MeetingListItem* LumivaneAppModel::listedMeeting(const Uuid& meetingID) const {
    const auto& list = meetings();
    const auto found =
        std::find_if(list.begin(), list.end(), [&](const MeetingListItem& item) { return item.id() == meetingID; });
    return found == list.end() ? nullptr : &*found;
}

bool LumivaneAppModel::entryIsReadyToLeaveQueue(const ProcessingQueue::Entry& entry,
                                                const std::optional<Uuid>& newest) const {
    // While a newest note is wanted, only its meeting may start.
    if (newest && entry.id != *newest)
        return false;
    const auto* item = listedMeeting(entry.id);
    if (!item)
        return true;
    if (phase().holdsRecording()) {
        if (pausedNoteRuns.count(entry.id) || activeMeetingID() == entry.id ||
            !fileExists(item->artifacts.transcript()))
            return false;
    }
    if (localProcessing.canProcess && localProcessing.canProcess(*item))
        return true;
    if (!ProcessingQueue::needsNote(*item) && !fileExists(item->artifacts.microphoneAudio()))
        return true;
    return item->metadata.status == MeetingStatus::ready;
}

void LumivaneAppModel::drainProcessingQueue() {
    if (isBeginningRecording || processingMeetingID() || !transcriptionPreferences->isConfigured ||
        !localProcessingReady || !store || newestNoteStopping)
        return;
    if (newestNoteMeetingID_ && !processingQueue.contains(*newestNoteMeetingID_))
        setNewestNoteMeetingID(std::nullopt);
    const auto newest = newestNoteMeetingID_;
    for (;;) {
        auto& entries = processingQueue.entries;
        const auto ready = std::find_if(entries.begin(), entries.end(), [&](const ProcessingQueue::Entry& entry) {
            return entryIsReadyToLeaveQueue(entry, newest);
        });
        if (ready == entries.end()) {
            if (!newest) {
                const bool resumed = localProcessing.resumePausedRewriteIfReady && localProcessing.resumePausedRewriteIfReady();
                if (!resumed && localProcessing.retryAfterLaunchQueueIfDrained)
                    localProcessing.retryAfterLaunchQueueIfDrained();
                return;
            }
            // The newest note cannot start yet: give up the priority and take the queue in order.
            setNewestNoteMeetingID(std::nullopt);
            drainProcessingQueue();
            return;
        }
        const ProcessingQueue::Entry entry = *ready;
        entries.erase(ready);

        std::shared_ptr<LiveMeetingTranscriber> liveReader;
        if (const auto reader = queuedLiveReaders.find(entry.id); reader != queuedLiveReaders.end()) {
            liveReader = std::move(reader->second);
            queuedLiveReaders.erase(reader);
        }
        const auto* item = listedMeeting(entry.id);
        if (item && localProcessing.canProcess && localProcessing.canProcess(*item)) {
            if (localProcessing.beginLocalProcessing)
                localProcessing.beginLocalProcessing(*item, entry.automatic, std::move(liveReader));
            return;
        }
        // Vanished, or nothing left to process: the entry goes and its reader's window files with it.
        if (liveReader)
            liveReader->abandon();
    }
}

void LumivaneAppModel::retryRoughNoteIfNeeded(std::string_view trigger) {
    const auto kind = phase().kind();
    if (!roughRetryConditions.appIsActive() || !roughRetryConditions.writerIsAvailable() || processingMeetingID() ||
        !processingQueue.entries.empty() || (kind != RecordingPhase::Case::idle && kind != RecordingPhase::Case::failed) ||
        newestNoteMeetingID_ || pausedNoteRewrite)
        return;

    auto& defaults = *services_.defaults;
    std::map<Uuid, RoughRetryRecord> records;
    for (const auto& item : meetings()) {
        if (const auto record = RoughRetryRecord::load(defaults, item.id()))
            records[item.id()] = *record;
    }
    const Instant moment = now();
    const auto candidates = RoughNoteRetry::candidates(meetings(), selectedMeetingID(), records, moment, fileExists);
    const auto chosen = std::find_if(candidates.begin(), candidates.end(), [&](const MeetingListItem& item) {
        return localProcessing.canRewriteNote && localProcessing.canRewriteNote(item);
    });
    if (chosen == candidates.end())
        return;
    const MeetingListItem candidate = *chosen;
    const auto record = records.find(candidate.id());
    const std::int64_t attempt = (record == records.end() ? 0 : record->second.attempts) + 1;
    // Written before the rewrite starts, so a rewrite that fails or is cut off still counts.
    RoughRetryRecord{attempt, moment}.save(defaults, candidate.id());
    services_.diagnostics->append("rough note retry start id=" + candidate.id().uuidString() +
                                      " attempt=" + std::to_string(attempt) + " trigger=" + std::string(trigger),
                                  "note-writing");
    if (localProcessing.canRewriteNote(candidate) && localProcessingReady && store && localProcessing.startRewrite)
        localProcessing.startRewrite(candidate, true, attempt);
}

} // namespace lumivane
