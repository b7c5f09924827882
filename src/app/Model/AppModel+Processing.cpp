#include "app/Model/AppText.h"
#include "app/Model/LumivaneAppModel.h"
#include "app/SanitizedEnhancementFailure.h"
#include "core/AIProviders/EnhancementModelCatalog.h"
#include "core/AIProviders/EnhancementProvider.h"
#include "core/Processing/MeetingTitle.h"
#include "core/Transcription/TranscriptNonSpeech.h"
#include "core/concurrency/Cancellation.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace lumivane {

namespace {

bool fileExists(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::exists(file, error);
}

bool hasSpeech(const TranscriptDocument& transcript) {
    return !TranscriptNonSpeech::speechOnly(transcript.segments).empty();
}

std::string trimmed(const std::string& text) {
    const auto first = std::find_if_not(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
    const auto last = std::find_if_not(text.rbegin(), text.rend(), [](unsigned char c) { return std::isspace(c); });
    return first >= last.base() ? std::string() : std::string(first, last.base());
}

// How a run ended, as its log line names it.
enum class RunOutcome { transcriptOnly, paused, preempted, cancelled, failed };

} // namespace

// --- One run ---

Task<> LumivaneAppModel::runLocalProcessing(MeetingListItem item, std::shared_ptr<LocalMeetingProcessor> processor,
                                            ArtifactStore store, Uuid generation,
                                            std::shared_ptr<LiveMeetingTranscriber> liveReader, bool automatic,
                                            std::shared_ptr<NoteModelRun> run, std::shared_ptr<ProcessingTask> task) {
    const auto self = shared_from_this();
    const Uuid id = item.id();
    const std::string idText = id.uuidString();
    // Blocking processor work runs on a thread of this run's own, so a run that is winding down after a
    // cancel never holds up the next one.
    auto worker = std::make_shared<SerialExecutor>("app.processing");
    const RunContext context = NoteModelRun::binding(RunContext(*services_.clock, task->stop.get_token()), run);
    auto outcome = NoteProgressOutcome::cancelled;

    // The processor calls these from its own threads: each only queues main-thread work, which does
    // nothing once another run (or none) holds the slot.
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    MainExecutor* main = services_.main;
    auto onMain = [weak, main, generation](std::function<void(LumivaneAppModel&)> work) {
        main->post([weak, generation, work = std::move(work)] {
            const auto model = weak.lock();
            if (model && model->processingGeneration == generation)
                work(*model);
        });
    };
    std::function<void()> onTranscriptionComplete = [onMain, id] {
        onMain([id](LumivaneAppModel& model) {
            model.writingNoteMeetingID.set(id);
            if (model.fullPassMeetingID() == id)
                model.fullPassMeetingID.set(std::nullopt);
        });
    };
    NoteProgress onNoteProgress = [onMain, id](int step, int total) {
        onMain([id, step, total](LumivaneAppModel& model) {
            model.writingNoteMeetingID.set(id);
            model.noteWritingProgress.set(NoteWritingProgress{id, step, total});
            if (model.services_.noteProgress)
                model.services_.noteProgress->steps(step, total, id);
        });
    };
    std::function<void(const NoteStageEvent&)> onStage = [onMain, id](const NoteStageEvent& event) {
        onMain([id, event](LumivaneAppModel& model) {
            if (!model.services_.noteProgress)
                return;
            switch (event.kind) {
            case NoteStageEvent::Kind::transcribing:
                model.services_.noteProgress->enter(NoteProgressStage::transcript, id, std::nullopt);
                break;
            case NoteStageEvent::Kind::namingSpeakers:
                model.services_.noteProgress->enter(NoteProgressStage::speakers, id, std::nullopt);
                break;
            case NoteStageEvent::Kind::writing:
                model.services_.noteProgress->enter(NoteProgressStage::writing, id, event.words);
                break;
            }
        });
    };

    const bool autoNote = autoEnhancementWillRun(item.metadata) && !noteFallbackMeetingIDs.count(id) &&
                          !fileExists(item.artifacts.directory() / "enhancement-failure.txt");
    noteMissingWhisperModelIfNeeded(id, transcriptionPreferences->missingWhisperModelMessage());

    auto beginNoteProgress = [&](bool hasTranscript) {
        auto* tracker = services_.noteProgress.get();
        if (!tracker)
            return;
        NoteWritingRoute route = NoteWritingRoute::onDevice();
        if (autoNote) {
            const auto provider =
                enhancement_provider::fromRaw(transcriptionPreferences->enhanceProviderRaw).value_or(EnhancementProvider::anthropic);
            std::string model = trimmed(transcriptionPreferences->enhanceModel);
            if (model.empty() && provider != EnhancementProvider::custom)
                model = EnhancementModelCatalog(*services_.defaults).autoModel(provider);
            route = NoteWritingRoute::provider(std::string(enhancement_provider::rawValue(provider)), model);
        }
        tracker->beginProcessing(id, hasTranscript, item.metadata.recordedDuration(), route);
    };

    SpeakerLabelingSettings speakerLabeling;
    speakerLabeling.voiceSplit = services_.defaults->boolean("speakers.voiceSplit").value_or(true);
    speakerLabeling.diarizer = speakerDiarizer;

    std::optional<MeetingProcessingResult> result;
    std::exception_ptr failure;
    try {
        if (const bool resumedPart = item.metadata.pendingResumedPart.has_value(); !resumedPart) {
            std::optional<TranscriptDocument> live;
            if (const auto queued = queuedLiveDocuments.find(id); queued != queuedLiveDocuments.end()) {
                live = std::move(queued->second);
                queuedLiveDocuments.erase(queued);
            }
            if (!live && liveReader) {
                auto finishing = onProcessingWorker(worker, [liveReader] { return liveReader->finish(90); });
                live = co_await finishing;
            }
            if (task->isCancelled())
                throw CancellationError();
            if (live)
                writingNoteMeetingID.set(id);
            const bool transcriptOnDisk = fileExists(item.artifacts.transcript());
            if (!live && !transcriptOnDisk)
                fullPassMeetingID.set(id);
            beginNoteProgress(live.has_value() || transcriptOnDisk);

            LocalMeetingProcessor::ProcessOptions options;
            options.onNoteProgress = onNoteProgress;
            options.onTranscriptionComplete = onTranscriptionComplete;
            options.onStage = onStage;
            options.autoEnhancementWillRun = autoNote;
            options.existingTranscript = live;
            options.speakerLabeling = speakerLabeling;
            if (!shortRecordingExemptIDs.count(id) &&
                (!this->store || !this->store->notesWereTypedBeforeRecording(item.artifacts)))
                options.shortRecordingCheck = ShortRecordingCheck::standard();
            options.fullPassHandOver = fullPassHandOver;
            const auto preferences = transcriptionPreferences->snapshot();
            auto drafts = draftsLoader(item, store);
            auto processing = onProcessingWorker(worker, [=]() mutable {
                if (!options.existingTranscript && transcriptOnDisk)
                    options.existingTranscript = store.loadTranscript(item.artifacts);
                // The chunks drafted while recording are on disk before the processor reads them.
                (void)drafts();
                return processor->process(item.metadata, item.artifacts, store, preferences, options, context);
            });
            result = co_await processing;
        } else {
            std::optional<TranscriptDocument> live;
            if (const auto queued = queuedLiveDocuments.find(id); queued != queuedLiveDocuments.end()) {
                live = std::move(queued->second);
                queuedLiveDocuments.erase(queued);
            }
            beginNoteProgress(live.has_value());
            LocalMeetingProcessor::ResumedPartOptions options;
            options.onNoteProgress = onNoteProgress;
            options.onTranscriptionComplete = onTranscriptionComplete;
            options.onStage = onStage;
            options.autoEnhancementWillRun = autoNote;
            options.speakerLabeling = speakerLabeling;
            const auto preferences = transcriptionPreferences->snapshot();
            auto processing = onProcessingWorker(worker, [=] {
                return processor->processResumedPart(item.metadata, live, item.artifacts, store, preferences, options,
                                                     context);
            });
            result = co_await processing;
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        RunOutcome ended = RunOutcome::failed;
        std::string description;
        try {
            std::rethrow_exception(failure);
        } catch (const FullPassHandedOver&) {
            ended = RunOutcome::transcriptOnly;
        } catch (const CancellationError&) {
            ended = RunOutcome::cancelled;
        } catch (const std::exception& error) {
            description = error.what();
        } catch (...) {
            description = appText("An unknown error occurred.");
        }

        if (ended == RunOutcome::transcriptOnly) {
            std::optional<MeetingMetadata> restored;
            try {
                MeetingMetadata stored = store.loadMetadata(item.artifacts);
                if (stored.id == id && stored.status == MeetingStatus::processing) {
                    stored.status = item.metadata.status == MeetingStatus::processing ? MeetingStatus::captured
                                                                                       : item.metadata.status;
                    store.save(stored, item.artifacts);
                    restored = stored;
                }
            } catch (const std::exception&) {
                // The list is reloaded and the outcome logged all the same.
            }
            reloadMeetingsAfterUpdate(id);
            logTranscription("finished id=" + idText + " result=transcriptOnly");
            if (restored && database) {
                auto* index = database.get();
                try {
                    auto reindex = onProcessingWorker(worker, [index, record = *restored] { index->upsertMeeting(record); });
                    co_await reindex;
                } catch (const std::exception&) {
                    // The index keeps its old row until the next catch-up.
                }
            }
        } else if (ended == RunOutcome::cancelled) {
            const bool paused = run->paused();
            reloadMeetingsAfterUpdate(id);
            if (paused) {
                pausedNoteRuns[id] = run;
                if (preemptedForRecording == id)
                    preemptedForRecording.reset();
                logTranscription("finished id=" + idText + " result=paused kept=" + std::to_string(run->held().size()));
                if (processingQueue.enqueue(id, automatic, false))
                    logTranscription("enqueued id=" + idText + " reason=paused");
            } else if (preemptedForRecording == id) {
                preemptedForRecording.reset();
                logTranscription("finished id=" + idText + " result=preempted");
                if (processingQueue.enqueue(id, true, false))
                    logTranscription("enqueued id=" + idText + " reason=preempted");
            } else {
                logTranscription("finished id=" + idText + " result=cancelled");
                if (processingCancelledForEnhancement != id)
                    postProcessingNotice(AppNotice::make(
                        appText("Local transcription cancelled"),
                        appText("Raw audio was preserved and the meeting can be transcribed again whenever you are "
                                "ready."),
                        AppNotice::Kind::info));
            }
        } else {
            outcome = NoteProgressOutcome::failed;
            auto failures = processingFailures();
            failures[id] = sanitizedEnhancementFailure(description);
            processingFailures.set(std::move(failures));
            reloadMeetingsAfterUpdate(id);
            logTranscription("finished id=" + idText + " result=failed");
            if (automatic) {
                const auto count = recordAutomaticFailure(id);
                if (count > 1)
                    logTranscription("loop guard hit id=" + idText);
                else if (processingQueue.enqueue(id, true, false))
                    logTranscription("enqueued id=" + idText + " reason=retry");
                AppNotice failed =
                    AppNotice::make(appText("Local transcription could not finish"), description, AppNotice::Kind::problem);
                failed.meetingID = id;
                failed.needsAction = true;
                failed.needsYouKind = NeedsYouKind::problem;
                failed.noticeKey = "failed-note:" + idText;
                postProcessingNotice(std::move(failed));
            } else {
                postProcessingNotice(AppNotice::make(appText("Local transcription could not finish"), description,
                                                     AppNotice::Kind::problem));
            }
        }
    } else {
        // --- Success ---
        const MeetingProcessingResult& processed = *result;
        const bool speech = hasSpeech(processed.transcript);
        if (!speech && !item.metadata.titleIsUserOwned && MeetingTitle::isAutomatic(item.metadata.title)) {
            try {
                services_.upkeep->nameSilentRecording(item.metadata, item.artifacts, store);
            } catch (const std::exception&) {
                // The guessed title stays; the note is there all the same.
            }
        }
        reloadMeetingsAfterUpdate(id);
        clearAutomaticFailures(id);
        logTranscription("finished id=" + idText + " result=success");
        if (processed.noteWriter == NoteWriterKind::extractive && !processed.writerRetryMayHelp)
            markRoughRetryDone(id, "declined");
        if (processed.skippedNoteParts > 0)
            logNoteWriting("note finished id=" + idText +
                           " partsNotSummarized=" + std::to_string(processed.skippedNoteParts));

        auto followUps = [this](const MeetingListItem& listed) {
            services_.upkeep->syncNoteToLinkedFolderIfNeeded(listed.id());
            services_.upkeep->sendFinishedNoteIfNeeded(listed);
            services_.upkeep->feedbackNoteFinished(listed);
            if (listed.metadata.status == MeetingStatus::ready)
                services_.upkeep->importedNoteIsReady(listed.id(), listed.metadata.title);
        };
        auto noteWasWritten = [this, id] {
            if (const auto* listed = listedMeeting(id))
                services_.cleanTranscripts->noteWasWritten(*listed);
        };

        if (!processed.heldForKeep) {
            const MeetingListItem* listed = autoNote && speech ? listedMeeting(id) : nullptr;
            if (listed) {
                const MeetingListItem forNote = *listed;
                const bool roughRetryWish =
                    processed.noteWriter == NoteWriterKind::extractive && roughRetryConditions.writerIsAvailable();
                bool written = false;
                {
                    auto enhancing = runAIEnhancement(forNote, std::nullopt, false, std::nullopt, std::nullopt, {},
                                                      std::nullopt, task->token());
                    written = co_await enhancing;
                }
                if (!written && roughRetryWish && !task->isCancelled()) {
                    // The AI note saved nothing: the rough note is written again here, in the same slot.
                    const auto preferences = transcriptionPreferences->snapshot();
                    try {
                        auto rewriting = onProcessingWorker(worker, [=] {
                            processor->rewriteNote(forNote.metadata, forNote.artifacts, store, preferences,
                                                   std::nullopt, {}, context);
                        });
                        co_await rewriting;
                    } catch (...) {
                        // The rough note stays; nothing to tell.
                    }
                    reloadMeetingsAfterUpdate(id);
                    if (const auto* again = listedMeeting(id))
                        followUps(MeetingListItem(*again));
                }
                outcome = NoteProgressOutcome::written;
                noteWasWritten();
            } else {
                if (const auto* again = listedMeeting(id))
                    followUps(MeetingListItem(*again));
                outcome = NoteProgressOutcome::written;
                noteWasWritten();
            }
        }
    }

    // --- End of every run: the progress, then the slot, each only while this run still owns it ---
    if (processingGeneration == generation && services_.noteProgress)
        services_.noteProgress->finish(id, outcome);
    if (processingGeneration == generation) {
        processingTask.reset();
        processingGeneration.reset();
        processingMeetingID.set(std::nullopt);
        if (fullPassMeetingID() == id)
            fullPassMeetingID.set(std::nullopt);
        fullPassHandOver->remove(id);
        writingNoteMeetingID.set(std::nullopt);
        isCancellingProcessing.set(false);
        noteWritingProgress.set(std::nullopt);
        if (enhancingMeetingID() != id && streamingNotes().count(id)) {
            auto streaming = streamingNotes();
            streaming.erase(id);
            streamingNotes.set(std::move(streaming));
        }
        drainProcessingQueue();
    }
    task->ended.set();
}

// --- Rough-note bookkeeping ---

void LumivaneAppModel::markRoughRetryDone(const Uuid& meetingID, const std::string& reason) {
    RoughRetryRecord{3, now()}.save(*services_.defaults, meetingID);
    logNoteWriting("rough note retry not planned id=" + meetingID.uuidString() + " reason=" + reason);
}

} // namespace lumivane
