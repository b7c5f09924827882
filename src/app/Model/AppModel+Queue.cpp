#include "app/Model/AppText.h"
#include "app/Model/LumivaneAppModel.h"
#include "app/RoughNoteRetry.h"
#include "audio/ResumeAudioMerger.h"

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

void LumivaneAppModel::logTranscription(const std::string& line) {
    services_.diagnostics->append(line, "transcription");
}

void LumivaneAppModel::logNoteWriting(const std::string& line) {
    services_.diagnostics->append(line, "note-writing");
}

void LumivaneAppModel::postProcessingNotice(AppNotice posted) {
    notice.set(std::move(posted));
}

// --- Starting a meeting ---

void LumivaneAppModel::startLocalProcessing(const MeetingListItem& meeting,
                                            std::shared_ptr<LiveMeetingTranscriber> liveReader) {
    if (!transcriptionPreferences->isConfigured) {
        postProcessingNotice(AppNotice::make(appText("Set up local transcription"),
                                             appText("Your meeting audio is safe. Choose a local Whisper executable "
                                                     "and model in Transcription Settings, then try again."),
                                             AppNotice::Kind::info));
        return;
    }
    const Uuid id = meeting.id();
    if (processingMeetingID() == id)
        return;
    std::shared_ptr<LiveMeetingTranscriber> held;
    if (const auto found = queuedLiveReaders.find(id); found != queuedLiveReaders.end()) {
        held = std::move(found->second);
        queuedLiveReaders.erase(found);
    }
    processingQueue.remove(id);
    auto reader = liveReader ? std::move(liveReader) : std::move(held);

    if (canProcess(meeting) && (!newestNoteMeetingID_ || newestNoteMeetingID_ == id)) {
        beginLocalProcessing(meeting, false, std::move(reader));
        return;
    }
    const std::string reason = phase().holdsRecording() ? "recording" : "busy";
    const bool first = newestNoteMeetingID_ == id;
    if (reader)
        queuedLiveReaders[id] = std::move(reader);
    if (processingQueue.enqueue(id, false, first))
        logTranscription("enqueued id=" + id.uuidString() + " reason=" + reason);
}

bool LumivaneAppModel::canProcess(const MeetingListItem& meeting) const {
    const auto& artifacts = meeting.artifacts;
    const auto& metadata = meeting.metadata;
    if (phase().holdsRecording()) {
        // While recording, only meetings that already have a transcript may start: their run writes the note only.
        if (activeMeetingID() == meeting.id() || !fileExists(artifacts.transcript()))
            return false;
    }
    if (processingMeetingID() || enhancingMeetingID() == meeting.id() || !localMeetingProcessor)
        return false;
    if (const auto& part = metadata.pendingResumedPart)
        return fileExists(artifacts.microphoneAudio(part->number)) && fileExists(artifacts.systemAudio(part->number));
    // A meeting resumed before, with no part pending, is not processed again.
    if (metadata.resumedAt && !metadata.resumedAt->empty())
        return false;
    switch (metadata.status) {
    case MeetingStatus::captured:
    case MeetingStatus::processing:
    case MeetingStatus::failed:
        return ProcessingQueue::needsNote(meeting) ||
               (fileExists(artifacts.microphoneAudio()) && fileExists(artifacts.systemAudio()));
    case MeetingStatus::ready:
        return ProcessingQueue::needsNote(meeting);
    default:
        return false;
    }
}

// --- Draining the queue ---

bool LumivaneAppModel::entryMayBeTaken(const ProcessingQueue::Entry& entry, const std::optional<Uuid>& newest) const {
    if (newest && entry.id != *newest)
        return false;
    const auto* item = listedMeeting(entry.id);
    if (!item)
        return true;
    if (phase().holdsRecording()) {
        if (pausedNoteRuns.count(entry.id) || activeMeetingID() == entry.id || !fileExists(item->artifacts.transcript()))
            return false;
    }
    if (canProcess(*item))
        return true;
    if (!ProcessingQueue::needsNote(*item) && !fileExists(item->artifacts.microphoneAudio()))
        return true;
    return item->metadata.status == MeetingStatus::ready;
}

