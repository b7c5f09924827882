#include "app/Model/AppText.h"
#include "app/Model/LumivaneAppModel.h"
#include "core/Library/ShortRecording.h"
#include "core/OnDeviceNotes/OnDeviceModelFailure.h"
#include "core/OnDeviceNotes/OnDeviceNoteWriterError.h"
#include "core/concurrency/Cancellation.h"

#include <system_error>

namespace lumivane {

namespace {

bool fileExists(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::exists(file, error);
}

bool recordingIsUnderWay(const RecordingPhase& phase) {
    return phase.holdsRecording();
}

} // namespace

bool LumivaneAppModel::canRewriteNote(const MeetingListItem& meeting) const {
    if (!roughRetryConditions.writerIsAvailable())
        return false;
    if (!fileExists(meeting.artifacts.transcript()))
        return false;
    return !recordingIsUnderWay(phase()) && !processingMeetingID() && !newestNoteMeetingID_ &&
           enhancingMeetingID() != meeting.id() && meeting.metadata.status == MeetingStatus::ready &&
           !meeting.metadata.awaitingKeep;
}

void LumivaneAppModel::rewriteNoteOnThisMac(const MeetingListItem& meeting, bool silent,
                                            std::optional<int> retryAttempt,
                                            std::optional<MeetingTemplate> meetingTemplate) {
    if (!canRewriteNote(meeting) || !localMeetingProcessor || !store)
        return;
    if (!silent && asksBeforeReplacingEditedNote) {
        std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
        auto replace = [weak, meeting, silent, retryAttempt, meetingTemplate] {
            if (const auto model = weak.lock())
                model->rewriteNoteOnThisMac(meeting, silent, retryAttempt, meetingTemplate);
        };
        if (asksBeforeReplacingEditedNote(meeting, std::move(replace)))
            return;
    }
    startRewrite(meeting, silent, retryAttempt, std::move(meetingTemplate));
}

void LumivaneAppModel::startRewrite(const MeetingListItem& meeting, bool silent, std::optional<int> retryAttempt,
                                    std::optional<MeetingTemplate> meetingTemplate) {
    if (!canRewriteNote(meeting) || !localMeetingProcessor || !store)
        return;
    try {
        services_.upkeep->prepareToReplaceWrittenNote(meeting, meeting.artifacts.smartSummary());
    } catch (const std::exception& error) {
        if (!silent)
            postProcessingNotice(AppNotice::make(appText("Could not rewrite note"), error.what(), AppNotice::Kind::problem));
        return;
    }
    const Uuid id = meeting.id();
    const Uuid generation = Uuid::random();
    processingGeneration = generation;
    processingMeetingID.set(id);
    rewritingMeetingID.set(id);
    rewriteIsSilent.set(silent);
    isCancellingProcessing.set(false);

    auto run = makeNoteModelRun(id);
    auto task = std::make_shared<ProcessingTask>(*services_.main);
    processingTask = task;
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    services_.main->post([weak, meeting, processor = localMeetingProcessor, store = *store, generation, silent,
                          retryAttempt, meetingTemplate, run, task] {
        const auto model = weak.lock();
        if (!model) {
            task->ended.set();
            return;
        }
        model->runRewrite(meeting, processor, store, generation, silent, retryAttempt, meetingTemplate, run, task)
            .detach();
    });
}

Task<> LumivaneAppModel::runRewrite(MeetingListItem item, std::shared_ptr<LocalMeetingProcessor> processor,
                                    ArtifactStore store, Uuid generation, bool silent, std::optional<int> retryAttempt,
                                    std::optional<MeetingTemplate> meetingTemplate, std::shared_ptr<NoteModelRun> run,
                                    std::shared_ptr<ProcessingTask> task) {
    const auto self = shared_from_this();
    const Uuid id = item.id();
    const std::string idText = id.uuidString();
    bool retrySucceeded = false;
    auto* tracker = services_.noteProgress.get();
    auto worker = std::make_shared<SerialExecutor>("app.rewrite");
    const RunContext context = NoteModelRun::binding(RunContext(*services_.clock, task->stop.get_token()), run);

    if (!silent && tracker)
        tracker->beginRewrite(id, ShortRecording::wordCount(transcriptSegments(item)), NoteWritingRoute::onDevice());
    const auto preferences = transcriptionPreferences->snapshot();
    // Without a template given, the meeting's own choice shapes the note.
    const std::optional<MeetingTemplate> writingTemplate =
        meetingTemplate ? meetingTemplate : resolvedTemplate(item.metadata.templateID, customTemplates());

    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    MainExecutor* main = services_.main;
    NoteProgress onNoteProgress = [weak, main, generation, silent, id](int step, int total) {
        main->post([weak, generation, silent, id, step, total] {
            const auto model = weak.lock();
            if (silent || !model || model->processingGeneration != generation)
                return;
            model->noteWritingProgress.set(NoteWritingProgress{id, step, total});
            if (model->services_.noteProgress)
                model->services_.noteProgress->steps(step, total, id);
        });
    };

    std::exception_ptr failure;
    try {
        auto rewriting = onProcessingWorker(worker, [=] {
            processor->rewriteNote(item.metadata, item.artifacts, store, preferences, writingTemplate, onNoteProgress,
                                   context);
        });
        co_await rewriting;
    } catch (...) {
        failure = std::current_exception();
    }

    bool cancelled = false;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const CancellationError&) {
            cancelled = true;
        } catch (...) {
        }
    }

    if (!failure) {
        reloadMeetingsAfterUpdate(id);
        if (const auto* listed = listedMeeting(id)) {
            const MeetingListItem finished = *listed;
            services_.upkeep->syncNoteToLinkedFolderIfNeeded(id);
            services_.upkeep->sendFinishedNoteIfNeeded(finished);
            services_.upkeep->feedbackNoteFinished(finished);
            if (finished.metadata.status == MeetingStatus::ready)
                services_.upkeep->importedNoteIsReady(id, finished.metadata.title);
        }
        if (retryAttempt) {
            services_.defaults->remove(RoughRetryRecord::key(id));
            logNoteWriting("rough note retry succeeded id=" + idText);
            retrySucceeded = true;
        }
        if (!silent && tracker && processingGeneration == generation)
            tracker->finish(id, NoteProgressOutcome::written);
    } else if (cancelled && run->paused()) {
        reloadMeetingsAfterUpdate(id);
        pausedNoteRuns[id] = run;
        pausedNoteRewrite = PausedNoteRewrite{id, silent, retryAttempt, meetingTemplate};
        logNoteWriting("note rewrite paused id=" + idText + " held=" + std::to_string(run->held().size()));
        if (!silent && tracker && processingGeneration == generation)
            tracker->finish(id, NoteProgressOutcome::cancelled);
    } else {
        const auto outcome = cancelled ? NoteProgressOutcome::cancelled : NoteProgressOutcome::failed;
        reloadMeetingsAfterUpdate(id);
        if (retryAttempt) {
            logNoteWriting("rough note retry failed id=" + idText + " attempt=" + std::to_string(*retryAttempt) + " " +
                           OnDeviceModelFailure::classify(failure).logFields());
            if (!OnDeviceModelFailure::laterRetryMayHelp(failure))
                markRoughRetryDone(id, "declined");
        }
        if (!silent) {
            bool notResponding = false;
            try {
                std::rethrow_exception(failure);
            } catch (const OnDeviceNoteWriterError& error) {
                notResponding = error.errorCase() == OnDeviceNoteWriterError::Case::modelNotResponding;
            } catch (...) {
            }
            postProcessingNotice(AppNotice::make(
                appText("Could not rewrite note"),
                notResponding ? appText("The on-device model did not respond. Your old note is unchanged. Try again "
                                        "with Lumivane open.")
                              : appText("Your old note is unchanged. Try again later."),
                AppNotice::Kind::problem));
            if (tracker && processingGeneration == generation)
                tracker->finish(id, outcome);
        }
    }

    if (processingGeneration == generation) {
        processingTask.reset();
        processingGeneration.reset();
        processingMeetingID.set(std::nullopt);
        rewritingMeetingID.set(std::nullopt);
        rewriteIsSilent.set(false);
        noteWritingProgress.set(std::nullopt);
        isCancellingProcessing.set(false);
        drainProcessingQueue();
        if (retrySucceeded)
            retryRoughNoteIfNeeded("chain");
    }
    task->ended.set();
}

bool LumivaneAppModel::resumePausedRewriteIfReady() {
    if (!pausedNoteRewrite || processingMeetingID() || recordingIsUnderWay(phase()) || newestNoteMeetingID_ ||
        !processingQueue.entries.empty())
        return false;
    const PausedNoteRewrite paused = *std::exchange(pausedNoteRewrite, std::nullopt);
    const auto* listed = listedMeeting(paused.meetingID);
    if (listed && canRewriteNote(*listed)) {
        logNoteWriting("note rewrite resumed id=" + paused.meetingID.uuidString());
        startRewrite(MeetingListItem(*listed), paused.silent, paused.retryAttempt, paused.meetingTemplate);
        return processingMeetingID().has_value();
    }
    pausedNoteRuns.erase(paused.meetingID);
    return false;
}

} // namespace lumivane
