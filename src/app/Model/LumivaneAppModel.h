#pragma once

#include "app/Model/AppNotice.h"
#include "app/Model/ContentPage.h"
#include "app/Model/LibraryScope.h"
#include "app/Model/MeetingListItem.h"
#include "app/Model/MeetingStartRoute.h"
#include "app/Model/ModelNeighbours.h"
#include "app/Model/Published.h"
#include "app/Model/RecordingNeighbours.h"
#include "audio/MicrophoneSelection.h"
#include "core/Notes/LiveNoteLines.h"
#include "app/Model/RecordingPhase.h"
#include "app/Model/RecordingStartRequest.h"
#include "app/Model/SavedMeetingResume.h"
#include "app/Notices/NoticeCenter.h"
#include "core/Library/ArtifactStore.h"
#include "core/Library/MeetingFolderStore.h"
#include "core/Models/TranscriptDocument.h"
#include "core/concurrency/Clock.h"
#include "core/concurrency/Executor.h"
#include "core/concurrency/MainTask.h"
#include "core/concurrency/SerialExecutor.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/library_changed/LibraryChangeChannel.h"
#include "platform/library_changed/LibraryChangeNotification.h"
#include "storage/MeetingDatabase.h"
#include "capture/MeetingCaptureSessionControlling.h"
#include "audio/CaptureResult.h"

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lumivane {

// The two surfaces of the live workspace.
enum class LiveMeetingSurface { notes, dozu };

// The surface chosen for one meeting's live workspace.
struct LiveSurfaceChoice {
    Uuid meetingID;
    LiveMeetingSurface surface = LiveMeetingSurface::notes;
    bool operator==(const LiveSurfaceChoice&) const = default;
};

// The services the model is built with. Everything has a working default except the main executor,
// the settings store and the clock, which the application and each test provide.
struct AppModelServices {
    MainExecutor* main = nullptr;
    UserDefaults* defaults = nullptr;
    // Wall time for notices, clocks and stamps; the system clock when absent.
    Clock* clock = nullptr;

    PlatformCapabilities capabilities;
    // Whether this process is a test run (no real people stores, no earlier setups adopted).
    bool isTestProcess = false;

    // Absent: no notice of other processes' library writes is received.
    std::shared_ptr<LibraryChangeChannel> libraryChanges;

    // The busy marker of this computer; none when the process is not a normal run of the app.
    std::function<std::unique_ptr<BusyMarker>()> makeBusyMarker;
    std::shared_ptr<LeftoverStatusRepair> leftoverStatusRepair = std::make_shared<LeftoverStatusRepair>();
    // The templates and playbooks catalogs in the directory of the folder catalog.
    std::function<std::shared_ptr<CustomTemplateStore>(const std::filesystem::path& directory)>
        makeTemplateStore;
    std::function<std::shared_ptr<CustomPlaybookStore>(const std::filesystem::path& directory)>
        makePlaybookStore;
    // The index database; the default opens MeetingDatabase::defaultDatabaseURL().
    std::function<std::unique_ptr<MeetingDatabase>()> openDatabase;
    // The library's default stores; the defaults are the XDG data folder's.
    std::function<ArtifactStore()> defaultArtifactStore;
    std::function<MeetingFolderStore()> defaultFolderStore;

    std::shared_ptr<CleanTranscriptCoordinator> cleanTranscripts =
        std::make_shared<CleanTranscriptCoordinator>();
    std::shared_ptr<LiveTranscriptionSession> liveTranscription =
        std::make_shared<LiveTranscriptionSession>();
    std::shared_ptr<LiveTranscriptionSession> liveSystemTranscription =
        std::make_shared<LiveTranscriptionSession>();
    std::shared_ptr<RecordingPhaseFollower> inputLevel = std::make_shared<RecordingPhaseFollower>();
    std::shared_ptr<RecordingPhaseFollower> noAudio = std::make_shared<RecordingPhaseFollower>();
    std::shared_ptr<UsedDayTracker> tipsUsage = std::make_shared<UsedDayTracker>();
    std::shared_ptr<PrepSession> prepSession = std::make_shared<PrepSession>();
    std::shared_ptr<CrashRecoveryController> crashRecovery = std::make_shared<CrashRecoveryController>();
    std::shared_ptr<SilenceStopBannerState> silenceStopBanners = std::make_shared<SilenceStopBannerState>();
    std::shared_ptr<WordsModel> words = std::make_shared<WordsModel>();
    std::shared_ptr<Announcer> announcer = std::make_shared<Announcer>();
    // The current text of a typed-notes document open in an editor, edits not yet saved included.
    std::function<std::optional<std::string>(const Uuid& meetingID)> openNotesDocumentText;
};

// The application's one model: the library as the lists show it, what is selected and shown, the
// recording in progress, the notes being written and the notices. It lives on the main executor: every
// field is read and written there, and published fields announce each write before storing it and then
// run their observer. Callbacks other objects hold into it hold it weakly.
class LumivaneAppModel : public std::enable_shared_from_this<LumivaneAppModel> {
    // First, so that every field below may refer to them.
    ChangeAnnouncer announcer_;
    AppModelServices services_;

public:
    // What the application passes; a caller giving `loadsAuxiliaryStores` false gets the reduced run
    // and opens only the stores it gives.
    struct Arguments {
        std::optional<ArtifactStore> artifactStore;
        std::optional<MeetingFolderStore> folderCatalog;
        bool loadsAuxiliaryStores = true;
        std::shared_ptr<CustomTemplateStore> templateCatalog;
        std::shared_ptr<CustomPlaybookStore> playbookCatalog;
    };

    static std::shared_ptr<LumivaneAppModel> make(Arguments arguments, AppModelServices services);
    ~LumivaneAppModel();
    LumivaneAppModel(const LumivaneAppModel&) = delete;
    LumivaneAppModel& operator=(const LumivaneAppModel&) = delete;

    ChangeAnnouncer& objectWillChange() { return announcer_; }

    // --- Library ---
    Published<std::vector<MeetingListItem>> meetings{announcer_, {}};
    Published<std::vector<MeetingFolder>> folders{announcer_, {}};
    Published<std::vector<MeetingTemplate>> customTemplates{announcer_, {}};
    Published<std::vector<CustomPlaybook>> customPlaybooks{announcer_, {}};
    Published<LibraryScope> libraryScope{announcer_, LibraryScope::all()};
    std::uint64_t linkRevision = 0;
    // Moves between pages and notes; the navigation history follows them.
    std::uint64_t navigationMoves = 0;
    bool peopleUsesRealStores = false;

    // --- Navigation ---
    Published<std::optional<Uuid>> selectedMeetingID{announcer_, std::nullopt};
    Published<ContentPage> page{announcer_, ContentPage::home()};
    Published<std::optional<NoteOrigin>> noteOrigin{announcer_, std::nullopt};
    Published<std::string> searchQuery{announcer_, ""};
    Published<std::vector<MeetingSearchResult>> searchResults{announcer_, {}};
    std::optional<std::string> searchQueryBeforeCommandPalette;
    Published<bool> isSearching{announcer_, false};
    Published<bool> isCommandPaletteVisible{announcer_, false};
    Published<bool> isShowingDozu{announcer_, false};
    Published<std::optional<MeetingStartRoute>> meetingStartRoute{announcer_, std::nullopt};
    Published<std::optional<LiveSurfaceChoice>> liveSurfaceChoice{announcer_, std::nullopt};
    // Whether the app has its plain look (no dozu); asked each time it matters.
    std::function<bool()> looksPlain = [] {
        return false;
    };

    // --- Recording ---
    Published<RecordingPhase> phase{announcer_, RecordingPhase::idle()};
    Published<std::optional<Instant>> recordingStartedAt{announcer_, std::nullopt};
    Published<std::optional<Uuid>> activeMeetingID{announcer_, std::nullopt};
    Published<bool> liveReaderExpired{announcer_, false};
    Published<std::vector<TranscriptSegment>> liveTranscriptSegments{announcer_, {}};
    Published<std::optional<std::string>> microphoneNotice{announcer_, std::nullopt};
    Published<bool> isInstantStartPending{announcer_, false};
    Published<bool> isShowingMarked{announcer_, false};
    std::optional<SavedMeetingResume> activeResume;
    std::optional<PendingRecording> pendingRecording;
    std::optional<MeetingMetadata> activeMetadata;
    std::optional<MeetingArtifacts> activeArtifacts;
    std::optional<std::int64_t> noteTimeAtPause;
    std::int64_t livePartOffset = 0;
    double freshElapsedAtPause = 0;
    bool livePartsComplete = true;
    bool liveTranscriptionEnabled = false;
    double markedFlashSeconds = 1.6;
    // The recording lifecycle: start, pause, resume, stop and finish as model operations. Each runs
    // on the main executor, suspends while capture, disk or index work runs on the recording worker,
    // and reports what happened through `phase` and `notice`, never by throwing.
    std::shared_ptr<MeetingCaptureSessionControlling> captureController;
    std::shared_ptr<RecordingCompanions> recordingCompanions = std::make_shared<RecordingCompanions>();
    std::shared_ptr<MicrophoneDeviceListing> microphoneListing;
    std::optional<MicrophoneResolution> activeRecordingMicrophone;
    ProcessingHandOver processingHandOver;
    // Answers in place of the system checks whether capture in this mode may start now (tests, setup).
    std::function<bool(MeetingCaptureMode)> capturePermissionPreparation;
    // The sound server's answers when no preparation is given: a microphone, and call audio.
    std::function<bool()> microphoneAuthorized;
    std::function<bool()> canRecordCalls;
    // The call detector: a known call app holds the microphone.
    std::function<bool()> hasActiveKnownCallApp;
    std::optional<CapturePermissionSetupRoute> permissionSetupRoute;
    std::optional<Uuid> preemptedForRecording;
    bool isBeginningRecording = false;
    std::optional<ChannelFiles> pendingResumeSegment;
    std::optional<Instant> pausedAt;
    std::shared_ptr<LiveMeetingTranscriber> liveMeetingTranscriber;
    std::shared_ptr<LiveNoteDrafting> liveNoteDrafter;
    std::shared_ptr<SilenceWatcher> silenceWatcher;
    std::optional<Uuid> silenceAutoStopMeetingID;
    std::optional<std::int64_t> silenceAutoStopQuietMinutes;
    std::set<Uuid> shortRecordingExemptIDs;
    std::set<Uuid> calendarOriginatedMeetingIDs;
    std::map<Uuid, TemplateReason> templateReasons;
    std::map<AudioChannel, std::int64_t> liveFinalizedBeforePart;
    std::vector<TranscriptSegment> livePartSegments;
    std::map<Uuid, TranscriptDocument> queuedLiveDocuments;
    // The live note drafter finishing its chunk after a stop, per meeting; processing may wait for it.
    std::map<Uuid, std::shared_future<void>> pendingDrafts;
    // Whether transcription is set up (engine and model present); processing after a stop needs it.
    std::function<bool()> transcriptionIsConfigured;
    LiveNoteLines liveNoteLines;
    std::string scratchDraft;

    Task<> beginRecording(RecordingStartRequest request);
    void startInstantly(const InstantStart& instant, std::optional<MeetingCaptureMode> captureMode = std::nullopt,
                        const std::optional<CalendarRule>& calendarRule = std::nullopt,
                        const std::optional<MeetingListItem>& prepared = std::nullopt);
    // The call prompt's record choice and a meeting reminder's record action, before calendar events are
    // known to the app: a plain instant start (in conversation for a call).
    void startFromCallSuggestion();
    void startFromMeetingReminder(const std::string& requestIdentifier);
    void recordNote(const MeetingListItem& item);
    void requestDetailedStart();
    MeetingCaptureMode automaticCaptureMode() const;
    std::string phaseLabel() const;
    Task<> stopRecording();
    Task<> pauseRecording();
    Task<> resumeRecording();
    // Goes on with the recording from another microphone: a pause, then a resume on that device.
    Task<> switchMicrophoneForNoAudio(MicrophoneDevice device);
    // Call detection saw a call start during a room recording: the recording goes on as a call.
    void upgradeToCall(const std::string& bundleID);
    bool isRecordingInRoom() const;
    // Set while an upgrade to a call runs; pause and stop wait for it.
    std::shared_ptr<MainEvent> upgradeTask;
    bool canResumeRecording(const MeetingListItem& item) const;
    void resumeSavedMeeting(const MeetingListItem& item);
    Task<> resumePendingRecording();
    // The capture controller's report that a capture ended by itself (call on the main thread): finishes
    // or fails the recording, but only while the meeting that was active then still is.
    void captureEndedUnexpectedly(MeetingCaptureSessionControlling::Ending ending);
    // Makes `controller` the recording's capture and takes its reports of captures that end by themselves.
    void attachCaptureController(std::shared_ptr<MeetingCaptureSessionControlling> controller);
    Task<> finishUnexpectedlyEndedCapture(CaptureResult result);
    Task<> failActiveCapture(std::exception_ptr error);
    void handleSilenceEndAndSave(const std::optional<Uuid>& meetingID, std::optional<std::int64_t> quietMinutes);
    void handleSilenceKeepRecording(const std::optional<Uuid>& meetingID);
    // Launch recovery: merges leftover resumed audio and queues meetings whose processing did not finish.
    void resumeUnfinishedMeetingsAtLaunch();
    bool launchQueuePending = false;
    // Rebuilds the audio of a recording cut off by a crash from its chunks and saves it "captured".
    Task<> recover(MeetingListItem item);
    static std::optional<MeetingTemplate> resolvedTemplate(const std::string& id,
                                                           const std::vector<MeetingTemplate>& custom);
    MeetingTemplate resolveTemplate(const std::string& id) const;
    bool templateExists(const std::string& id) const;
    std::optional<Uuid> initialFolderIDForNewMeeting() const;
    // Whether a recording operation started by an entry point (an instant start, a quiet stop, a capture
    // that ended by itself…) is still under way.
    bool recordingTasksInFlight() const { return *recordingTasks_ > 0; }
    Task<> finishCapture(CaptureResult result);
    Task<> finishLivePart();
    // Records a stopped part of a saved meeting as the meeting's pending part.
    Task<> finishResumedCapture(CaptureResult result);
    void mergeResumedSegment(const ChannelFiles& segment, const MeetingArtifacts& artifacts);
    void resetActiveSession();

    // --- Note work markers ---
    Published<std::optional<Uuid>> processingMeetingID{announcer_, std::nullopt};
    Published<std::optional<Uuid>> writingNoteMeetingID{announcer_, std::nullopt};
    Published<std::optional<Uuid>> rewritingMeetingID{announcer_, std::nullopt};
    Published<std::optional<Uuid>> enhancingMeetingID{announcer_, std::nullopt};
    Published<std::optional<Uuid>> fullPassMeetingID{announcer_, std::nullopt};
    Published<bool> rewriteIsSilent{announcer_, false};
    Published<bool> isCancellingProcessing{announcer_, false};
    Published<std::map<Uuid, std::string>> processingFailures{announcer_, {}};
    Published<std::map<Uuid, std::string>> streamingNotes{announcer_, {}};
    // Plain, with an observer: the meeting whose note is written first.
    void setNewestNoteMeetingID(std::optional<Uuid> meetingID);
    const std::optional<Uuid>& newestNoteMeetingID() const { return newestNoteMeetingID_; }
    bool newestNoteStopping = false;
    std::int64_t busyMarkerHolds = 0;
    NoteModelTurns noteModelTurns;

    // --- Notices ---
    Published<std::optional<AppNotice>> notice{announcer_, std::nullopt};
    NoticeCenter noticeCenter{[this] {
        return now();
    }};
    NoticeBoard noticeBoard;
    std::set<Uuid> whisperModelNoticedMeetingIDs;

    // --- Stores and services ---
    std::optional<ArtifactStore> store;
    std::optional<MeetingFolderStore> folderStore;
    std::shared_ptr<CustomTemplateStore> customTemplateStore;
    std::shared_ptr<CustomPlaybookStore> customPlaybookStore;
    std::unique_ptr<MeetingDatabase> database;
    std::unique_ptr<LibraryChangeObserver> libraryChangeObserver;
    const AppModelServices& services() const { return services_; }

    // --- Derived values and operations ---
    std::optional<MeetingListItem> selectedMeeting() const;
    // The items `scope` shows, in library order.
    std::vector<MeetingListItem> meetingsIn(const LibraryScope& scope) const;

    // The library list of `store`: hidden, unreadable and non-meeting entries left out; meetings left
    // "recording" or "paused" whose channel files hold audio repaired to "captured"; later start first,
    // equal starts by identifier text.
    static std::vector<MeetingListItem> loadMeetings(const ArtifactStore& store,
                                                     const std::optional<Uuid>& activeMeetingID);
    // Folders by name (case-insensitively in the user's locale), then by creation date.
    static std::vector<MeetingFolder> sortedFolders(std::vector<MeetingFolder> folders);
    // The meeting's typed notes: none when its record is protected or the file cannot be read, empty
    // when it has none. Read through the store's checked reader: a link or other non-regular file in
    // the meeting folder counts as no notes, so its target never reaches a page or a model.
    std::optional<std::string> rawNotesText(const MeetingListItem& item);
    // The one way the search text changes: cancels the search in flight and, after a short pause for
    // typing, searches the index; only the newest query's results are published.
    void updateSearchQuery(const std::string& query);
    static constexpr std::chrono::milliseconds searchPause{180};
    static constexpr std::int64_t searchLimit = 50;

    // Once per launch: tells the user of meetings cut off by a crash whose audio launch recovery could
    // not rebuild after several tries. `recover` and `openNote` act for the notice's button.
    void raiseRecoverableRecordingNoticeIfNeeded();
    // Set by the recording lifecycle and the pages; without them the button does nothing.
    std::function<void(const Uuid&)> recoverMeeting;
    std::function<void(const Uuid&, const ContentPage&)> openNote;

    // Selects the meeting when the library holds it.
    bool openMeetingFromNotification(const Uuid& meetingID);

    // Re-reads the library list, leaving the meeting being recorded as it is.
    void reloadMeetings();
    // Another process wrote this meeting: reload the list and bring its index rows up to date.
    void reloadExternallyWrittenMeeting(const Uuid& meetingID);

    // The recording clock: the moment's place on the meeting's timeline, or none before a recording.
    std::optional<std::int64_t> recordingMilliseconds(Instant moment) const;
    bool hasLiveSession(const MeetingListItem& item) const;
    void syncNoteModelTurns();
    bool isVisiblyRewriting(const Uuid& meetingID) const;
    bool busyMarkerIsBusy() const;
    // Built on first read; none is kept when this is not a normal run.
    BusyMarker* busyMarker();

    // Whether the live workspace replaces the note page for the open meeting.
    bool showsLiveWorkspace() const;
    LiveMeetingSurface liveMeetingSurface() const;
    void setLiveMeetingSurface(LiveMeetingSurface surface);

    // A meeting is busy for sync and backups while recorded, transcribed or written by AI.
    bool isBusyForSync(const Uuid& meetingID) const;
    // A predicate callable from any thread that never keeps the model alive; off the main thread it
    // waits for the main executor to answer. Never call it from a thread the main thread waits for.
    static std::function<bool(const Uuid&)> syncBusyCheck(const std::shared_ptr<LumivaneAppModel>& model);

    // Posts the missing-Whisper-model notice once per meeting per run. `message` is the preferences'
    // missing-model sentence (none: nothing happens).
    void noteMissingWhisperModelIfNeeded(const Uuid& meetingID,
                                         const std::optional<std::string>& missingModelMessage);

    // Failed automatic processing runs per meeting, kept across launches under
    // "transcription.autoFailures.<MEETING-ID>".
    std::int64_t automaticFailureCount(const Uuid& meetingID) const;
    std::int64_t recordAutomaticFailure(const Uuid& meetingID);
    void clearAutomaticFailures(const Uuid& meetingID);
    static std::string automaticFailureKey(const Uuid& meetingID) {
        return "transcription.autoFailures." + meetingID.uuidString();
    }

    Instant now() const { return services_.clock->now(); }

private:
    struct WeakModelBox {
        std::weak_ptr<LumivaneAppModel> model;
    };

    LumivaneAppModel(AppModelServices services);
    void construct(Arguments arguments);
    void installObservers();
    void wireLibraryChanges();
    void openFolders(const Arguments& arguments);
    void openTemplates(const Arguments& arguments);
    void openPlaybooks(const Arguments& arguments);
    void openIndex();
    std::optional<std::filesystem::path> catalogDirectory();

    void noticeChanged(const std::optional<AppNotice>& previous);
    void noticeArrived(const AppNotice& notice);
    void phaseChanged(const RecordingPhase& old);
    void selectionChanged(const std::optional<Uuid>& old);
    void commandPaletteVisibilityChanged(bool old);
    void pageChanged(const ContentPage& old);
    void markerPresenceChanged(bool wasPresent, bool isPresent, bool resyncsTurns);
    void navigationDidMove();
    void drainProcessingQueue();
    void retryRoughNoteIfNeeded(std::string_view trigger);
    void followSpeakerNames(const RecordingPhase& old);

    std::optional<Uuid> newestNoteMeetingID_;
    std::optional<std::stop_source> searchTask_;
    // Declared last, so it stops (and joins) before the index it searches goes away.
    std::unique_ptr<SerialExecutor> searchWorker_;
    bool busyMarkerBuilt_ = false;

    // --- Recording ---
    Task<bool> prepareCapturePermissions(MeetingCaptureMode mode);
    Task<> prepareProcessingForRecording();
    void chooseMicrophoneForNewRecording();
    void startSilenceWatcher(const Uuid& meetingID, const MeetingArtifacts& artifacts, MeetingCaptureMode mode,
                             Instant startedAt);
    void followLiveTranscript(std::shared_ptr<LiveMeetingTranscriber> transcriber);
    void startLiveTranscriber(const MeetingMetadata& meeting, const MeetingArtifacts& artifacts,
                              const std::optional<ChannelFiles>& partAudio, bool savesPartial);
    Task<> reportStartFailure(MeetingMetadata record, std::string description, bool captureStarted);
    Task<> beginResumedPart(Uuid meetingID);
    Task<> performUpgradeToCall(std::string bundleID);
    Task<Instant> startUpgradeSegment(MeetingArtifacts artifacts, MeetingCaptureMode mode);
    Task<> settleAsPausedAfterFailedSwitch(MeetingMetadata room, std::string description);
    ChannelFiles targetChannelFiles() const;
    void postRecordingNotice(std::string title, std::string message, AppNotice::Kind kind);
    void runRecordingTask(Task<> task);
    std::shared_ptr<std::int64_t> recordingTasks_ = std::make_shared<std::int64_t>(0);
    // Blocking capture, disk and index work of the recording runs here, one item at a time.
    std::unique_ptr<SerialExecutor> recordingWorker_ = std::make_unique<SerialExecutor>("app.recording");
    template <typename F> auto onRecordingWorker(F work) { return offMain(*recordingWorker_, *services_.main, std::move(work)); }
    std::unique_ptr<BusyMarker> busyMarker_;
};

} // namespace lumivane
