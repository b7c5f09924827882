#pragma once

// The narrow faces of the services around the application model that their own subsystems have not
// built yet. Each is what the model needs of it and no more, with a null form that does nothing, so
// the model builds and runs today; each owner swaps in its real service through AppModelServices.

#include "app/CrashRecovery/CrashRecoveryController.h"
#include "app/Model/MeetingListItem.h"
#include "app/Model/Published.h"
#include "audio/CaptureResult.h"
#include "capture/MeetingCaptureSessionControlling.h"
#include "core/Calendar/CalendarRule.h"
#include "core/Calendar/UpcomingCalendarEvent.h"
#include "core/AIProviders/EnhancementModelCatalog.h"
#include "core/AIProviders/EnhancementProvider.h"
#include "core/Edits/MeetingEdits.h"
#include "core/Library/LibraryRetention.h"
#include "core/concurrency/MainTask.h"
#include "core/Gemma/GemmaWarmSession.h"
#include "core/Library/MeetingArtifacts.h"
#include "core/Models/AudioChannel.h"
#include "core/Models/MeetingMetadata.h"
#include "core/Models/TranscriptDocument.h"
#include "core/Templates/MeetingTemplate.h"
#include "core/Words/WordFix.h"
#include "core/Words/WordFixBook.h"
#include "core/base/Instant.h"
#include "no_audio/NoAudioMonitor.h"
#include "no_audio/NoAudioOutput.h"
#include "core/base/Text.h"
#include "processor/LocalTranscriptionPreferencesSnapshot.h"
#include "processor/NoteModelTurns.h"
#include "processor/NoteProgress/NoteProgressTracker.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace lumivane {

class ArtifactStore;
class UserDefaults;

// The busy-marker file that tells other processes (updates, backups) the app is in the middle of
// something.
class BusyMarker {
public:
    virtual ~BusyMarker() = default;
    virtual void setBusy(bool busy) = 0;
};


// Clean-transcript polishing holds back while a recording runs or a note is being written.
class CleanTranscriptCoordinator {
public:
    virtual ~CleanTranscriptCoordinator() = default;
    bool recordingIsActive = false;
    bool noteIsBeingWritten = false;
    virtual bool isPolishing() const { return false; }
    virtual void holdChanged() {}
    // A meeting's note was written: its clean transcript may be made now.
    virtual void noteWasWritten(const MeetingListItem& item) { (void)item; }
};

// One line of a caption session's word log on the meeting's timeline.
struct LiveTailLine {
    std::int64_t startMilliseconds = 0;
    std::int64_t endMilliseconds = 0;
    std::string text;
    bool operator==(const LiveTailLine&) const = default;
};

// A live caption session (microphone or call audio).
class LiveTranscriptionSession {
public:
    virtual ~LiveTranscriptionSession() = default;
    // Starts captions on a channel file, or on the segment of a resumed part placed at a start offset.
    // Does nothing while the session runs or is starting.
    virtual void start(const std::filesystem::path& audio, const std::optional<std::filesystem::path>& segment,
                       std::optional<std::int64_t> segmentStartMilliseconds) {
        (void)audio;
        (void)segment;
        (void)segmentStartMilliseconds;
    }
    virtual void stop() {}
    // The word log's lines that end at or after `milliseconds`.
    virtual std::vector<LiveTailLine> lines(std::int64_t milliseconds) const {
        (void)milliseconds;
        return {};
    }
    // Whether the session's backend is the system recogniser, which takes contextual hints.
    virtual bool takesContextualStrings() const { return false; }
    std::function<std::vector<std::string>()> contextualStrings;
};

// Recording surfaces that follow the phase: the input level bars and the no-audio warning.
class RecordingPhaseFollower {
public:
    virtual ~RecordingPhaseFollower() = default;
    virtual void follow(bool recording, bool paused) {
        (void)recording;
        (void)paused;
    }
    // The no-audio warning: whether it still watches the capture after following.
    virtual bool hasMonitor() const { return false; }
};

// The input level bars: readings count only while a recording accepts them.
class RecordingInputLevel : public RecordingPhaseFollower {
public:
    bool acceptsReadings = false;
    std::optional<double> level;
};