void LumivaneAppModel::drainProcessingQueue() {
    if (isBeginningRecording || processingMeetingID() || !transcriptionPreferences->isConfigured ||
        !localMeetingProcessor || !store || newestNoteStopping)
        return;
    if (newestNoteMeetingID_ && !processingQueue.contains(*newestNoteMeetingID_))
        setNewestNoteMeetingID(std::nullopt);
    const auto newest = newestNoteMeetingID_;
    for (;;) {
        auto& entries = processingQueue.entries;
        const auto taken = std::find_if(entries.begin(), entries.end(), [&](const ProcessingQueue::Entry& entry) {
            return entryMayBeTaken(entry, newest);
        });
        if (taken == entries.end()) {
            if (newest) {
                // A claimed meeting that cannot be taken does not hold up the others.
                setNewestNoteMeetingID(std::nullopt);
                drainProcessingQueue();
                return;
            }
            if (!resumePausedRewriteIfReady())
                retryAfterLaunchQueueIfDrained();
            return;
        }
        const ProcessingQueue::Entry entry = *taken;
        entries.erase(taken);

        std::shared_ptr<LiveMeetingTranscriber> liveReader;
        if (const auto reader = queuedLiveReaders.find(entry.id); reader != queuedLiveReaders.end()) {
            liveReader = std::move(reader->second);
            queuedLiveReaders.erase(reader);
        }
        const auto* item = listedMeeting(entry.id);
        if (item && canProcess(*item)) {
            beginLocalProcessing(MeetingListItem(*item), entry.automatic, std::move(liveReader));
            return;
        }
        // Vanished, or nothing left to process: the entry goes and its reader's window files with it.
        if (liveReader)
            liveReader->abandon();
    }
}

// --- Beginning a run ---

void LumivaneAppModel::beginLocalProcessing(const MeetingListItem& given, bool automatic,
                                            std::shared_ptr<LiveMeetingTranscriber> liveReader) {
    // A copy: merging resumed audio may reload the list that `given` lives in.
    const MeetingListItem meeting = given;
    const Uuid id = meeting.id();
    if (newestNoteMeetingID_ == id)
        setNewestNoteMeetingID(std::nullopt);
    if (!canProcess(meeting) || !localMeetingProcessor || !store)
        return;
    if (!recoverPauseSegments(meeting)) {
        if (liveReader)
            liveReader->abandon();
        queuedLiveDocuments.erase(id);
        return;
    }
    logTranscription("started id=" + id.uuidString() + " automatic=" + (automatic ? "true" : "false"));

    const Uuid generation = Uuid::random();
    processingGeneration = generation;
    processingMeetingID.set(id);
    writingNoteMeetingID.set(std::nullopt);
    if (processingFailures().count(id)) {
        auto failures = processingFailures();
        failures.erase(id);
        processingFailures.set(std::move(failures));
    }
    isCancellingProcessing.set(false);

    auto run = makeNoteModelRun(id);
    auto task = std::make_shared<ProcessingTask>(*services_.main);
    processingTask = task;
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    // The task starts from the main executor's queue, as a new task would: the caller finishes first.
    services_.main->post([weak, meeting, processor = localMeetingProcessor, store = *store, generation, liveReader,
                          automatic, run, task] {
        const auto model = weak.lock();
        if (!model) {
            task->ended.set();
            return;
        }
        model->runLocalProcessing(meeting, processor, store, generation, liveReader, automatic, run, task).detach();
    });
}

// --- Note runs ---

std::shared_ptr<NoteModelRun> LumivaneAppModel::makeNoteModelRun(const Uuid& meetingID) {
    std::vector<NoteModelHeldChunk> keeping;
    if (const auto paused = pausedNoteRuns.find(meetingID); paused != pausedNoteRuns.end()) {
        keeping = paused->second->held();
        pausedNoteRuns.erase(paused);
    }
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    MainExecutor* main = services_.main;
    // The pause test runs on the note writer's thread: it reads only the lock-guarded turn mirror, which
    // lives as long as the model; the model is reached through the weak reference.
    auto shouldPause = [weak, meetingID] {
        const auto model = weak.lock();
        return model && model->noteModelTurns.shouldPause(meetingID);
    };
    auto callFinished = [weak, main, meetingID](double seconds) {
        main->post([weak, meetingID, seconds] {
            const auto model = weak.lock();
            if (model && model->services_.noteProgress)
                model->services_.noteProgress->modelCallFinished(seconds, meetingID);
        });
    };
    return std::make_shared<NoteModelRun>(meetingID, std::move(keeping), std::move(shouldPause),
                                          std::move(callFinished));
}

