#include "core/Processing/MeetingProcessingPipeline.h"

#include "core/Gemma/GemmaPlan.h"
#include "core/Library/ShortRecording.h"
#include "core/Localization/Localization.h"
#include "core/OnDeviceNotes/NoteWorkCache.h"
#include "core/OnDeviceNotes/OnDeviceModelFailure.h"
#include "core/Processing/MeetingTitle.h"
#include "core/Processing/ProcessingDiagnostics.h"
#include "core/Transcription/SpeakerBleedFilter.h"
#include "core/Transcription/TranscriptHallucinations.h"
#include "core/Transcription/TranscriptMerger.h"
#include "core/Transcription/TranscriptNonSpeech.h"
#include "core/Transcription/TranscriptionError.h"
#include "core/concurrency/Cancellation.h"
#include "core/text/UnicodeText.h"

#include <cmath>
#include <cxxabi.h>
#include <atomic>
#include <future>
#include <mutex>

namespace lumivane {

namespace {

std::string qualifiedTypeName(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
        std::string name = status == 0 && demangled ? demangled : typeid(e).name();
        std::free(demangled);
        return text::replacingAll(name, "::", ".");
    } catch (...) {
        return "unknown";
    }
}

NoteFinishing::Split splitMarks(const NoteFinishing& finishing, const std::vector<RawNote>& rawNotes) {
    if (finishing.splitMarks) return finishing.splitMarks(rawNotes);
    return {{}, rawNotes};
}

std::string finished(const NoteFinishing& finishing, std::string note, const std::vector<RawNote>& marks,
                     const TranscriptDocument& transcript, const MeetingMetadata& meeting) {
    if (finishing.appendMarks) note = finishing.appendMarks(note, marks, transcript);
    if (finishing.appendPrepTicks) note = finishing.appendPrepTicks(note, meeting);
    return note;
}

// The writer's footer closes the note unless it is blank.
std::string withWriterFooter(const std::string& note, const std::optional<std::string>& footer) {
    if (!footer) return note;
    const auto trimmed = text::trimmed(*footer);
    return trimmed.empty() ? note : GemmaPlan::withFooter(note, trimmed);
}

// The run with a work cache for the meeting: the caller's when it bound one, else a fresh empty one
// that merging ahead and the note step share for the rest of the run.
RunContext withWorkCache(const RunContext& context, const Uuid& meetingID) {
    if (NoteWorkCache::current(context, meetingID)) return context;
    return NoteWorkCache::binding(context, std::make_shared<NoteWorkCache>(meetingID, std::nullopt));
}

DraftsOnce::Load savedChunks(const std::optional<StoredNoteChunks>& partialNoteChunks, const DraftsOnce::Load& drafts) {
    if (drafts) return drafts;
    return [partialNoteChunks] { return partialNoteChunks; };
}

// Title failures are named by the on-device model's failure categories.
std::string failureCategory(std::exception_ptr error) { return OnDeviceModelFailure::classify(error).name(); }

} // namespace

std::optional<int64_t> MeetingProcessingPipeline::upgradedToCallMilliseconds(const MeetingMetadata& meeting) {
    if (meeting.captureMode != MeetingCaptureMode::conversation || !meeting.upgradedToCallAt) return std::nullopt;
    const double seconds = *meeting.upgradedToCallAt;
    if (!std::isfinite(seconds) || seconds < 0) return std::nullopt;
    return static_cast<int64_t>(std::round(seconds * 1000));
}

std::vector<TranscriptSegment> MeetingProcessingPipeline::mergedRecordingSegments(
    const std::vector<TranscriptSegment>& microphone, const std::vector<TranscriptSegment>& system,
    MeetingCaptureMode captureMode, std::optional<int64_t> roomUntilMilliseconds) {
    const auto cleanMicrophone = TranscriptHallucinations::clean(microphone);
    if (captureMode == MeetingCaptureMode::inPerson) {
        std::vector<TranscriptSegment> room;
        for (const auto& segment : TranscriptMerger::merge({cleanMicrophone}))
            room.push_back(TranscriptSegment::make(segment.startMilliseconds, segment.endMilliseconds,
                                                   AudioChannel::microphone, std::string("Room"), segment.text));
        return room;
    }
    const auto cleanSystem = TranscriptHallucinations::clean(system);
    if (!roomUntilMilliseconds || *roomUntilMilliseconds <= 0)
        return TranscriptMerger::merge({SpeakerBleedFilter::removeBleed(cleanMicrophone, cleanSystem), cleanSystem});
    std::vector<TranscriptSegment> early;
    std::vector<TranscriptSegment> late;
    for (const auto& segment : cleanMicrophone)
        (segment.startMilliseconds < *roomUntilMilliseconds ? early : late).push_back(segment);
    return TranscriptMerger::merge({mergedRecordingSegments(early, {}, MeetingCaptureMode::inPerson, std::nullopt),
                                    SpeakerBleedFilter::removeBleed(late, cleanSystem), cleanSystem});
}