// The no-audio warning of a recording.
class NoAudioWarningState : public RecordingPhaseFollower {
public:
    // Speaks the warning for screen readers; set by the model.
    std::function<void(const std::string&)> announce;
    // Ends a running warning.
    virtual void end() {}
    // The watch of the running recording's levels; none while no recording is watched.
    std::shared_ptr<NoAudioMonitor> monitor;
    // The warning's clock in seconds, which the monitor counts recorded time on.
    std::function<double()> clock = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    // Shows or clears the warning as the monitor's outputs say.
    virtual void apply(const std::vector<NoAudioOutput>& outputs) { (void)outputs; }
    // The monitor counts recorded time only while the recording runs.
    void follow(bool recording, bool paused) override {
        (void)paused;
        if (!monitor)
            return;
        if (recording)
            monitor->resume();
        else
            monitor->pause();
    }
    bool hasMonitor() const override { return monitor != nullptr; }
};

// The transcript of a finished capture as it is being made.
class PostMeetingTranscriptProvider {
public:
    virtual ~PostMeetingTranscriptProvider() = default;
    std::vector<TranscriptSegment> segments;
    std::function<void(const std::vector<TranscriptSegment>&)> onSegmentsChanged;
};

// The windowed live transcriber of the meeting being recorded.
class LiveMeetingTranscriber {
public:
    LiveMeetingTranscriber(MeetingMetadata meeting, MeetingArtifacts artifacts)
        : meeting(std::move(meeting)), artifacts(std::move(artifacts)) {}
    virtual ~LiveMeetingTranscriber() = default;
    const MeetingMetadata meeting;
    const MeetingArtifacts artifacts;
    std::vector<TranscriptSegment> segments;
    // Per channel, how far the transcript of the current part is final, from the part's start.
    std::map<AudioChannel, std::int64_t> finalizedMilliseconds;
    std::int64_t backlogSeconds = 0;
    std::function<void()> onProgress;
    std::function<void()> onSegmentsChanged;
    std::function<void()> onExpired;
    virtual void start() {}
    // Cancels and removes its temporary window files.
    virtual void abandon() {}
    // Blocks while the last windows are transcribed, at most `timeoutSeconds`; none when no transcript came.
    virtual std::optional<TranscriptDocument> finish(double timeoutSeconds) {
        (void)timeoutSeconds;
        return std::nullopt;
    }
};

// The live note drafter, seen through what the model asks of it.
class LiveNoteDrafting {
public:
    virtual ~LiveNoteDrafting() = default;
    virtual void update(const std::vector<TranscriptSegment>& segments,
                        const std::map<AudioChannel, std::int64_t>& finalized, std::int64_t liveBacklogSeconds) = 0;
    virtual void abandon() = 0;
    // Blocks while the current chunk is drafted, at most `withinSeconds`.
    virtual void finishCurrent(double withinSeconds) { (void)withinSeconds; }
};

// What a new live drafter starts from.
struct LiveNoteDrafterStart {
    MeetingMetadata meeting;
    MeetingArtifacts artifacts;
    std::string writerFingerprint;
    // The stored chunks it continues, or a fresh record of the meeting and writer.
    nlohmann::ordered_json chunks;
    std::int64_t nextChunkIndex = 0;
    // The typed notes of the meeting as they stand; empty once the model is gone.
    std::function<std::string()> typedNotes;
};

// The on-device note writer a live drafter writes with.
struct OnDeviceWriterIdentity {
    std::string writerFingerprint;
    std::int64_t chunkCharacterBudget = 0;
};

// The local model's warm feed of one meeting's live transcript.
class WarmFeed {
public:
    enum class End { noteFollows, discard };
    virtual ~WarmFeed() = default;
    virtual void lines(std::vector<TranscriptSegment> segments) = 0;
    virtual void progress(std::int64_t consumedMilliseconds, std::int64_t behindMilliseconds) = 0;
    virtual void end(End how) = 0;
};

