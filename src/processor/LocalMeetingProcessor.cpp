#include "processor/LocalMeetingProcessor.h"
#include "processor/LocalMeetingProcessorRun.h"

#include "audio/AudioFileInspector.h"
#include "audio/AudioRetentionManager.h"
#include "audio/SteadyLevel.h"
#include "core/Edits/WrittenNoteReplacement.h"
#include "core/Library/ShortRecording.h"
#include "core/Notes/RawNotesParser.h"
#include "core/Processing/MeetingTitle.h"
#include "core/Processing/ProcessingDiagnostics.h"
#include "core/Speakers/SpeakerTimeline.h"
#include "core/Transcription/AppleSpeechTranscriber.h"
#include "core/Transcription/TranscriptNonSpeech.h"
#include "core/Transcription/WhisperCLITranscriber.h"
#include "core/Words/WordFixHints.h"
#include "core/base/TypeName.h"
#include "core/concurrency/Cancellation.h"
#include "platform/activity/SystemProcessActivity.h"
#include "platform/trash/SystemTrash.h"
#include "processor/NoteWritingMode.h"
#include "storage/MeetingDatabase.h"

#include <cmath>
#include <system_error>

namespace lumivane {

namespace {

void removeQuietly(const std::optional<std::filesystem::path>& directory) {
    if (!directory) return;
    std::error_code ignored;
    std::filesystem::remove_all(*directory, ignored);
}

std::vector<RawNote> readRawNotes(const MeetingArtifacts& artifacts, const ArtifactStore& store) {
    if (!std::filesystem::exists(artifacts.rawNotes())) return {};
    return RawNotesParser::parse(store.loadText(artifacts.rawNotes()));
}

struct WriterFlags {
    bool attemptOnDeviceWriter = true;
    bool attemptOnDeviceTitle = true;
};

WriterFlags writerFlags(const std::string& modeRaw, bool autoEnhancementWillRun) {
    const auto mode = noteWritingModeFromRaw(modeRaw).value_or(NoteWritingMode::onDevice);
    return {shouldAttemptOnDeviceWriter(mode, autoEnhancementWillRun),
            !autoEnhancementWillRun && mode != NoteWritingMode::neither};
}

// The spans of the meeting app's speaker timeline; a missing file gives none, an unreadable one none
// and (when `report`) a diagnostics line.
std::vector<SpeakerSpan> timelineSpans(const MeetingArtifacts& artifacts, const ArtifactStore& store, bool report) {
    try {
        const auto json = store.loadSpeakerTimeline(artifacts);
        if (!json) return {};
        return SpeakerTimeline::fromJson(*json).spans;
    } catch (const std::exception& error) {
        if (report) ProcessingDiagnostics::send("Speaker timeline unreadable, type=" + qualifiedTypeName(error));
        return {};
    }
}

} // namespace

ShortRecordingCheck ShortRecordingCheck::standard() {
    return {[](const MeetingArtifacts& artifacts, const MeetingMetadata& metadata) -> std::optional<double> {
        std::optional<double> longest;
        for (const auto& file : {artifacts.microphoneAudio(), artifacts.systemAudio()}) {
            try {
                const auto duration = AudioFileInspector::inspect(file).duration;
                if (std::isfinite(duration) && (!longest || duration > *longest)) longest = duration;
            } catch (...) {
                // A file that cannot be inspected does not count.
            }
        }
        return ShortRecordingGate::audioSeconds(longest, metadata);
    }};
}

LocalMeetingProcessor::LocalMeetingProcessor(Dependencies dependencies) : dependencies_(std::move(dependencies)) {
    if (!dependencies_.activity) dependencies_.activity = std::make_shared<SystemProcessActivity>();
    if (!dependencies_.trash) dependencies_.trash = std::make_shared<SystemTrash>();
    if (!dependencies_.networkRecorder) dependencies_.networkRecorder = NetworkRecorder::shared();
}

LocalMeetingProcessor::~LocalMeetingProcessor() { executor_.shutdown(); }

void LocalMeetingProcessor::log(const std::string& line, const std::string& category) const {
    if (dependencies_.diagnosticsLog) dependencies_.diagnosticsLog(line, category);
}

LocalMeetingProcessor::MeetingLease LocalMeetingProcessor::lease(const Uuid& meetingID, const RunContext& context) {
    std::unique_lock guard(leasesLock_);
    const bool free = leaseReleased_.wait(guard, context.stopToken(), [&] { return !meetingsInRun_.contains(meetingID); });
    if (!free) throw CancellationError();
    meetingsInRun_.insert(meetingID);
    return MeetingLease(*this, meetingID);
}

std::unique_ptr<ProcessActivity::Token> LocalMeetingProcessor::beginActivity() const {
    return dependencies_.activity->begin(activityReason);
}

// --- Shared routines ---

std::shared_ptr<Transcriber> LocalMeetingProcessor::makeTranscriber(const LocalTranscriptionPreferencesSnapshot& preferences) const {
    const auto& engine = dependencies_.speechEngine;
    const bool onDeviceRecogniser = engine && engine->isAvailable();
    bool useRecogniser = false;
    if (preferences.engine == LocalTranscriptionEngine::whisper)
        useRecogniser = onDeviceRecogniser &&
                        preferences.whisperModelResolution().kind == WhisperModelResolution::Kind::noMultilingualModel;
    else
        useRecogniser = onDeviceRecogniser;
    if (useRecogniser)
        return std::make_shared<AppleSpeechTranscriber>(
            AppleSpeechTranscriber::locale(preferences.language),
            WordFixHints::contextualStrings(preferences.wordFixes, preferences.wordsFolderID), engine);
    return std::make_shared<WhisperCLITranscriber>(preferences.whisperConfiguration());
}

std::filesystem::path LocalMeetingProcessor::validatedRegularFile(const std::filesystem::path& url) {
    const auto status = std::filesystem::symlink_status(url); // throws when the attributes cannot be read
    if (status.type() == std::filesystem::file_type::not_found)
        throw std::filesystem::filesystem_error("No such file", url, std::make_error_code(std::errc::no_such_file_or_directory));
    if (status.type() != std::filesystem::file_type::regular) throw LocalMeetingProcessorError::unsafeArtifact(url);
    return url;
}

LocalMeetingProcessor::TranscriptionMicrophone LocalMeetingProcessor::microphoneForTranscription(
    const std::filesystem::path& url) const {
    if (!dependencies_.steadyLevel || !dependencies_.steadyLevel->isMarkedMoved(url)) return {url, std::nullopt};
    try {
        const auto [copy, folder] = SteadyLevelCopy::temporaryCopy(url);
        log("levelled copy made for transcription", "call-detection");
        return {copy, folder};
    } catch (...) {
        log("levelled copy failed, raw file used", "call-detection");
        return {url, std::nullopt};
    }
}

std::shared_ptr<NoteWorkCache> LocalMeetingProcessor::workCache(const Uuid& meetingID, const MeetingArtifacts& artifacts,
                                                                const ArtifactStore& store) {
    std::optional<StoredNoteChunks> stored;
    if (std::filesystem::exists(artifacts.partialNoteChunks())) {
        try {
            stored = StoredNoteChunks::fromJSON(store.loadPartialNoteChunks(artifacts));
        } catch (const std::exception& error) {
            ProcessingDiagnostics::send("Partial note chunks unreadable, type=" + qualifiedTypeName(error));
        }
    }
    return std::make_shared<NoteWorkCache>(meetingID, std::move(stored), [store, artifacts](const StoredNoteChunks& chunks) {
        store.savePartialNoteChunks(chunks.toJSON(), artifacts);
    });
}

void LocalMeetingProcessor::verifyArtifacts(const MeetingProcessingResult& result, const MeetingArtifacts& artifacts,
                                            const ArtifactStore& store) {
    const auto transcript = store.loadTranscript(artifacts);
    const auto summary = store.loadText(artifacts.smartSummary());
    const auto prompt = store.loadText(artifacts.enhancementPrompt());
    if (transcript != result.transcript || summary != result.smartSummary || prompt != result.enhancementPrompt)
        throw LocalMeetingProcessorError::artifactVerificationFailed();
}

void LocalMeetingProcessor::removeWorkFileIfDone(const MeetingProcessingResult& result, const MeetingArtifacts& artifacts,
                                                 const ArtifactStore& store) {
    if (result.noteWriter != NoteWriterKind::onDeviceModel || result.skippedNoteParts != 0) return;
    try {
        store.removePartialNoteChunks(artifacts);
    } catch (const std::exception& error) {
        ProcessingDiagnostics::send("Partial note chunks cleanup failed, type=" + qualifiedTypeName(error));
    }
}

namespace {

// Given to the pipeline when the transcript is already in hand: asked to transcribe, it refuses.
class UnusedLiveTranscriber final : public Transcriber {
public:
    std::vector<TranscriptSegment> transcribe(const std::filesystem::path&, AudioChannel, const RunContext&) override {
        throw LocalMeetingProcessorError::artifactVerificationFailed();
    }
};

} // namespace

// --- Pieces of a run ---

LocalMeetingProcessor::Admission LocalMeetingProcessor::admit(const MeetingArtifacts& artifacts, const ArtifactStore& store) {
    return executor_.sync([&] {
        const auto validated = store.artifacts(artifacts.directory());
        MeetingArtifacts again;
        try {
            again = store.artifacts(validated.directory());
        } catch (...) {
            throw LocalMeetingProcessorError::artifactsOutsideStore(validated.directory());
        }
        return Admission{validated, store.loadMetadata(again)};
    });
}

std::optional<MeetingSpeakerLabeler> LocalMeetingProcessor::speakerLabeler(
    const MeetingMetadata& meeting, const MeetingArtifacts& validated, const ArtifactStore& store,
    const std::optional<SpeakerLabelingSettings>& settings, const std::filesystem::path& microphone,
    const std::filesystem::path& system, std::int64_t offsetMilliseconds) const {
    if (!settings) return std::nullopt;
    auto spans = timelineSpans(validated, store, true);
    if (spans.empty() && !settings->voiceSplit) return std::nullopt;
    const MeetingSpeakerLabeler::Diagnostics diagnostics = [](const std::string& line) { ProcessingDiagnostics::send(line); };
    const auto diarizer = settings->voiceSplit ? settings->diarizer : nullptr;
    MeetingSpeakerLabeler labeler(meeting.captureMode, std::move(spans), diarizer,
                                  meeting.captureMode == MeetingCaptureMode::conversation ? system : microphone,
                                  offsetMilliseconds, offsetMilliseconds, diagnostics);
    const auto upgraded = MeetingProcessingPipeline::upgradedToCallMilliseconds(meeting);
    if (settings->voiceSplit && upgraded && *upgraded - offsetMilliseconds > 0) {
        labeler.roomPasses.emplace_back(MeetingCaptureMode::inPerson, std::vector<SpeakerSpan>{},
                                        std::make_shared<RoomPartDiarizer>(settings->diarizer, *upgraded - offsetMilliseconds),
                                        microphone, offsetMilliseconds, offsetMilliseconds, diagnostics);
    }
    return labeler;
}

MeetingProcessingPipeline LocalMeetingProcessor::pipeline(std::shared_ptr<Transcriber> transcriber,
                                                          std::optional<MeetingSpeakerLabeler> labeler) const {
    MeetingProcessingPipeline built;
    built.transcriber = std::move(transcriber);
    built.promptBuilder = EnhancementPromptBuilder(EnhancementPromptBuilder::currentTimeZone(), std::nullopt);
    built.titleGenerator = dependencies_.titleGenerator;
    built.noteGenerator = dependencies_.noteGenerator;
    built.cachedNoteGenerator = dependencies_.cachedNoteGenerator;
    built.speakerLabeler = std::move(labeler);
    built.mergeAhead = dependencies_.mergeAhead;
    built.finishing = dependencies_.finishing;
    return built;
}

// --- process ---

MeetingProcessingResult LocalMeetingProcessor::process(const MeetingMetadata& meeting, const MeetingArtifacts& artifacts,
                                                       const ArtifactStore& store,
                                                       const LocalTranscriptionPreferencesSnapshot& preferences,
                                                       const ProcessOptions& options, const RunContext& context) {
    const auto held = lease(meeting.id, context);
    const auto [validated, admitted] = admit(artifacts, store);
    if (admitted.id != meeting.id) throw LocalMeetingProcessorError::meetingIdentifierMismatch(meeting.id, admitted.id);
    if (admitted.status == MeetingStatus::recording) throw LocalMeetingProcessorError::meetingIsStillRecording();
    if (admitted.awaitingKeep && admitted.status == MeetingStatus::ready) throw LocalMeetingProcessorError::waitingForKeep();
    if (admitted.pendingResumedPart || (admitted.resumedAt && !admitted.resumedAt->empty()))
        throw LocalMeetingProcessorError::resumedMeetingCannotBeRebuilt();

    std::unique_ptr<ProcessActivity::Token> activity;
    std::optional<std::filesystem::path> copyDirectory;
    const auto cleanUp = [&] {
        removeQuietly(std::exchange(copyDirectory, std::nullopt));
        activity.reset();
    };
    try {
        auto processing = admitted;
        processing.status = MeetingStatus::processing;
        store.save(processing, validated);
        if (dependencies_.database) dependencies_.database->upsertMeeting(processing);

        const auto rawNotes = readRawNotes(validated, store);
        if (options.existingTranscript && options.existingTranscript->meetingID != processing.id)
            throw LocalMeetingProcessorError::meetingIdentifierMismatch(processing.id, options.existingTranscript->meetingID);
        const bool runTranscribed = !options.existingTranscript;

        std::shared_ptr<Transcriber> transcriber;
        if (options.transcriber)
            transcriber = options.transcriber;
        else if (options.existingTranscript)
            transcriber = std::make_shared<UnusedLiveTranscriber>();
        else if (dependencies_.fullPassTranscriber)
            transcriber = dependencies_.fullPassTranscriber;
        else
            transcriber = makeTranscriber(preferences.scoped(admitted.folderID, admitted.transcriptionLanguage));

        const auto run = pipeline(transcriber, speakerLabeler(admitted, validated, store, options.speakerLabeling,
                                                              validated.microphoneAudio(), validated.systemAudio(), 0));

        std::optional<TranscriptDocument> inHand = options.existingTranscript;
        if (options.shortRecordingCheck && ShortRecording::applies(admitted)) {
            if (!inHand) {
                const auto microphone = validatedRegularFile(validated.microphoneAudio());
                const auto chosen = microphoneForTranscription(microphone);
                copyDirectory = chosen.directory;
                const auto system = validatedRegularFile(validated.systemAudio());
                inHand = run.transcribeOnly(processing, chosen.url, system, context);
                removeQuietly(std::exchange(copyDirectory, std::nullopt));
            }
            context.throwIfCancelled();
            const auto seconds = options.shortRecordingCheck->audioSeconds
                                     ? options.shortRecordingCheck->audioSeconds(validated, processing)
                                     : std::nullopt;
            const auto words = ShortRecording::wordCount(inHand->segments);
            if (ShortRecording::isVeryShort(seconds, words))
                return heldResult(*inHand, processing, validated, rawNotes, seconds, store, context);
        }

        processing.awaitingKeep = false;
        const auto flags = writerFlags(preferences.noteWritingModeRaw, options.autoEnhancementWillRun);
        activity = beginActivity();
        // Stored chunk notes only reach a writer that can resume them; drafts replace the work file.
        const bool resumesChunks = dependencies_.cachedNoteGenerator && flags.attemptOnDeviceWriter;
        std::optional<StoredNoteChunks> partialNoteChunks;
        if (resumesChunks && !options.drafts && std::filesystem::exists(validated.partialNoteChunks())) {
            try {
                partialNoteChunks = StoredNoteChunks::fromJSON(store.loadPartialNoteChunks(validated));
            } catch (const std::exception& error) {
                ProcessingDiagnostics::send("Partial note chunks unreadable, type=" + qualifiedTypeName(error));
            }
        }
        const DraftsOnce::Load drafts = resumesChunks ? options.drafts : DraftsOnce::Load();
        const auto cache = workCache(processing.id, validated, store);
        const auto bound = NoteWorkCache::binding(context, cache);

        MeetingProcessingResult result;
        if (!inHand) {
            const auto microphone = validatedRegularFile(validated.microphoneAudio());
            const auto chosen = microphoneForTranscription(microphone);
            copyDirectory = chosen.directory;
            const auto system = validatedRegularFile(validated.systemAudio());
            ProcessingCallbacks callbacks;
            callbacks.onNoteProgress = options.onNoteProgress;
            callbacks.onTranscriptionComplete = options.onTranscriptionComplete;
            callbacks.onStage = options.onStage;
            callbacks.onTranscriptAvailable = [store, validated, handOver = options.fullPassHandOver,
                                               id = admitted.id](const TranscriptDocument& transcript) {
                store.save(transcript, validated);
                if (handOver && handOver->consume(id)) throw FullPassHandedOver(transcript);
            };
            result = run.process(processing, chosen.url, system, rawNotes, preferences.writerProfile, preferences.noteLanguage,
                                 callbacks, flags.attemptOnDeviceWriter, flags.attemptOnDeviceTitle, bound,
                                 partialNoteChunks, drafts);
        } else {
            store.save(*inHand, validated);
            if (runTranscribed && options.fullPassHandOver && options.fullPassHandOver->consume(processing.id)) {
                const auto named = run.namingSpeakers(*inHand, options.onStage, context);
                if (named != *inHand) store.save(named, validated);
                activity.reset();
                throw FullPassHandedOver(named);
            }
            if (options.onTranscriptionComplete) options.onTranscriptionComplete();
            const bool noteBeforeNames = flags.attemptOnDeviceWriter && timelineSpans(validated, store, false).empty();
            ProcessingCallbacks callbacks;
            callbacks.onNoteProgress = options.onNoteProgress;
            callbacks.onStage = options.onStage;
            callbacks.onSpeakersNamed = [store, validated](const TranscriptDocument& named) { store.save(named, validated); };
            result = run.processWithExistingTranscript(processing, *inHand, rawNotes, preferences.writerProfile,
                                                       preferences.noteLanguage, callbacks, flags.attemptOnDeviceWriter,
                                                       flags.attemptOnDeviceTitle, noteBeforeNames, {}, bound,
                                                       partialNoteChunks, drafts);
        }
        removeQuietly(std::exchange(copyDirectory, std::nullopt));

        SaveOptions saving;
        saving.retentionMicrophone = validated.microphoneAudio();
        saving.retentionSystem = validated.systemAudio();
        saveResult(result, validated, processing, rawNotes, preferences, saving, store, context);
        activity.reset();
        return result;
    } catch (const FullPassHandedOver& handedOver) {
        cleanUp();
        if (dependencies_.database) {
            try {
                dependencies_.database->replaceTranscript(handedOver.transcript);
            } catch (...) {
                // The index keeps its previous transcript; the folder holds the handed-over one.
            }
        }
        throw;
    } catch (const CancellationError&) {
        cleanUp();
        restore(admitted, validated, store);
        throw CancellationError();
    } catch (...) {
        cleanUp();
        restore(admitted, validated, store);
        throw;
    }
}

MeetingProcessingResult LocalMeetingProcessor::heldResult(const TranscriptDocument& transcript,
                                                          const MeetingMetadata& processing,
                                                          const MeetingArtifacts& validated,
                                                          const std::vector<RawNote>& rawNotes, std::optional<double> seconds,
                                                          const ArtifactStore& store, const RunContext& context) {
    context.throwIfCancelled();
    const auto heldFolder = store.artifacts(validated.directory());
    const auto latest = store.loadMetadata(heldFolder);
    if (latest.id != processing.id) throw LocalMeetingProcessorError::meetingIdentifierMismatch(processing.id, latest.id);
    store.save(transcript, heldFolder);
    if (dependencies_.database) {
        dependencies_.database->replaceTranscript(transcript);
        dependencies_.database->replaceRawNotes(rawNotes, processing.id);
    }
    auto record = processing;
    record.status = MeetingStatus::ready;
    record.awaitingKeep = true;
    record.title = latest.title;
    record.titleIsUserOwned = latest.titleIsUserOwned;
    record.titleIsGuess = latest.titleIsGuess;
    record.folderID = latest.folderID;
    store.save(record, heldFolder);
    if (dependencies_.database) dependencies_.database->upsertMeeting(record);
    const auto words = ShortRecording::wordCount(transcript.segments);
    log("short recording held id=" + processing.id.uuidString() +
            " seconds=" + (seconds ? std::to_string(static_cast<long long>(std::trunc(*seconds))) : std::string("unknown")) +
            " words=" + std::to_string(words),
        "transcription");
    MeetingProcessingResult result;
    result.transcript = transcript;
    result.noteWriter = NoteWriterKind::extractive;
    result.heldForKeep = true;
    result.skippedNoteParts = 0;
    result.writerRetryMayHelp = true;
    return result;
}

void LocalMeetingProcessor::saveResult(const MeetingProcessingResult& result, const MeetingArtifacts& validated,
                                       const MeetingMetadata& processing, const std::vector<RawNote>& rawNotes,
                                       const LocalTranscriptionPreferencesSnapshot& preferences, const SaveOptions& options,
                                       const ArtifactStore& store, const RunContext& context) {
    context.throwIfCancelled();
    const auto folder = store.artifacts(validated.directory());
    const auto onDisk = store.loadMetadata(folder);
    if (onDisk.id != processing.id) throw LocalMeetingProcessorError::meetingIdentifierMismatch(processing.id, onDisk.id);
    store.save(result.transcript, folder);
    prepareToReplaceWrittenNote(store, folder.smartSummary(), folder, processing.id, false, "00000000", context.clock().now());
    store.saveText(result.smartSummary, folder.smartSummary());
    store.saveText(result.enhancementPrompt, folder.enhancementPrompt());
    verifyArtifacts(result, folder, store);

    // A resumed meeting whose note was already improved keeps the improved note in the index.
    const bool improved = options.part && std::filesystem::exists(folder.enhancedNotes());
    if (const auto& database = dependencies_.database) {
        const auto noteText = improved ? store.loadText(folder.enhancedNotes()) : result.smartSummary;
        database->replaceTranscript(result.transcript);
        database->replaceRawNotes(rawNotes, processing.id);
        database->saveEnhancedNotes(noteText, processing.id, context.clock().now());
        const auto indexed = database->loadTranscript(processing.id);
        if (!indexed || indexed->segments != TranscriptNonSpeech::speechOnly(result.transcript).segments)
            throw LocalMeetingProcessorError::databaseVerificationFailed();
        const auto note = database->loadEnhancedNotes(processing.id);
        if (!note || note->markdown != noteText) throw LocalMeetingProcessorError::databaseVerificationFailed();
    }

    auto final = processing;
    final.status = MeetingStatus::ready;
    final.noteWriter = result.noteWriter;
    if (const auto* part = options.part) {
        final.endedAt = part->endedAt;
        auto resumed = final.resumedAt.value_or(std::vector<Instant>{});
        resumed.push_back(part->startedAt);
        final.resumedAt = std::move(resumed);
        final.totalDurationSeconds = part->totalDurationSeconds;
        final.pendingResumedPart.reset();
        if (improved) final.enhancedNoteIsStale = true;
    }
    // The latest record is read and the final one saved in one stretch on the processor, so a rename or
    // a move made meanwhile is kept.
    executor_.sync([&] {
        const auto latest = store.loadMetadata(folder);
        final.titleIsUserOwned = latest.titleIsUserOwned;
        std::string title = latest.title;
        if (!latest.titleIsUserOwned && MeetingTitle::isAutomatic(latest.title))
            if (const auto usable = MeetingTitle::usable(result.suggestedTitle)) title = *usable;
        final.title = title;
        final.titleIsGuess =
            latest.titleIsUserOwned || latest.titleIsGuess ? latest.titleIsGuess : final.title != latest.title;
        final.folderID = latest.folderID;
        store.save(final, folder);
    });
    dependencies_.networkRecorder->noteWritten(processing.id);
    if (dependencies_.database) dependencies_.database->upsertMeeting(final);

    if (!options.retentionNeedsBothFiles ||
        (std::filesystem::exists(options.retentionMicrophone) && std::filesystem::exists(options.retentionSystem))) {
        AudioRetentionManager::apply(
            preferences.retainAudioForever ? AudioRetentionPolicy::forever : AudioRetentionPolicy::deleteAfterProcessing,
            options.retentionMicrophone, options.retentionSystem, *dependencies_.trash);
    }
    removeWorkFileIfDone(result, folder, store);
}

void LocalMeetingProcessor::restore(const MeetingMetadata& admitted, const MeetingArtifacts& validated,
                                    const ArtifactStore& store) noexcept {
    auto copy = admitted;
    try {
        const auto latest = store.loadMetadata(validated);
        // A record that now names another meeting is left alone: writing ours over it would lose it.
        if (latest.id != admitted.id) return;
        copy.folderID = latest.folderID;
        copy.title = latest.title;
    } catch (...) {
        // Unreadable: the admitted record is written back as it was.
    }
    try {
        store.save(copy, validated);
    } catch (...) {
    }
    if (dependencies_.database) {
        try {
            dependencies_.database->upsertMeeting(copy);
        } catch (...) {
        }
    }
}

} // namespace lumivane
