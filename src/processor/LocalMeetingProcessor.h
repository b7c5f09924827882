#pragma once

#include "core/Library/ArtifactStore.h"
#include "core/Library/MeetingArtifacts.h"
#include "core/Models/MeetingMetadata.h"
#include "core/Models/TranscriptDocument.h"
#include "core/NetworkLog/NetworkRecorder.h"
#include "core/OnDeviceNotes/NoteWorkCache.h"
#include "core/Processing/MeetingProcessingPipeline.h"
#include "core/Templates/MeetingTemplate.h"
#include "core/Transcription/SpeechRecognitionEngine.h"
#include "core/concurrency/RunContext.h"
#include "core/concurrency/SerialExecutor.h"
#include "platform/activity/ProcessActivity.h"
#include "platform/trash/Trash.h"
#include "processor/FullPassHandOver.h"
#include "processor/LocalMeetingProcessorError.h"
#include "processor/LocalTranscriptionPreferencesSnapshot.h"
#include "processor/SpeakerLabelingSettings.h"

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace lumivane {

class MeetingDatabase;
class SteadyLevelRegistry;

// One line for the diagnostics log under a category ("transcription", "call-detection", …).
// (Named apart from the application's diagnostics log, which includes this header.)
using DiagnosticsLine = std::function<void(const std::string& line, const std::string& category)>;

// The recorded seconds of a meeting, from its folder and record; none when they cannot be told.
struct ShortRecordingCheck {
    std::function<std::optional<double>(const MeetingArtifacts&, const MeetingMetadata&)> audioSeconds;

    // The longest of mic.wav and system.wav that can be inspected, else the record's duration.
    static ShortRecordingCheck standard();
};

// Takes a stopped, imported or resumed meeting through transcription, speaker naming and note writing,
// then saves, reads back, indexes and marks it ready; writes a ready meeting's note again with another
// template. Every run after admission that fails puts meeting.json back as it was admitted (with the
// latest title and folder). Two runs for the same meeting never overlap: a second one waits.
//
// The operations block the calling thread (a processing worker, never the interface thread) and stop
// with CancellationError when the context's stop token is requested; their short bookkeeping stretches
// run on the processor's own serial executor.
class LocalMeetingProcessor {
public:
    struct Dependencies {
        std::shared_ptr<MeetingDatabase> database;
        NoteGenerator noteGenerator;
        // The same writer resuming stored chunk notes; absent: stored chunks and drafts are not used.
        CachedNoteGenerator cachedNoteGenerator;
        // The writer shaped by a template.
        std::function<NoteGenerator(const MeetingTemplate&)> templatedNoteGenerator;
        TitleGenerator titleGenerator;
        // Merges drafted chunk notes while speakers are named; absent: nothing is merged ahead.
        MergeAhead mergeAhead;
        NoteFinishing finishing;
        // Which microphone files need a levelled copy; none: never.
        SteadyLevelRegistry* steadyLevel = nullptr;
        // Used by process instead of a transcriber made from the preferences.
        std::shared_ptr<Transcriber> fullPassTranscriber;
        // The on-device recogniser; absent or unavailable means the whisper tool transcribes.
        std::shared_ptr<SpeechRecognitionEngine> speechEngine;
        std::shared_ptr<ProcessActivity> activity;
        std::shared_ptr<Trash> trash;
        std::shared_ptr<NetworkRecorder> networkRecorder;
        DiagnosticsLine diagnosticsLog;
    };

    // The optional pieces of a run of a stopped or imported meeting.
    struct ProcessOptions {
        NoteProgress onNoteProgress;
        std::function<void()> onTranscriptionComplete;
        std::function<void(const NoteStageEvent&)> onStage;
        bool autoEnhancementWillRun = false;
        std::shared_ptr<Transcriber> transcriber;
        std::optional<TranscriptDocument> existingTranscript;
        std::optional<SpeakerLabelingSettings> speakerLabeling;
        std::optional<ShortRecordingCheck> shortRecordingCheck;
        std::shared_ptr<FullPassHandOver> fullPassHandOver;
        // The chunk notes drafted while the meeting was recorded, fetched when the writer needs them
        // (callable from any thread). Given, note-chunks.partial.json is not read by the run itself.
        DraftsOnce::Load drafts;
    };

    // The optional pieces of a run of a resumed part.
    struct ResumedPartOptions {
        NoteProgress onNoteProgress;
        std::function<void()> onTranscriptionComplete;
        std::function<void(const NoteStageEvent&)> onStage;
        bool autoEnhancementWillRun = false;
        std::shared_ptr<Transcriber> transcriber;
        std::optional<SpeakerLabelingSettings> speakerLabeling;
    };

    // The microphone file a run transcribes: the meeting's own, or a levelled copy in `directory`.
    struct TranscriptionMicrophone {
        std::filesystem::path url;
        std::optional<std::filesystem::path> directory;
    };

    static constexpr const char* activityReason = "Writing meeting notes";

    explicit LocalMeetingProcessor(Dependencies dependencies);
    ~LocalMeetingProcessor();
    LocalMeetingProcessor(const LocalMeetingProcessor&) = delete;
    LocalMeetingProcessor& operator=(const LocalMeetingProcessor&) = delete;

    // A stopped or imported meeting from its audio, or from a transcript in hand, to a saved note.
    MeetingProcessingResult process(const MeetingMetadata& meeting, const MeetingArtifacts& artifacts,
                                    const ArtifactStore& store, const LocalTranscriptionPreferencesSnapshot& preferences,
                                    const ProcessOptions& options, const RunContext& context);

    // The part recorded after a resume, appended on the meeting's timeline, with the note written again
    // over the whole meeting.
    MeetingProcessingResult processResumedPart(const MeetingMetadata& meeting,
                                               const std::optional<TranscriptDocument>& existingPartTranscript,
                                               const MeetingArtifacts& artifacts, const ArtifactStore& store,
                                               const LocalTranscriptionPreferencesSnapshot& preferences,
                                               const ResumedPartOptions& options, const RunContext& context);

    // A ready meeting's note written again by the on-device writer, shaped by `meetingTemplate` when given.
    // Throws NoteRewriteError::writerUnavailable when the writer gives no note (no model on this computer).
    void rewriteNote(const MeetingMetadata& meeting, const MeetingArtifacts& artifacts, const ArtifactStore& store,
                     const LocalTranscriptionPreferencesSnapshot& preferences,
                     const std::optional<MeetingTemplate>& meetingTemplate, const NoteProgress& onNoteProgress,
                     const RunContext& context);

    // --- Routines the operations share ---

    // The on-device recogniser when it is available (and, for whisper, when the language needs a
    // multilingual model that is missing), else the whisper tool; throws the preferences' error when the
    // whisper tool is not usable.
    std::shared_ptr<Transcriber> makeTranscriber(const LocalTranscriptionPreferencesSnapshot& preferences) const;
    // The same path for a regular file that is no link; unsafeArtifact otherwise, the file system's error
    // when the file cannot be examined (a missing one included).
    static std::filesystem::path validatedRegularFile(const std::filesystem::path& url);
    TranscriptionMicrophone microphoneForTranscription(const std::filesystem::path& url) const;
    // The note work cache over note-chunks.partial.json; an unreadable file starts it empty.
    static std::shared_ptr<NoteWorkCache> workCache(const Uuid& meetingID, const MeetingArtifacts& artifacts,
                                                    const ArtifactStore& store);
    // The transcript, note and prompt read back equal to the result, else artifactVerificationFailed.
    static void verifyArtifacts(const MeetingProcessingResult& result, const MeetingArtifacts& artifacts,
                                const ArtifactStore& store);
    // Removes note-chunks.partial.json when the on-device model wrote the whole note.
    static void removeWorkFileIfDone(const MeetingProcessingResult& result, const MeetingArtifacts& artifacts,
                                     const ArtifactStore& store);

private:
    class MeetingLease;
    struct Admission;
    struct SaveOptions;

    MeetingLease lease(const Uuid& meetingID, const RunContext& context);
    Admission admit(const MeetingArtifacts& artifacts, const ArtifactStore& store);
    std::optional<MeetingSpeakerLabeler> speakerLabeler(const MeetingMetadata& meeting, const MeetingArtifacts& validated,
                                                        const ArtifactStore& store,
                                                        const std::optional<SpeakerLabelingSettings>& settings,
                                                        const std::filesystem::path& microphone,
                                                        const std::filesystem::path& system,
                                                        std::int64_t offsetMilliseconds) const;
    MeetingProcessingPipeline pipeline(std::shared_ptr<Transcriber> transcriber,
                                       std::optional<MeetingSpeakerLabeler> labeler) const;
    std::unique_ptr<ProcessActivity::Token> beginActivity() const;
    void saveResult(const MeetingProcessingResult& result, const MeetingArtifacts& validated,
                    const MeetingMetadata& processing, const std::vector<RawNote>& rawNotes,
                    const LocalTranscriptionPreferencesSnapshot& preferences, const SaveOptions& options,
                    const ArtifactStore& store, const RunContext& context);
    void restore(const MeetingMetadata& admitted, const MeetingArtifacts& validated, const ArtifactStore& store) noexcept;
    MeetingProcessingResult heldResult(const TranscriptDocument& transcript, const MeetingMetadata& processing,
                                       const MeetingArtifacts& validated,
                                       const std::vector<RawNote>& rawNotes, std::optional<double> seconds,
                                       const ArtifactStore& store, const RunContext& context);
    void log(const std::string& line, const std::string& category) const;

    Dependencies dependencies_;
    std::mutex leasesLock_;
    std::condition_variable_any leaseReleased_;
    std::set<Uuid> meetingsInRun_;
    SerialExecutor executor_{"meeting-processor"};
};

} // namespace lumivane