// Appends one line to the diagnostics log under a category.
class DiagnosticsLog {
public:
    virtual ~DiagnosticsLog() = default;
    virtual void append(const std::string& line, const std::string& category) {
        (void)line;
        (void)category;
    }
};

// The local transcription preferences the model reads and the callbacks it gives them.
class LocalTranscriptionPreferences {
public:
    virtual ~LocalTranscriptionPreferences() = default;
    // The word fixes transcription applies; set by the model.
    std::function<std::vector<WordFix>()> wordFixes;
    bool isConfigured = false;
    bool callDetectionEnabled = false;
    std::string callEndPreference = "never";
    std::string noteWritingModeRaw = "onDevice";
    std::string autoEnhanceModeRaw = "never";
    bool retainAudioForever = false;
    std::string enhanceCustomBaseURL;
    std::string enhanceWorkspaceID;
    // The cloud provider's raw value and the chosen model (empty: the provider's automatic model).
    std::string enhanceProviderRaw = "anthropic";
    std::string enhanceModel;
    // The settings one processing or rewrite call is made with, copied when it starts.
    virtual LocalTranscriptionPreferencesSnapshot snapshot() const {
        LocalTranscriptionPreferencesSnapshot copy;
        copy.noteWritingModeRaw = noteWritingModeRaw;
        copy.retainAudioForever = retainAudioForever;
        copy.writerProfile = writerProfileText;
        if (wordFixes)
            copy.wordFixes = wordFixes();
        return copy;
    }
    // The sentence telling that the multilingual transcription model is missing; none when it is not.
    virtual std::optional<std::string> missingWhisperModelMessage() const { return std::nullopt; }
    std::set<std::string> mutedCallAppBundleIDs;
    // Records that this calendar occurrence was started, so it is not started again automatically.
    virtual void claimAutomaticallyRecordedOccurrence(const std::string& occurrenceIdentifier) {
        (void)occurrenceIdentifier;
    }
    // Stores the set of call apps whose calls are not suggested.
    virtual void setMutedCallAppBundleIDs(std::set<std::string> bundleIDs) {
        mutedCallAppBundleIDs = std::move(bundleIDs);
    }

    // Note writing with the user's own key, beside the provider and model above: thinking, the shorter
    // style, the note language and the writer's profile.
    bool enhanceThinking = false;
    bool shorterNotes = false;
    std::string noteLanguage = "same";
    std::optional<std::string> writerProfileText;
    // Whether the user ever chose when notes are improved automatically.
    bool hasChosenAutoEnhanceMode = false;
    // Stores the chosen model; with the automatic model in use, thinking goes off.
    virtual void setEnhanceModel(std::string model) {
        enhanceModel = std::move(model);
        if (isUsingAutoModel())
            enhanceThinking = false;
    }
    // A stored provider text that names none counts as Anthropic.
    EnhancementProvider enhanceProvider() const {
        return enhancement_provider::fromRaw(enhanceProviderRaw).value_or(EnhancementProvider::anthropic);
    }
    bool isUsingAutoModel() const { return trimmedWhitespaceAndNewlines(enhanceModel).empty(); }
    // The model of a note the user asks for: the chosen one, else the provider's automatic one (none
    // for the custom endpoint).
    std::string resolvedManualEnhanceModel(const EnhancementModelCatalog& catalog) const {
        if (!isUsingAutoModel())
            return trimmedWhitespaceAndNewlines(enhanceModel);
        if (enhanceProvider() == EnhancementProvider::custom)
            return {};
        return catalog.autoModel(enhanceProvider());
    }
    // The model of an automatic note: the chosen one, else the catalog's model for automatic notes.
    std::string resolvedAutomaticEnhanceModel(const EnhancementModelCatalog& catalog) const {
        if (!isUsingAutoModel())
            return trimmedWhitespaceAndNewlines(enhanceModel);
        return catalog.automaticNoteModel(enhanceProvider());
    }
};


// Feature switches the model follows.
class FeatureSwitches {
public:
    virtual ~FeatureSwitches() = default;
    virtual bool isOn(const std::string& featureSwitch) const {
        (void)featureSwitch;
        return true;
    }
    // Reports the switch's state at once and then at every change, while the observation lives.
    virtual std::shared_ptr<void> observe(const std::string& featureSwitch, std::function<void(bool on)> report) {
        (void)featureSwitch;
        report(true);
        return nullptr;
    }
};