std::vector<TranscriptSegment> MeetingProcessingPipeline::transcribeRecording(const MeetingMetadata& meeting,
                                                                              const std::filesystem::path& microphoneAudio,
                                                                              const std::optional<std::filesystem::path>& systemAudio,
                                                                              int64_t partOffsetMilliseconds,
                                                                              const RunContext& context) const {
    std::vector<TranscriptSegment> merged;
    if (meeting.captureMode == MeetingCaptureMode::inPerson) {
        const auto microphone = transcriber->transcribe(microphoneAudio, AudioChannel::microphone, context);
        merged = mergedRecordingSegments(microphone, {}, MeetingCaptureMode::inPerson, std::nullopt);
    } else {
        // Both channels at once; the system channel on its own thread, stopped with the run or when the
        // microphone fails, and always joined before this returns.
        LinkedStopSource systemStop(context.stopToken());
        auto systemTask = std::async(std::launch::async, [&] {
            if (!systemAudio) return std::vector<TranscriptSegment>();
            return transcriber->transcribe(*systemAudio, AudioChannel::system, context.withStopToken(systemStop.token()));
        });
        std::vector<TranscriptSegment> microphone;
        try {
            microphone = transcriber->transcribe(microphoneAudio, AudioChannel::microphone, context);
        } catch (...) {
            systemStop.requestStop();
            systemTask.wait();
            throw;
        }
        const auto system = systemTask.get();
        std::optional<int64_t> roomLimit;
        if (const auto upgraded = upgradedToCallMilliseconds(meeting))
            roomLimit = std::max<int64_t>(*upgraded - partOffsetMilliseconds, 0);
        merged = mergedRecordingSegments(microphone, system, meeting.captureMode, roomLimit);
    }
    if (merged.empty()) throw TranscriptionError();
    return merged;
}

TranscriptDocument MeetingProcessingPipeline::namingSpeakers(const TranscriptDocument& transcript,
                                                             const std::function<void(const NoteStageEvent&)>& onStage,
                                                             const RunContext& context) const {
    if (!speakerLabeler) return transcript;
    if (onStage) onStage(NoteStageEvent::namingSpeakers());
    return speakerLabeler->label(transcript, context);
}

TranscriptDocument MeetingProcessingPipeline::namingSpeakers(
    const TranscriptDocument& transcript, const MeetingMetadata& meeting, const std::vector<RawNote>& rawNotes,
    const std::optional<std::string>& profile, const std::optional<std::string>& noteLanguage, DraftsOnce& drafts,
    bool mergingAhead, const std::function<void(const NoteStageEvent&)>& onStage, const RunContext& context) const {
    if (!mergingAhead || !mergeAhead || !speakerLabeler) return namingSpeakers(transcript, onStage, context);
    const auto typed = splitMarks(finishing, rawNotes).typed;
    std::atomic<bool> namingEnded{false};
    auto merging = std::async(std::launch::async, [&] {
        const auto saved = drafts.value(context);
        if (namingEnded) return;
        mergeAhead(meeting, transcript, typed, profile, noteLanguage, saved, [&] { return namingEnded.load(); }, context);
    });
    TranscriptDocument named;
    try {
        if (onStage) onStage(NoteStageEvent::namingSpeakers());
        named = speakerLabeler->label(transcript, context);
    } catch (...) {
        namingEnded = true;
        merging.wait();
        throw;
    }
    namingEnded = true;
    merging.get();
    return named;
}

