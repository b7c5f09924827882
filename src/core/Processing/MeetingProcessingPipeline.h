#pragma once

#include "core/Models/MeetingMetadata.h"
#include "core/Models/RawNote.h"
#include "core/Models/TranscriptDocument.h"
#include "core/Notes/NoteProvenance.h"
#include "core/OnDeviceNotes/OnDeviceNoteResult.h"
#include "core/OnDeviceNotes/StoredNoteChunks.h"
#include "core/Processing/DraftsOnce.h"
#include "core/Processing/EnhancementPromptBuilder.h"
#include "core/Processing/LocalSmartSummaryBuilder.h"
#include "core/Processing/NoteGenerators.h"
#include "core/Speakers/MeetingSpeakerLabeler.h"
#include "core/Templates/MeetingTemplate.h"
#include "core/Transcription/Transcriber.h"
#include "core/concurrency/RunContext.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumivane {

class GemmaNoteProviding;

// Reports (steps done, steps in total) of a note writer.
using NoteProgress = std::function<void(int done, int total)>;

// Writes the note of a meeting from its transcript; nothing when the writer declines without an error
// (its model is not available). Throws CancellationError when the run is stopped, any other error when
// the model fails.
using NoteGenerator = std::function<std::optional<OnDeviceNoteResult>(
    const MeetingMetadata& meeting, const TranscriptDocument& transcript, const std::vector<RawNote>& rawNotes,
    const std::optional<std::string>& profile, const std::optional<std::string>& noteLanguage,
    const NoteProgress& progress, const RunContext& context)>;
// A writer that follows a note template.
using TemplatedNoteGenerator = std::function<std::optional<OnDeviceNoteResult>(
    const MeetingMetadata& meeting, const TranscriptDocument& transcript, const std::vector<RawNote>& rawNotes,
    const std::optional<std::string>& profile, const std::optional<std::string>& noteLanguage,
    const MeetingTemplate& meetingTemplate, const NoteProgress& progress, const RunContext& context)>;
// A writer that resumes the chunk notes an earlier run saved.
using CachedNoteGenerator = std::function<std::optional<OnDeviceNoteResult>(
    const MeetingMetadata& meeting, const TranscriptDocument& transcript, const std::vector<RawNote>& rawNotes,
    const std::optional<std::string>& profile, const std::optional<std::string>& noteLanguage,
    const StoredNoteChunks& stored, const NoteProgress& progress, const RunContext& context)>;
// Writes and merges chunk notes ahead of the note until `shouldStop` turns true; never throws.
using MergeAhead = std::function<void(
    const MeetingMetadata& meeting, const TranscriptDocument& transcript, const std::vector<RawNote>& rawNotes,
    const std::optional<std::string>& profile, const std::optional<std::string>& noteLanguage,
    const std::optional<StoredNoteChunks>& stored, const std::function<bool()>& shouldStop, const RunContext& context)>;
// The local model's note provider of the moment, or none.
using GemmaProviderSource = std::function<std::shared_ptr<GemmaNoteProviding>()>;

// What the pipeline asks of neighbouring features when it finishes a note: marked moments split from the
// typed notes and listed at the end, and prep ticks. Each has a neutral default until its feature is
// plugged in.
struct NoteFinishing {
    struct Split {
        std::vector<RawNote> marks;
        std::vector<RawNote> typed;
    };
    std::function<Split(const std::vector<RawNote>&)> splitMarks;
    std::function<std::string(const std::string& note, const std::vector<RawNote>& marks, const TranscriptDocument&)> appendMarks;
    std::function<std::string(const std::string& note, const MeetingMetadata&)> appendPrepTicks;
};

struct MeetingProcessingResult {
    TranscriptDocument transcript;
    std::string smartSummary;
    std::string enhancementPrompt;
    NoteWriterKind noteWriter = NoteWriterKind::extractive;
    std::optional<std::string> suggestedTitle;
    bool heldForKeep = false;
    int skippedNoteParts = 0;
    bool writerRetryMayHelp = true;

    bool operator==(const MeetingProcessingResult&) const = default;
};

// The caller's word fixes and line edits applied to the copy of the transcript the note writers read;
// empty means none.
using WordFixes = std::function<std::vector<TranscriptSegment>(const std::vector<TranscriptSegment>&)>;

// A transcript handed to the pipeline that belongs to another meeting.
class MeetingProcessingError : public std::runtime_error {
public:
    enum class Case { transcriptMeetingMismatch };
    MeetingProcessingError() : std::runtime_error("transcriptMeetingMismatch") {}
    Case errorCase() const { return Case::transcriptMeetingMismatch; }
    friend bool operator==(const MeetingProcessingError&, const MeetingProcessingError&) { return true; }
};