// Counts the days the app recorded on, for the tips.
class UsedDayTracker {
public:
    virtual ~UsedDayTracker() = default;
    virtual void recorded() {}
};

// The prep-question session of a recording.
class PrepSession {
public:
    virtual ~PrepSession() = default;
    virtual void end() {}
    // The final part of the live transcript, for the prep questions.
    virtual void feed(const std::vector<TranscriptSegment>& finalized) { (void)finalized; }
};

// The silence-stop banner follows the open note.
class SilenceStopBannerState {
public:
    virtual ~SilenceStopBannerState() = default;
    virtual void openNoteChanged(const std::optional<Uuid>& meetingID) { (void)meetingID; }
};

// One-time repair of meetings left "failed" that hold a finished note.
class LeftoverStatusRepair {
public:
    virtual ~LeftoverStatusRepair() = default;
    // Throws when the repair could not finish; it then runs again next launch.
    virtual int run(const ArtifactStore& store, UserDefaults& defaults) {
        (void)store;
        (void)defaults;
        return 0;
    }
};

// The user's own note templates in their catalog file.
class CustomTemplateStore {
public:
    virtual ~CustomTemplateStore() = default;
    virtual void migrateOlderFormIfNeeded() {}
    // Throws when the catalog cannot be read.
    virtual std::vector<MeetingTemplate> load() { return {}; }
    // Removes one own template from the catalog; throws when the catalog cannot be written.
    virtual void deleteTemplate(const std::string& id) { (void)id; }
};

// The user's own playbooks; the model only counts on their identifiers and names for now.
struct CustomPlaybook {
    std::string id;
    std::string name;
    bool operator==(const CustomPlaybook&) const = default;
};

class CustomPlaybookStore {
public:
    virtual ~CustomPlaybookStore() = default;
    virtual void migrateOlderFormIfNeeded() {}
    // Throws when the catalog cannot be read.
    virtual std::vector<CustomPlaybook> load() { return {}; }
    // Removes one own playbook from the catalog; throws when the catalog cannot be written.
    virtual void deletePlaybook(const std::string& id) { (void)id; }
};

// The word book attached beside the folder catalog.
class WordsModel {
public:
    virtual ~WordsModel() = default;
    ChangeAnnouncer changes;
    virtual void attach(const std::filesystem::path& wordFixFile) { (void)wordFixFile; }
    virtual const WordFixBook& book() const { return book_; }
    virtual std::vector<WordFix> fixes() const { return book().fixes(); }

protected:
    WordFixBook book_;
};

// Speaks a notice for screen readers.
class Announcer {
public:
    virtual ~Announcer() = default;
    virtual void announce(const std::string& text) { (void)text; }
};

// --- Neighbours the constructor wires (callbacks, notifications, sync, backups, call detection) ---

// Routes the actions of the application's system notifications to its ten handlers.
class SilenceNotificationResponseDelegate {
public:
    virtual ~SilenceNotificationResponseDelegate() = default;
    std::function<void(std::optional<Uuid>)> onEndAndSave;
    std::function<void(std::optional<Uuid>)> onKeepRecording;
    std::function<void()> onCallStart;
    std::function<void(const std::string& bundleID)> onCallMuteApp;
    std::function<void()> onCallEndAndSave;
    std::function<void()> onCallKeepRecording;
    std::function<void(const std::string& requestIdentifier)> onMeetingStart;
    std::function<bool(const std::string& requestIdentifier)> onMeetingReminder;
    std::function<void(const Uuid&)> onOpenMeeting;
    std::function<void(const std::string& monthKey)> onOpenDozuMonth;
};

// The process's user-notification centre: who receives the responses to its notifications.
class UserNotificationCenter {
public:
    virtual ~UserNotificationCenter() = default;
    virtual void setDelegate(std::shared_ptr<SilenceNotificationResponseDelegate> delegate) { (void)delegate; }
};