MeetingProcessingResult MeetingProcessingPipeline::process(const MeetingMetadata& meeting,
                                                           const std::filesystem::path& microphoneAudio,
                                                           const std::filesystem::path& systemAudio,
                                                           const std::vector<RawNote>& rawNotes,
                                                           const std::optional<std::string>& profile,
                                                           const std::optional<std::string>& noteLanguage,
                                                           const ProcessingCallbacks& callbacks, bool attemptOnDeviceWriter,
                                                           bool attemptOnDeviceTitle, const RunContext& context,
                                                           const std::optional<StoredNoteChunks>& partialNoteChunks,
                                                           const DraftsOnce::Load& drafts) const {
    if (callbacks.onStage) callbacks.onStage(NoteStageEvent::transcribing());
    const auto segments = transcribeRecording(meeting, microphoneAudio, systemAudio, 0, context);
    context.throwIfCancelled();
    const auto run = withWorkCache(context, meeting.id);
    DraftsOnce saved(savedChunks(partialNoteChunks, drafts), meeting.id);
    const auto named = namingSpeakers(TranscriptDocument(meeting.id, segments), meeting, rawNotes, profile, noteLanguage,
                                      saved, attemptOnDeviceWriter, callbacks.onStage, run);
    run.throwIfCancelled();
    if (callbacks.onTranscriptAvailable) callbacks.onTranscriptAvailable(named);
    if (callbacks.onTranscriptionComplete) callbacks.onTranscriptionComplete();
    if (callbacks.onStage)
        callbacks.onStage(NoteStageEvent::writing(ShortRecording::wordCount(TranscriptNonSpeech::speechOnly(named.segments))));
    const auto resumed = attemptOnDeviceWriter ? saved.value(run) : std::nullopt;
    return buildResult(meeting, named, rawNotes, profile, noteLanguage, callbacks.onNoteProgress, attemptOnDeviceWriter,
                       attemptOnDeviceTitle, run, {}, resumed);
}

MeetingProcessingResult MeetingProcessingPipeline::buildResult(const MeetingMetadata& meeting,
                                                               const TranscriptDocument& transcript,
                                                               const std::vector<RawNote>& rawNotes,
                                                               const std::optional<std::string>& profile,
                                                               const std::optional<std::string>& noteLanguage,
                                                               const NoteProgress& onNoteProgress,
                                                               bool attemptOnDeviceWriter, bool attemptOnDeviceTitle,
                                                               const RunContext& context, const WordFixes& wordFixes,
                                                               const std::optional<StoredNoteChunks>& partialNoteChunks) const {
    // The writers read the transcript with the caller's word fixes; the result keeps the transcript as named.
    const TranscriptDocument fixed =
        wordFixes ? TranscriptDocument(transcript.meetingID, wordFixes(transcript.segments), transcript.speakers()) : transcript;
    const auto [marks, typed] = splitMarks(finishing, rawNotes);
    const auto prompt = promptBuilder.build(meeting, transcript, typed, std::nullopt, profile, noteLanguage);

    const auto titleRule = [&](const std::optional<std::string>& writerTitle) -> std::optional<std::string> {
        if (!MeetingTitle::isAutomatic(meeting.title)) return std::nullopt;
        const TitleGenerator none = [](const std::string&, const std::optional<std::string>&, std::stop_token) {
            return std::optional<std::string>();
        };
        return MeetingTitle::resolve(writerTitle, fixed, noteLanguage,
                                     attemptOnDeviceTitle && titleGenerator ? titleGenerator : none, context.stopToken(),
                                     failureCategory);
    };

    bool retryMayHelp = true;
    std::optional<std::string> suggestedTitle;

    const bool resumes = partialNoteChunks && cachedNoteGenerator;
    if (!attemptOnDeviceWriter || (!noteGenerator && !resumes)) {
        ProcessingDiagnostics::send("On-device writer skipped: caller disabled the attempt");
    } else {
        std::mutex progressLock;
        std::optional<std::pair<int, int>> lastProgress;
        const NoteProgress progress = [&](int done, int total) {
            {
                std::lock_guard lock(progressLock);
                lastProgress = std::pair{done, total};
            }
            if (onNoteProgress) onNoteProgress(done, total);
        };
        try {
            const auto written =
                resumes ? cachedNoteGenerator(meeting, fixed, typed, profile, noteLanguage, *partialNoteChunks, progress, context)
                        : noteGenerator(meeting, fixed, typed, profile, noteLanguage, progress, context);
            if (written) {
                suggestedTitle = titleRule(written->title);
                int steps = 0;
                {
                    std::lock_guard lock(progressLock);
                    if (lastProgress) steps = lastProgress->second;
                }
                ProcessingDiagnostics::send("On-device writer succeeded, writing steps: " + std::to_string(steps) +
                                            ", parts not summarized: " + std::to_string(written->skippedParts));
                const auto note =
                    withWriterFooter(finished(finishing, written->markdown, marks, transcript, meeting), written->footer);
                return MeetingProcessingResult{transcript, note, prompt, NoteWriterKind::onDeviceModel, suggestedTitle,
                                               false, written->skippedParts, true};
            }
            ProcessingDiagnostics::send("On-device writer returned no result, falling back to extractive note");
        } catch (const CancellationError&) {
            throw CancellationError();
        } catch (...) {
            const auto error = std::current_exception();
            if (context.isCancelled()) throw CancellationError();
            std::string line = "On-device writer failed, type: " + qualifiedTypeName(error) + ", " +
                               OnDeviceModelFailure::classify(error).logFields() + ", error: redacted";
            {
                std::lock_guard lock(progressLock);
                line += lastProgress ? ", chunk: " + std::to_string(lastProgress->first) + "/" + std::to_string(lastProgress->second)
                                     : std::string(", no chunk progress");
            }
            ProcessingDiagnostics::send(line);
            retryMayHelp = OnDeviceModelFailure::laterRetryMayHelp(error);
        }
    }
    suggestedTitle = titleRule(std::nullopt);

    MeetingMetadata forBuilder = meeting;
    if (MeetingTitle::isAutomatic(meeting.title))
        if (const auto usable = MeetingTitle::usable(suggestedTitle)) forBuilder.title = *usable;
    auto note = smartSummaryBuilder.build(forBuilder, fixed, typed);
    note = finished(finishing, note, marks, transcript, meeting);
    return MeetingProcessingResult{transcript, note, prompt, NoteWriterKind::extractive, suggestedTitle, false, 0, retryMayHelp};
}