// Why a note could not be rewritten; the saved note stays as it was.
class NoteRewriteError : public std::runtime_error {
public:
    enum class Case { noTranscript, writerUnavailable };
    explicit NoteRewriteError(Case value);
    Case errorCase() const { return case_; }
    friend bool operator==(const NoteRewriteError& a, const NoteRewriteError& b) { return a.case_ == b.case_; }

private:
    Case case_;
};

// What a processing run tells its caller along the way.
struct ProcessingCallbacks {
    NoteProgress onNoteProgress;
    std::function<void()> onTranscriptionComplete;
    // Receives the finished transcript before the note is written; a throw ends the run.
    std::function<void(const TranscriptDocument&)> onTranscriptAvailable;
    std::function<void(const NoteStageEvent&)> onStage;
    // Receives the transcript when naming changed it (existing transcripts only); a throw ends the run.
    std::function<void(const TranscriptDocument&)> onSpeakersNamed;
};

// From a recording to a transcript and a written note. Keeps nothing between runs and saves nothing:
// the caller stores the result.
struct MeetingProcessingPipeline {
    std::shared_ptr<Transcriber> transcriber;
    // Makes the prompt a cloud writer would be given, kept with the result for a later improvement.
    EnhancementPromptBuilder promptBuilder;
    LocalSmartSummaryBuilder smartSummaryBuilder;
    TitleGenerator titleGenerator;
    // Writes the note when no saved chunk notes are resumed.
    NoteGenerator noteGenerator;
    // Writes the note resuming saved chunk notes; without it saved chunk notes are ignored.
    CachedNoteGenerator cachedNoteGenerator;
    std::optional<MeetingSpeakerLabeler> speakerLabeler;
    // Writes chunk notes ahead while the speakers are named.
    MergeAhead mergeAhead;
    NoteFinishing finishing;

    // Transcribes both channels (the microphone alone in person), merges, names speakers, writes the note
    // with the writer or, when it gives none, as the offline extractive note. Throws the transcriber's
    // error, TranscriptionError when nothing was said, CancellationError when stopped. Saved chunk notes
    // of an interrupted run are resumed: `drafts` loads them on first demand, else `partialNoteChunks`
    // holds them.
    MeetingProcessingResult process(const MeetingMetadata& meeting, const std::filesystem::path& microphoneAudio,
                                    const std::filesystem::path& systemAudio, const std::vector<RawNote>& rawNotes,
                                    const std::optional<std::string>& profile,
                                    const std::optional<std::string>& noteLanguage, const ProcessingCallbacks& callbacks,
                                    bool attemptOnDeviceWriter, bool attemptOnDeviceTitle, const RunContext& context,
                                    const std::optional<StoredNoteChunks>& partialNoteChunks = std::nullopt,
                                    const DraftsOnce::Load& drafts = {}) const;

    // Without a system file only the microphone is transcribed.
    std::vector<TranscriptSegment> transcribeRecording(const MeetingMetadata& meeting,
                                                       const std::filesystem::path& microphoneAudio,
                                                       const std::optional<std::filesystem::path>& systemAudio,
                                                       int64_t partOffsetMilliseconds, const RunContext& context) const;

    MeetingProcessingResult buildResult(const MeetingMetadata& meeting, const TranscriptDocument& transcript,
                                        const std::vector<RawNote>& rawNotes, const std::optional<std::string>& profile,
                                        const std::optional<std::string>& noteLanguage, const NoteProgress& onNoteProgress,
                                        bool attemptOnDeviceWriter, bool attemptOnDeviceTitle,
                                        const RunContext& context, const WordFixes& wordFixes = {},
                                        const std::optional<StoredNoteChunks>& partialNoteChunks = std::nullopt) const;

    // The transcript of a recording without a note; no speech gives an empty transcript.
    TranscriptDocument transcribeOnly(const MeetingMetadata& meeting, const std::filesystem::path& microphoneAudio,
                                      const std::optional<std::filesystem::path>& systemAudio, const RunContext& context) const;

    // The note of a meeting whose transcript exists. With `noteBeforeNames` (and a writer attempt and a
    // labeller) the note is written from the unnamed transcript while speakers are named beside it.
    // Throws MeetingProcessingError when the transcript belongs to another meeting.
    MeetingProcessingResult processWithExistingTranscript(const MeetingMetadata& meeting, const TranscriptDocument& transcript,
                                                          const std::vector<RawNote>& rawNotes,
                                                          const std::optional<std::string>& profile,
                                                          const std::optional<std::string>& noteLanguage,
                                                          const ProcessingCallbacks& callbacks, bool attemptOnDeviceWriter,
                                                          bool attemptOnDeviceTitle, bool noteBeforeNames,
                                                          const WordFixes& wordFixes, const RunContext& context,
                                                          const std::optional<StoredNoteChunks>& partialNoteChunks = std::nullopt,
                                                          const DraftsOnce::Load& drafts = {}) const;