// An event about the end of a call the detector follows.
struct CallEndEvent {
    // Empty: nothing happened. Otherwise the countdown was cancelled for this reason.
    std::optional<std::string> cancellationReason;
    bool operator==(const CallEndEvent&) const = default;
};

// The countdown that ends a call recording once the call app lets go of the microphone.
struct CallEndCountdown {
    std::optional<std::string> bundleID;
    std::optional<Instant> deadline;
};

// What the call detector asks of the model; each answer has a fallback for a model that is gone.
struct CallDetectorHooks {
    std::function<bool()> isEnabled;
    std::function<std::set<std::string>()> mutedBundleIDs;
    std::function<bool()> isRecordingCallMode;
    std::function<bool()> isRecordingAtAll;
    std::function<bool()> isRecordingInRoom;
    std::function<std::optional<Instant>()> recordingStartedAt;
    std::function<void(const std::string& bundleID)> upgradeToCall;
    std::function<std::string()> callEndPreference;
    std::function<void()> stopRecording;
};

// Notices calls in other apps and suggests or ends recordings.
class CallDetector {
public:
    explicit CallDetector(CallDetectorHooks hooks) : hooks(std::move(hooks)) {}
    virtual ~CallDetector() = default;
    const CallDetectorHooks hooks;
    CallEndCountdown callEndCountdown;
    virtual void start() {}
    virtual void handleCallEndEvent(const CallEndEvent& event) { (void)event; }
};

// The library folder as sync, backups and the recently-deleted list see it.
class LibraryAccess {
public:
    virtual ~LibraryAccess() = default;
    // Moves a meeting back from Recently Deleted into the library; throws, with a description the
    // user can read, when it cannot.
    virtual void restoreFromRecentlyDeleted(const Uuid& meetingID) { (void)meetingID; }
    virtual std::vector<RecentlyDeletedItem> recentlyDeleted() const { return {}; }
    // The library's root folder.
    virtual std::filesystem::path root() const { return {}; }
};

// Library sync of this computer.
class LibrarySyncController {
public:
    virtual ~LibrarySyncController() = default;
    virtual void appBecameActive() {}
    virtual void meetingsPurged(const std::vector<Uuid>& meetingIDs, bool everywhere) {
        (void)meetingIDs;
        (void)everywhere;
    }
    virtual void startEngine() {}
    // Refreshes its recently-deleted list from its own library access.
    virtual void refreshRecentlyDeleted() {}
    // Restores a meeting from Recently Deleted through its library access and tells the other devices;
    // it shows its own problem when that fails.
    virtual Task<> restore(Uuid meetingID) {
        (void)meetingID;
        co_return;
    }
    // The library access it works through.
    virtual std::shared_ptr<LibraryAccess> libraryAccess() const { return nullptr; }
    // Told when meetings were purged from Recently Deleted on this or another device.
    std::function<void()> onRecentlyDeletedPurged;
};

// What a new backup controller is given and starts from.
struct BackupSetup {
    std::shared_ptr<LibraryAccess> access;
    // Answers the model's reason to hold backups back; none once the model is gone.
    std::function<std::optional<std::string>()> hold;
    // Answers whether recordings are kept forever; false once the model is gone.
    std::function<bool()> retainsAudioForever;
    std::function<void(const std::string&)> log;
    bool includesRecordings = false;
    bool isEnabled = false;
    bool includesKeptMeetings = true;
    bool needsCodeSave = false;
    bool codeChanged = false;
    std::optional<Instant> lastSuccessAt;
    std::optional<std::string> placeKind;
};

// Backups of the library to a folder the user chooses.
class BackupController {
public:
    explicit BackupController(BackupSetup setup) : setup(std::move(setup)) {}
    virtual ~BackupController() = default;
    const BackupSetup setup;
    virtual void refreshStatus() {}
    virtual void meetingsPurged(const std::vector<Uuid>& meetingIDs) { (void)meetingIDs; }
};