namespace {
int64_t spokenWords(const TranscriptDocument& transcript) {
    return ShortRecording::wordCount(TranscriptNonSpeech::speechOnly(transcript.segments));
}
} // namespace

NoteRewriteError::NoteRewriteError(Case value)
    : std::runtime_error(value == Case::noTranscript
                             ? L("This meeting has no saved transcript to write from.")
                             : L("The on-device writer could not write a note right now. Your old note is unchanged.")),
      case_(value) {}

OnDeviceNoteResult MeetingProcessingPipeline::rewriteNote(const MeetingMetadata& meeting, const TranscriptDocument& transcript,
                                                          const std::vector<RawNote>& rawNotes,
                                                          const std::optional<std::string>& profile,
                                                          const std::optional<std::string>& noteLanguage,
                                                          const NoteProgress& onNoteProgress, const NoteGenerator& noteGenerator,
                                                          const NoteGenerator& templatedNoteGenerator,
                                                          const TitleGenerator& titleGenerator, const NoteFinishing& finishing,
                                                          const RunContext& context) {
    if (transcript.meetingID != meeting.id || TranscriptNonSpeech::speechOnly(transcript.segments).empty())
        throw NoteRewriteError(NoteRewriteError::Case::noTranscript);
    const auto [marks, typed] = splitMarks(finishing, rawNotes);
    const auto& writer = templatedNoteGenerator ? templatedNoteGenerator : noteGenerator;
    if (!writer) throw NoteRewriteError(NoteRewriteError::Case::writerUnavailable);
    const auto written = writer(meeting, transcript, typed, profile, noteLanguage, onNoteProgress, context);
    if (!written || text::trimmed(written->markdown).empty()) throw NoteRewriteError(NoteRewriteError::Case::writerUnavailable);

    const auto note = withWriterFooter(finished(finishing, written->markdown, marks, transcript, meeting), written->footer);
    std::string title;
    if (MeetingTitle::isRewriteable(meeting.title)) {
        const TitleGenerator none = [](const std::string&, const std::optional<std::string>&, std::stop_token) {
            return std::optional<std::string>();
        };
        title = MeetingTitle::resolve(written->title, transcript, noteLanguage, titleGenerator ? titleGenerator : none,
                                      context.stopToken(), failureCategory)
                    .value_or("");
    }
    return OnDeviceNoteResult{note, title, written->skippedParts, written->footer};
}

TranscriptDocument MeetingProcessingPipeline::transcribeOnly(const MeetingMetadata& meeting,
                                                             const std::filesystem::path& microphoneAudio,
                                                             const std::optional<std::filesystem::path>& systemAudio,
                                                             const RunContext& context) const {
    try {
        return TranscriptDocument(meeting.id, transcribeRecording(meeting, microphoneAudio, systemAudio, 0, context));
    } catch (const TranscriptionError&) {
        return TranscriptDocument(meeting.id, {});
    }
}

