#include "processor/LocalMeetingProcessor.h"
#include "processor/LocalMeetingProcessorRun.h"

#include "core/Notes/RawNotesParser.h"
#include "core/Processing/MeetingTitle.h"
#include "core/Processing/ProcessingDiagnostics.h"
#include "core/Transcription/TranscriptMerger.h"
#include "core/base/TypeName.h"
#include "core/concurrency/Cancellation.h"
#include "processor/NoteWritingMode.h"
#include "storage/MeetingDatabase.h"

namespace lumivane {

MeetingProcessingResult LocalMeetingProcessor::processResumedPart(
    const MeetingMetadata& meeting, const std::optional<TranscriptDocument>& existingPartTranscript,
    const MeetingArtifacts& artifacts, const ArtifactStore& store, const LocalTranscriptionPreferencesSnapshot& preferences,
    const ResumedPartOptions& options, const RunContext& context) {
    const auto held = lease(meeting.id, context);
    const auto [validated, admitted] = admit(artifacts, store);
    if (admitted.id != meeting.id) throw LocalMeetingProcessorError::meetingIdentifierMismatch(meeting.id, admitted.id);
    if (admitted.status == MeetingStatus::recording) throw LocalMeetingProcessorError::meetingIsStillRecording();
    if (!admitted.pendingResumedPart) throw LocalMeetingProcessorError::noResumedPartToMerge();
    const PendingResumedPart part = *admitted.pendingResumedPart;

    std::unique_ptr<ProcessActivity::Token> activity;
    try {
        auto processing = admitted;
        processing.status = MeetingStatus::processing;
        processing.awaitingKeep = false;
        store.save(processing, validated);
        if (dependencies_.database) dependencies_.database->upsertMeeting(processing);

        const auto transcriber = options.transcriber
                                     ? options.transcriber
                                     : makeTranscriber(preferences.scoped(admitted.folderID, admitted.transcriptionLanguage));
        std::vector<RawNote> rawNotes;
        if (std::filesystem::exists(validated.rawNotes()))
            rawNotes = RawNotesParser::parse(store.loadText(validated.rawNotes()));

        const auto saved = store.loadTranscript(validated);
        if (saved.meetingID != admitted.id)
            throw LocalMeetingProcessorError::meetingIdentifierMismatch(admitted.id, saved.meetingID);
        if (part.baseSegmentCount < 0 || saved.segments.size() < static_cast<std::size_t>(part.baseSegmentCount))
            throw LocalMeetingProcessorError::resumedTranscriptChanged();
        const std::vector<TranscriptSegment> base(saved.segments.begin(), saved.segments.begin() + part.baseSegmentCount);

        const auto microphone = validatedRegularFile(validated.microphoneAudio(part.number));
        const auto system = validatedRegularFile(validated.systemAudio(part.number));

        const auto run = pipeline(transcriber, speakerLabeler(admitted, validated, store, options.speakerLabeling, microphone,
                                                              system, part.offsetMilliseconds));
        const auto cache = workCache(admitted.id, validated, store);
        activity = beginActivity();
        const auto flags = [&] {
            const auto mode = noteWritingModeFromRaw(preferences.noteWritingModeRaw).value_or(NoteWritingMode::onDevice);
            return std::pair{shouldAttemptOnDeviceWriter(mode, options.autoEnhancementWillRun),
                             !options.autoEnhancementWillRun && mode != NoteWritingMode::neither};
        }();
        const auto bound = NoteWorkCache::binding(context, cache);

        MeetingProcessingResult result;
        ProcessingCallbacks callbacks;
        callbacks.onNoteProgress = options.onNoteProgress;
        callbacks.onStage = options.onStage;
        if (!existingPartTranscript) {
            callbacks.onTranscriptionComplete = options.onTranscriptionComplete;
            result = run.processResumedPart(processing, base, saved.speakers(), microphone, system, part.offsetMilliseconds,
                                            rawNotes, preferences.writerProfile, preferences.noteLanguage, callbacks,
                                            flags.first, flags.second, bound);
        } else {
            if (existingPartTranscript->meetingID != admitted.id)
                throw LocalMeetingProcessorError::meetingIdentifierMismatch(admitted.id, existingPartTranscript->meetingID);
            const TranscriptDocument merged(
                admitted.id,
                TranscriptMerger::appendingResumedPart(existingPartTranscript->segments, base, part.offsetMilliseconds),
                saved.speakers());
            result = run.processWithExistingTranscript(processing, merged, rawNotes, preferences.writerProfile,
                                                       preferences.noteLanguage, callbacks, flags.first, flags.second,
                                                       false, {}, bound);
            if (options.onTranscriptionComplete) options.onTranscriptionComplete();
        }

        SaveOptions saving;
        saving.part = &part;
        saving.retentionMicrophone = microphone;
        saving.retentionSystem = system;
        saving.retentionNeedsBothFiles = false;
        saveResult(result, validated, processing, rawNotes, preferences, saving, store, context);
        activity.reset();
        return result;
    } catch (const CancellationError&) {
        activity.reset();
        restore(admitted, validated, store);
        throw CancellationError();
    } catch (...) {
        activity.reset();
        restore(admitted, validated, store);
        throw;
    }
}

void LocalMeetingProcessor::rewriteNote(const MeetingMetadata& meeting, const MeetingArtifacts& artifacts,
                                        const ArtifactStore& store, const LocalTranscriptionPreferencesSnapshot& preferences,
                                        const std::optional<MeetingTemplate>& meetingTemplate,
                                        const NoteProgress& onNoteProgress, const RunContext& context) {
    // A rewrite asked for while the meeting is being processed waits for that run to end.
    const auto held = lease(meeting.id, context);
    const auto [validated, admitted] = admit(artifacts, store);
    if (admitted.id != meeting.id) throw LocalMeetingProcessorError::meetingIdentifierMismatch(meeting.id, admitted.id);
    if (admitted.status == MeetingStatus::recording) throw LocalMeetingProcessorError::meetingIsStillRecording();
    if (admitted.status != MeetingStatus::ready) throw LocalMeetingProcessorError::meetingIsNotReady();
    if (admitted.awaitingKeep) throw LocalMeetingProcessorError::waitingForKeep();

    validatedRegularFile(validated.transcript());
    const auto transcript = store.loadTranscript(validated);
    const auto activity = beginActivity();

    std::vector<RawNote> rawNotes;
    if (std::filesystem::exists(validated.rawNotes())) {
        try {
            rawNotes = RawNotesParser::parse(store.loadText(validated.rawNotes()));
        } catch (...) {
            // Written from the transcript alone.
        }
    }

    const auto bound = NoteWorkCache::binding(context, workCache(admitted.id, validated, store));
    const NoteGenerator templated = meetingTemplate && dependencies_.templatedNoteGenerator
                                        ? dependencies_.templatedNoteGenerator(*meetingTemplate)
                                        : NoteGenerator{};
    const auto written = MeetingProcessingPipeline::rewriteNote(
        admitted, transcript, rawNotes, preferences.writerProfile, preferences.noteLanguage, onNoteProgress,
        dependencies_.noteGenerator, templated, dependencies_.titleGenerator, dependencies_.finishing, bound);

    context.throwIfCancelled();
    const bool improved = std::filesystem::exists(validated.enhancedNotes());
    if (!improved && dependencies_.database)
        dependencies_.database->saveEnhancedNotes(written.markdown, admitted.id, context.clock().now());
    context.throwIfCancelled();
    const auto before = store.loadMetadata(validated);
    if (before.id != admitted.id) throw LocalMeetingProcessorError::meetingIdentifierMismatch(admitted.id, before.id);

    auto rewritten = before;
    if (!before.titleIsUserOwned && MeetingTitle::isRewriteable(before.title)) {
        if (const auto usable = MeetingTitle::usable(written.title.empty() ? std::nullopt : std::optional(written.title))) {
            if (*usable != before.title) rewritten.titleIsGuess = true;
            rewritten.title = *usable;
        }
    }
    rewritten.noteWriter = NoteWriterKind::onDeviceModel;

    try {
        store.save(rewritten, validated);
        if (dependencies_.database) dependencies_.database->upsertMeeting(rewritten);
        context.throwIfCancelled();
        store.saveText(written.markdown, validated.smartSummary());
    } catch (...) {
        try {
            auto latest = store.loadMetadata(validated);
            if (latest.id == admitted.id) {
                latest.noteWriter = before.noteWriter;
                if (latest.title == rewritten.title) latest.title = before.title;
                try {
                    store.save(latest, validated);
                } catch (...) {
                }
                if (dependencies_.database) {
                    try {
                        dependencies_.database->upsertMeeting(latest);
                    } catch (...) {
                    }
                }
            }
        } catch (...) {
        }
        if (!improved) {
            try {
                const auto previous = store.loadText(validated.smartSummary());
                if (dependencies_.database) dependencies_.database->saveEnhancedNotes(previous, admitted.id, context.clock().now());
            } catch (...) {
            }
        }
        throw;
    }

    if (written.skippedParts == 0) {
        try {
            store.removePartialNoteChunks(validated);
        } catch (const std::exception& error) {
            ProcessingDiagnostics::send("Partial note chunks cleanup failed, type=" + qualifiedTypeName(error));
        }
    }
}

} // namespace lumivane