// The recently deleted meetings and their handlers.
class RecentlyDeletedModel {
public:
    virtual ~RecentlyDeletedModel() = default;
    std::shared_ptr<LibraryAccess> access;
    std::vector<RecentlyDeletedItem> items;
    std::function<void(const Uuid&)> restoreHandler;
    std::function<void()> onChange;
    std::function<void(const std::vector<Uuid>& purged, bool everywhere)> purgedHandler;
    virtual void purgeAtLaunchIfDue(Instant now) { (void)now; }
};

// Prepared meetings: follows the model once attached.
class PreparedMeetingsController {
public:
    virtual ~PreparedMeetingsController() = default;
    virtual void attach() {}
};

// What is coming up in the calendar, and the meeting reminders scheduled from it.
class UpcomingMeetingsProvider {
public:
    virtual ~UpcomingMeetingsProvider() = default;
    virtual bool presentScheduledReminder(const std::string& requestIdentifier) {
        (void)requestIdentifier;
        return false;
    }
    // The upcoming events of the calendars the app reads.
    virtual std::vector<UpcomingCalendarEvent> upcomingEvents() const { return {}; }
    // The recording rule of the settings that applies to the event, first by calendar rank.
    virtual std::optional<CalendarRuleChoice> calendarRule(const UpcomingCalendarEvent& event) const {
        (void)event;
        return std::nullopt;
    }
    // The prepared meeting assigned to the event's occurrence, if any.
    virtual std::optional<Uuid> preparedMeetingID(const UpcomingCalendarEvent& event) const {
        (void)event;
        return std::nullopt;
    }
};

// --- Lazily built companions ---

class PeopleModel {
public:
    virtual ~PeopleModel() = default;
    // How many meetings were resealed or changed; none when there was nothing to do.
    virtual std::optional<std::int64_t> finishPendingReseal() { return std::nullopt; }
    virtual std::optional<std::int64_t> backfillIfNeeded(bool force) {
        (void)force;
        return std::nullopt;
    }
};
class MeetingLinkCardProvider {
public:
    virtual ~MeetingLinkCardProvider() = default;
};
// The open note documents of one kind of note file.
class NoteDocumentStore {
public:
    virtual ~NoteDocumentStore() = default;
    // The open document's current text, unsaved edits included; no disk access.
    virtual std::optional<std::string> openDocumentMarkdown(const Uuid& meetingID) const {
        (void)meetingID;
        return std::nullopt;
    }
};
class HubIndex {
public:
    virtual ~HubIndex() = default;
};
class DozuMapHost {
public:
    virtual ~DozuMapHost() = default;
    virtual void start() {}
    virtual bool dozuMapSwitchedOn() const { return false; }
    // Shows the dozu map at the month of a "yyyy-MM" key.
    virtual void showDozuMapMonth(const std::string& monthKey) { (void)monthKey; }
};
class NoteOwner {
public:
    virtual ~NoteOwner() = default;
    // Follows the notes of the library at this root.
    virtual void attach(const std::filesystem::path& libraryRoot) { (void)libraryRoot; }
    // Records that this device used its notes now.
    virtual void noteUse() {}
};
class TroubleshootingModel {
public:
    virtual ~TroubleshootingModel() = default;
};
class AutoDeleteController {
public:
    virtual ~AutoDeleteController() = default;
    virtual void start() {}
};
class LumivaneAppModel;
// The crash-reports controller reaches the model only through this link.
struct CrashReportsModelLink {
    std::weak_ptr<LumivaneAppModel> model;
};
class CrashReportsController {
public:
    virtual ~CrashReportsController() = default;
};
class WebhookDispatcher {
public:
    virtual ~WebhookDispatcher() = default;
    virtual bool hasPendingDeliveries() const { return false; }
    virtual bool hasFailures() const { return false; }
    virtual void resumePending() {}
};
class FeedbackCenter {
public:
    virtual ~FeedbackCenter() = default;
    virtual void start() {}
};