MeetingProcessingResult MeetingProcessingPipeline::processWithExistingTranscript(
    const MeetingMetadata& meeting, const TranscriptDocument& transcript, const std::vector<RawNote>& rawNotes,
    const std::optional<std::string>& profile, const std::optional<std::string>& noteLanguage,
    const ProcessingCallbacks& callbacks, bool attemptOnDeviceWriter, bool attemptOnDeviceTitle, bool noteBeforeNames,
    const WordFixes& wordFixes, const RunContext& context, const std::optional<StoredNoteChunks>& partialNoteChunks,
    const DraftsOnce::Load& drafts) const {
    if (transcript.meetingID != meeting.id) throw MeetingProcessingError();
    const auto run = withWorkCache(context, meeting.id);
    DraftsOnce saved(savedChunks(partialNoteChunks, drafts), meeting.id);

    if (noteBeforeNames && attemptOnDeviceWriter && speakerLabeler) {
        // Names later: the note is written from the unnamed transcript while the speakers are named beside it.
        LinkedStopSource namingStop(run.stopToken());
        const auto namingContext = run.withStopToken(namingStop.token());
        auto naming = std::async(std::launch::async, [&] {
            auto named = speakerLabeler->label(transcript, namingContext);
            if (!(named == transcript) && callbacks.onSpeakersNamed) callbacks.onSpeakersNamed(named);
            return named;
        });
        if (callbacks.onStage) callbacks.onStage(NoteStageEvent::writing(spokenWords(transcript)));
        MeetingProcessingResult result;
        try {
            const auto resumed = saved.value(run);
            result = buildResult(meeting, transcript, rawNotes, profile, noteLanguage, callbacks.onNoteProgress, true,
                                 attemptOnDeviceTitle, run, wordFixes, resumed);
        } catch (...) {
            namingStop.requestStop();
            naming.wait();
            throw;
        }
        result.transcript = naming.get();
        return result;
    }

    const auto named = namingSpeakers(transcript, meeting, rawNotes, profile, noteLanguage, saved, attemptOnDeviceWriter,
                                      callbacks.onStage, run);
    run.throwIfCancelled();
    if (!(named == transcript) && callbacks.onSpeakersNamed) callbacks.onSpeakersNamed(named);
    if (callbacks.onStage) callbacks.onStage(NoteStageEvent::writing(spokenWords(named)));
    const auto resumed = attemptOnDeviceWriter ? saved.value(run) : std::nullopt;
    return buildResult(meeting, named, rawNotes, profile, noteLanguage, callbacks.onNoteProgress, attemptOnDeviceWriter,
                       attemptOnDeviceTitle, run, wordFixes, resumed);
}

MeetingProcessingResult MeetingProcessingPipeline::processResumedPart(
    const MeetingMetadata& meeting, const std::vector<TranscriptSegment>& existingSegments,
    const std::optional<std::vector<TranscriptSpeaker>>& existingSpeakers, const std::filesystem::path& microphoneAudio,
    const std::optional<std::filesystem::path>& systemAudio, int64_t offsetMilliseconds, const std::vector<RawNote>& rawNotes,
    const std::optional<std::string>& profile, const std::optional<std::string>& noteLanguage,
    const ProcessingCallbacks& callbacks, bool attemptOnDeviceWriter, bool attemptOnDeviceTitle,
    const RunContext& context, const std::optional<StoredNoteChunks>& partialNoteChunks) const {
    if (callbacks.onStage) callbacks.onStage(NoteStageEvent::transcribing());
    const auto part = transcribeRecording(meeting, microphoneAudio, systemAudio, offsetMilliseconds, context);
    const auto combined = TranscriptMerger::appendingResumedPart(part, existingSegments, offsetMilliseconds);
    const auto run = withWorkCache(context, meeting.id);
    DraftsOnce saved(savedChunks(partialNoteChunks, {}), meeting.id);
    const auto named = namingSpeakers(TranscriptDocument(meeting.id, combined, existingSpeakers), meeting, rawNotes, profile,
                                      noteLanguage, saved, attemptOnDeviceWriter, callbacks.onStage, run);
    run.throwIfCancelled();
    if (callbacks.onTranscriptionComplete) callbacks.onTranscriptionComplete();
    if (callbacks.onStage) callbacks.onStage(NoteStageEvent::writing(spokenWords(named)));
    const auto resumed = attemptOnDeviceWriter ? saved.value(run) : std::nullopt;
    return buildResult(meeting, named, rawNotes, profile, noteLanguage, callbacks.onNoteProgress, attemptOnDeviceWriter,
                       attemptOnDeviceTitle, run, {}, resumed);
}

} // namespace lumivane