    // Transcribes a resumed part, places it after the existing lines and writes the whole meeting's note.
    MeetingProcessingResult processResumedPart(const MeetingMetadata& meeting,
                                               const std::vector<TranscriptSegment>& existingSegments,
                                               const std::optional<std::vector<TranscriptSpeaker>>& existingSpeakers,
                                               const std::filesystem::path& microphoneAudio,
                                               const std::optional<std::filesystem::path>& systemAudio,
                                               int64_t offsetMilliseconds, const std::vector<RawNote>& rawNotes,
                                               const std::optional<std::string>& profile,
                                               const std::optional<std::string>& noteLanguage,
                                               const ProcessingCallbacks& callbacks, bool attemptOnDeviceWriter,
                                               bool attemptOnDeviceTitle, const RunContext& context,
                                               const std::optional<StoredNoteChunks>& partialNoteChunks = std::nullopt) const;

    // Names the speakers when a labeller is configured (sending `namingSpeakers` first); otherwise the
    // transcript unchanged.
    TranscriptDocument namingSpeakers(const TranscriptDocument& transcript,
                                      const std::function<void(const NoteStageEvent&)>& onStage,
                                      const RunContext& context) const;
    // The same, with chunk notes merged ahead beside the naming when `mergingAhead` and the pipeline
    // has both a labeller and a merge-ahead function; the merging is told to stop when naming ends and
    // is waited for.
    TranscriptDocument namingSpeakers(const TranscriptDocument& transcript, const MeetingMetadata& meeting,
                                      const std::vector<RawNote>& rawNotes, const std::optional<std::string>& profile,
                                      const std::optional<std::string>& noteLanguage, DraftsOnce& drafts,
                                      bool mergingAhead, const std::function<void(const NoteStageEvent&)>& onStage,
                                      const RunContext& context) const;

    // The two channels of one recording as one transcript: in person every microphone line is "Room";
    // in a call, microphone lines that repeat the call's audio are dropped; a room stretch before the call
    // began is treated as in person.
    static std::vector<TranscriptSegment> mergedRecordingSegments(const std::vector<TranscriptSegment>& microphone,
                                                                  const std::vector<TranscriptSegment>& system,
                                                                  MeetingCaptureMode captureMode,
                                                                  std::optional<int64_t> roomUntilMilliseconds);

    // A fresh note for a meeting with a saved transcript, finished like a first note. The templated
    // writer (with the template bound by the caller) is used when given, else the plain one. The result's
    // title is empty when the caller is to keep the current title.
    static OnDeviceNoteResult rewriteNote(const MeetingMetadata& meeting, const TranscriptDocument& transcript,
                                          const std::vector<RawNote>& rawNotes, const std::optional<std::string>& profile,
                                          const std::optional<std::string>& noteLanguage, const NoteProgress& onNoteProgress,
                                          const NoteGenerator& noteGenerator, const NoteGenerator& templatedNoteGenerator,
                                          const TitleGenerator& titleGenerator, const NoteFinishing& finishing,
                                          const RunContext& context);

    // When a room recording became a call, in milliseconds from its start; none for in-person meetings.
    static std::optional<int64_t> upgradedToCallMilliseconds(const MeetingMetadata& meeting);

    // ---- the ready-made writers ----
    // The computer's own on-device model: no note, no title and no merges (and no error) while it is
    // not available. The style is the on-device notes' current one.
    static NoteGenerator systemNoteGenerator();
    static TemplatedNoteGenerator systemTemplatedNoteGenerator();
    // Resumes the saved chunk notes that belong to this meeting and writer; the rest is rewritten.
    static CachedNoteGenerator systemCachedNoteGenerator();
    // The downloaded local model first, then the on-device model.
    static NoteGenerator onDeviceNoteGenerator();
    static TemplatedNoteGenerator onDeviceTemplatedNoteGenerator();
    static CachedNoteGenerator onDeviceCachedNoteGenerator();
    // Logs "Merged ahead while naming speakers: merges=<n>" when the model is available.
    static MergeAhead onDeviceMergeAhead();
    static TitleGenerator onDeviceTitleGenerator();

    // Reads the process-wide local model provider at each call.
    static GemmaProviderSource installedGemmaProvider();
    // Asks the local model first and hands the same arguments to `next` when it gives no note: it is
    // absent, not ready, wrote nothing or failed. Only a cancellation ends the call without `next`.
    // The local model never receives saved chunk notes.
    static NoteGenerator gemmaFirst(NoteGenerator next, GemmaProviderSource provider = installedGemmaProvider());
    static TemplatedNoteGenerator gemmaFirst(TemplatedNoteGenerator next,
                                             GemmaProviderSource provider = installedGemmaProvider());
    static CachedNoteGenerator gemmaFirst(CachedNoteGenerator next, GemmaProviderSource provider = installedGemmaProvider());
};

} // namespace lumivane