// Library upkeep that other features do for the model: people files, the search index catch-up,
// transcript sweeps, linked folders, the import folder, Spotlight, webhook cards and the needs-you
// cards. Each does nothing until its feature is there.
class LibraryUpkeep {
public:
    virtual ~LibraryUpkeep() = default;
    virtual void peopleFilesChanged() {}
    // Replaces any pending rebuild of the people directory by one that runs 120 ms later.
    virtual void schedulePeopleRebuild() {}
    virtual void startSpotlight() {}
    virtual void syncWebhookCards() {}
    virtual void configureImportFolder() {}
    virtual void startWatchingLinkedFolders() {}
    virtual void linkedFolderAppBecameActive() {}
    virtual void loadNoteEditTimes() {}
    virtual void indexArtifactMeetings() {}
    virtual void refreshMeetingPeople() {}
    virtual void retitleOldGuessedTitlesOnce(UserDefaults& defaults) { (void)defaults; }
    virtual void scheduleTranscriptSweeps() {}
    virtual void attachNoticeBoard() {}
    virtual void syncRecoveredCards(const std::vector<CrashRecoveryEntry>& entries) { (void)entries; }
    virtual void syncPermissionCards() {}
    // Writes a finished meeting's note into its folder's linked folder, when the folder has one.
    virtual void syncNoteToLinkedFolderIfNeeded(const Uuid& meetingID) { (void)meetingID; }
    // The follow-ups of a finished note, each deciding for itself whether it applies: the webhook
    // delivery, the rating offer and the watched import folder's record.
    virtual void sendFinishedNoteIfNeeded(const MeetingListItem& item) { (void)item; }
    virtual void feedbackNoteFinished(const MeetingListItem& item) { (void)item; }
    virtual void importedNoteIsReady(const Uuid& meetingID, const std::string& title) {
        (void)meetingID;
        (void)title;
    }
    // Gives a recording without speech whose title was guessed a title saying so; throws on a failed save.
    virtual void nameSilentRecording(const MeetingMetadata& meeting, const MeetingArtifacts& artifacts,
                                     const ArtifactStore& store) {
        (void)meeting;
        (void)artifacts;
        (void)store;
    }
    // Keeps a hand-edited written note as another version before it is replaced; throws when it cannot.
    virtual void prepareToReplaceWrittenNote(const MeetingListItem& item, const std::filesystem::path& note) {
        (void)item;
        (void)note;
    }
    // Purged meetings leave the link memory, so their links read as gone.
    virtual void rememberPurgedLinks(const std::vector<Uuid>& meetingIDs) { (void)meetingIDs; }
    virtual void refreshModelCatalogs(const std::string& customBaseURL, const std::string& workspaceID) {
        (void)customBaseURL;
        (void)workspaceID;
    }
};

// --- Processing, rewrites and hand edits ---

// Samples the speaker names the meeting app shows during a call.
class MeetingSpeakerNameRecorder {
public:
    virtual ~MeetingSpeakerNameRecorder() = default;
    virtual void start(const Uuid& meetingID, const MeetingArtifacts& artifacts, const ArtifactStore& store,
                       MeetingCaptureMode captureMode, std::function<std::optional<std::int64_t>()> clock) {
        (void)meetingID;
        (void)artifacts;
        (void)store;
        (void)captureMode;
        (void)clock;
    }
    // Saves the samples.
    virtual void stop() {}
};

// The hand edits of meetings as the pages see them. The default reads and writes each meeting's
// "edits.json" through the store.
class MeetingEditsState {
public:
    virtual ~MeetingEditsState() = default;
    // The meeting's edits; none when it has none or they cannot be read.
    virtual std::optional<MeetingEdits> entry(const MeetingListItem& item, const ArtifactStore& store);
    // Renames a speaker in the meeting's hand edits.
    virtual void renameEditedSpeaker(const std::string& oldName, const std::string& newName,
                                     const MeetingListItem& item, const ArtifactStore& store);
    // The meeting's edits may have changed on disk.
    virtual void transcriptEditsDidChange(const MeetingListItem& item) { (void)item; }
};

// What the platform offers, read once.
struct PlatformCapabilities {
    // A local language model the note writer can run on this computer.
    bool onDeviceModelAvailable = false;
    // The system's on-device speech transcriber (PocketSphinx with its models installed).
    bool systemTranscriberAvailable = false;

    static PlatformCapabilities
    current(const std::filesystem::path& pocketSphinxModels = "/usr/share/pocketsphinx/model");
};

} // namespace lumivane