// --- The newest-note claim ---

bool LumivaneAppModel::claimNewestNote(const Uuid& meetingID) {
    const bool automatic =
        services_.defaults->boolean("localTranscription.automaticallyTranscribeAfterCapture").value_or(true);
    if (!automatic || !transcriptionPreferences->isConfigured)
        return false;
    setNewestNoteMeetingID(meetingID);
    newestNoteStopping = true;
    return true;
}

void LumivaneAppModel::releaseNewestNoteClaim(const Uuid& meetingID) {
    if (newestNoteMeetingID_ != meetingID)
        return;
    newestNoteStopping = false;
    if (processingMeetingID() != meetingID && !processingQueue.contains(meetingID))
        setNewestNoteMeetingID(std::nullopt);
    drainProcessingQueue();
}

bool LumivaneAppModel::noteIsBeingWrittenOrWaiting() const {
    return processingMeetingID().has_value() || newestNoteMeetingID_.has_value();
}

// --- Resumed audio, the launch queue and exhausted retries ---

bool LumivaneAppModel::recoverPauseSegments(const MeetingListItem& meeting) {
    if (!ResumeAudioMerger::canRecover(meeting.artifacts, meeting.metadata))
        return true;
    if (!store)
        return false;
    try {
        ResumeAudioMerger::recover(meeting.artifacts, meeting.metadata);
        return true;
    } catch (const std::exception& error) {
        MeetingMetadata failed = meeting.metadata;
        failed.status = MeetingStatus::failed;
        try {
            store->save(failed, meeting.artifacts);
        } catch (const std::exception&) {
            // The notice below still tells the user; the record keeps its old status.
        }
        reloadMeetingsAfterUpdate(meeting.id());
        postProcessingNotice(AppNotice::make(
            appText("Could not merge the resumed audio"),
            appText("The most recent portion of this recording is saved separately and was not lost, but could not "
                    "be combined automatically.") +
                " " + error.what(),
            AppNotice::Kind::problem));
        return false;
    }
}

void LumivaneAppModel::retryAfterLaunchQueueIfDrained() {
    if (!launchQueuePending || !processingQueue.entries.empty() || processingMeetingID())
        return;
    launchQueuePending = false;
    retryRoughNoteIfNeeded("launch");
}

bool LumivaneAppModel::automaticRetryExhausted(const MeetingListItem& meeting) const {
    if (processingMeetingID() == meeting.id() || processingQueue.contains(meeting.id()))
        return false;
    const auto status = meeting.metadata.status;
    if (status != MeetingStatus::captured && status != MeetingStatus::processing)
        return false;
    return automaticFailureCount(meeting.id()) > 1;
}

// --- Rough-note retries ---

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
    const auto chosen = std::find_if(candidates.begin(), candidates.end(),
                                     [&](const MeetingListItem& item) { return canRewriteNote(item); });
    if (chosen == candidates.end())
        return;
    const MeetingListItem candidate = *chosen;
    const auto record = records.find(candidate.id());
    const std::int64_t attempt = (record == records.end() ? 0 : record->second.attempts) + 1;
    // Written before the rewrite starts, so a rewrite that fails or is cut off still counts.
    RoughRetryRecord{attempt, moment}.save(defaults, candidate.id());
    logNoteWriting("rough note retry start id=" + candidate.id().uuidString() + " attempt=" + std::to_string(attempt) +
                   " trigger=" + std::string(trigger));
    startRewrite(candidate, true, static_cast<int>(attempt), std::nullopt);
}

} // namespace lumivane
