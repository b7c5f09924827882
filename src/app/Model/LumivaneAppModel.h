#pragma once

#include "app/LumivaneMenu/GetAppPlatform.h"
#include "app/Model/AppNotice.h"
#include "app/Model/ModelEvents.h"
#include "app/Model/ContentPage.h"
#include "app/Model/EnhancementTypes.h"
#include "app/Model/EnhancementNeighbours.h"
#include "app/Model/ModelTask.h"
#include "app/Import/GranolaImportViewModel.h"
#include "core/AIProviders/EnhancementModelCatalog.h"
#include "processor/FullPassHandOver.h"
#include "app/Model/LibraryScope.h"
#include "app/Model/MeetingListItem.h"
#include "app/Model/MeetingStartRoute.h"
#include "app/Model/ModelNeighbours.h"
#include "app/Model/ProcessingTask.h"
#include "app/Model/Published.h"
#include "app/Model/RecordingNeighbours.h"
#include "app/Model/RecordingPhase.h"
#include "app/Model/RecordingStartRequest.h"
#include "app/Model/SavedMeetingResume.h"
#include "app/Notices/NoticeCenter.h"
#include "app/ProcessingQueue.h"
#include "core/Ask/AskContextBuilder.h"
#include "core/Calendar/UpcomingCalendarEvent.h"
#include "core/KeepOnDevice/KeptMeetingLookup.h"
#include "core/Library/ArtifactStore.h"
#include "core/Library/MeetingFolderStore.h"
#include "core/Models/TranscriptDocument.h"
#include "core/concurrency/Clock.h"
#include "core/concurrency/Executor.h"
#include "core/concurrency/MainTask.h"
#include "core/concurrency/SerialExecutor.h"
#include "processor/LocalMeetingProcessor.h"
#include "audio/CaptureResult.h"
#include "audio/MicrophoneSelection.h"
#include "capture/MeetingCaptureSessionControlling.h"
#include "core/Notes/LiveNoteLines.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/soundsettings/SystemSoundSettingsOpener.h"
#include "platform/secrets/SecretStore.h"
#include "platform/library_changed/LibraryChangeChannel.h"
#include "platform/library_changed/LibraryChangeNotification.h"
#include "storage/MeetingDatabase.h"

#include <cstdint>
#include <functional>
#include <future>
#include <stop_token>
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

// The recording lifecycle's operations that the model's callbacks hand on to. The recording side
// fills them; an empty one does nothing.
struct RecordingOperations {
    std::function<void(std::exception_ptr)> failActiveCapture;
    std::function<void(const CaptureResult&)> finishCapture;
    std::function<void(const Uuid&)> restoreDeletedMeeting;
    std::function<void(std::optional<Uuid>, std::optional<int> quietMinutes)> handleSilenceEndAndSave;
    std::function<void(std::optional<Uuid>)> handleSilenceKeepRecording;
    std::function<void()> startFromCallSuggestion;
    std::function<void(const std::string& requestIdentifier)> startFromMeetingReminder;
    std::function<void()> stopRecording;
    std::function<void(const std::string& bundleID)> upgradeToCall;
    std::function<void()> resumeUnfinishedMeetingsAtLaunch;
    std::function<void()> recoverInterruptedRecordingsAtLaunch;
};

// One bubble of the live transcript card.
class LumivaneAppModel;
struct EnhancementRun;

struct LiveBubble {
    std::string speaker;
    std::string text;
    AudioChannel channel = AudioChannel::microphone;
    bool isFinal = false;
    bool operator==(const LiveBubble&) const = default;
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
    std::shared_ptr<RecordingInputLevel> inputLevel = std::make_shared<RecordingInputLevel>();
    std::shared_ptr<NoAudioWarningState> noAudio = std::make_shared<NoAudioWarningState>();
    std::shared_ptr<UsedDayTracker> tipsUsage = std::make_shared<UsedDayTracker>();
    std::shared_ptr<PrepSession> prepSession = std::make_shared<PrepSession>();
    std::shared_ptr<CrashRecoveryController> crashRecovery = std::make_shared<CrashRecoveryController>();
    std::shared_ptr<SilenceStopBannerState> silenceStopBanners = std::make_shared<SilenceStopBannerState>();
    std::shared_ptr<WordsModel> words = std::make_shared<WordsModel>();
    std::shared_ptr<Announcer> announcer = std::make_shared<Announcer>();

    // --- Neighbours the constructor wires ---
    std::shared_ptr<LocalTranscriptionPreferences> transcriptionPreferences =
        std::make_shared<LocalTranscriptionPreferences>();
    // The note writers' progress; none until note processing gives one.
    std::shared_ptr<NoteProgressTracker> noteProgress;
    // Transcribes stopped, imported and resumed meetings and writes their notes; none: nothing is
    // processed and queued meetings wait.
    std::shared_ptr<LocalMeetingProcessor> meetingProcessor;
    std::shared_ptr<ModelEvents> notifications = std::make_shared<ModelEvents>();
    std::shared_ptr<MeetingCaptureSessionControlling> captureController =
        std::make_shared<MeetingCaptureSessionControlling>();
    std::shared_ptr<PostMeetingTranscriptProvider> transcriptProvider =
        std::make_shared<PostMeetingTranscriptProvider>();
    std::shared_ptr<FeatureSwitches> featureSwitches = std::make_shared<FeatureSwitches>();
    std::shared_ptr<UserNotificationCenter> userNotifications = std::make_shared<UserNotificationCenter>();
    std::shared_ptr<PreparedMeetingsController> preparedStart = std::make_shared<PreparedMeetingsController>();
    std::shared_ptr<UpcomingMeetingsProvider> upcomingMeetings = std::make_shared<UpcomingMeetingsProvider>();
    std::shared_ptr<DiagnosticsLog> diagnostics = std::make_shared<DiagnosticsLog>();
    std::shared_ptr<LibraryUpkeep> upkeep = std::make_shared<LibraryUpkeep>();
    std::shared_ptr<MeetingSpeakerNameRecorder> speakerNameRecorder = std::make_shared<MeetingSpeakerNameRecorder>();
    std::shared_ptr<MeetingEditsState> meetingEdits = std::make_shared<MeetingEditsState>();
    // Whether meetings are kept on this computer; none reads every meeting as not kept.
    std::shared_ptr<KeptMeetingLookup> keptMeetings;
    // Whether AI note improvement is set up; when absent the model decides from its settings and keys.
    std::function<bool()> enhancementReady;
    // Brings the application to the front, ignoring other applications.
    std::function<void()> activateApplication = [] {};
    // Asks assistive technologies to speak a text at medium priority.
    std::function<void(const std::string&)> postAccessibilityAnnouncement = [](const std::string&) {};
    // Managed settings given at construction; absent values allow.
    std::optional<bool> managedOnDeviceOnly;
    std::optional<bool> managedSyncAllowed;

    // The library access of sync and backups. The default refuses a store whose folder is not named
    // "meetings" or a folder catalog that does not lie beside it.
    std::function<std::shared_ptr<LibraryAccess>(const ArtifactStore&, const std::filesystem::path& folderCatalog,
                                                 std::function<bool(const Uuid&)> isMeetingBusy)>
        makeLibraryAccess;
    std::function<std::shared_ptr<LibrarySyncController>(std::shared_ptr<LibraryAccess>)> makeLibrarySync;
    std::function<std::shared_ptr<BackupController>(BackupSetup)> makeBackups;
    std::function<std::shared_ptr<RecentlyDeletedModel>(const std::filesystem::path& meetingsDirectory,
                                                        std::function<bool(const Uuid&)> isMeetingBusy)>
        makeRecentlyDeleted;
    std::function<std::unique_ptr<CallDetector>(CallDetectorHooks)> makeCallDetector;
    // Starts the local model's warm feed of a meeting; none when the runtime will not.
    std::function<std::unique_ptr<WarmFeed>(const MeetingMetadata&,
                                            std::function<void(const GemmaWarmSession::Fed&)> observe)>
        startWarmFeed;
    // The on-device note writer of the current preferences; none when the system has no such model.
    std::function<std::optional<OnDeviceWriterIdentity>()> onDeviceWriter;
    std::function<std::shared_ptr<LiveNoteDrafting>(LiveNoteDrafterStart)> makeLiveNoteDrafter;
    // Removes the other side's voice heard through the microphone from stored transcripts, once.
    std::function<void(const ArtifactStore&, UserDefaults&, const std::set<Uuid>& excluded)> speakerBleedCleanup;
    // The live card's bubbles from final segments and from caption tail lines.
    std::function<std::vector<LiveBubble>(const std::vector<TranscriptSegment>&)> finalBubbles;
    std::function<std::vector<LiveBubble>(const std::vector<LiveTailLine>& microphone,
                                          const std::vector<LiveTailLine>& system,
                                          const std::string& microphoneSpeaker)>
        tailBubbles;

    // Companions built on first read; each refers back to the model weakly.
    std::function<std::unique_ptr<PeopleModel>(std::weak_ptr<LumivaneAppModel>)> makePeopleModel;
    std::function<std::unique_ptr<MeetingLinkCardProvider>(std::weak_ptr<LumivaneAppModel>)> makeNoteLinks;
    std::function<std::unique_ptr<NoteDocumentStore>(std::optional<ArtifactStore>)> makeNoteDocumentStore;
    std::function<std::unique_ptr<NoteDocumentStore>(std::optional<ArtifactStore>)> makeWrittenNoteDocumentStore;
    std::function<std::unique_ptr<HubIndex>(std::weak_ptr<LumivaneAppModel>)> makeHubIndex;
    std::function<std::unique_ptr<DozuMapHost>(std::weak_ptr<LumivaneAppModel>)> makeDozuMapHost;
    std::function<std::unique_ptr<NoteOwner>(std::weak_ptr<LumivaneAppModel>)> makeNoteOwner;
    std::function<std::unique_ptr<TroubleshootingModel>(std::weak_ptr<LumivaneAppModel>)> makeTroubleshooting;
    std::function<std::unique_ptr<AutoDeleteController>(std::weak_ptr<LumivaneAppModel>)> makeAutoDelete;
    std::function<std::unique_ptr<CrashReportsController>(std::shared_ptr<CrashReportsModelLink>)> makeCrashReports;
    std::function<std::unique_ptr<WebhookDispatcher>(std::weak_ptr<LumivaneAppModel>)> makeWebhooks;
    std::function<std::unique_ptr<FeedbackCenter>(std::weak_ptr<LumivaneAppModel>)> makeFeedback;

    // The recording lifecycle's operations over the model, made before the constructor wires them.
    std::function<RecordingOperations(std::weak_ptr<LumivaneAppModel>)> makeRecordingOperations;

    // --- AI note and providers ---
    // The session of every cloud AI request; the standard one (recorded system HTTP client) when absent.
    std::optional<AIProviderSession> cloudSession;
    // Where provider keys live; the desktop's Secret Service when absent.
    std::shared_ptr<SecretStore> secrets;
    // The providers' model lists; one over the settings and the cloud session when absent.
    std::shared_ptr<EnhancementModelCatalog> enhancementModels;
    std::optional<bool> managedOwnKeyAIAllowed;
    std::optional<bool> managedNetworkImportsAllowed;

    // Microphone authorization ("authorized", "denied") and whether call audio can be recorded.
    std::function<std::string()> microphoneAuthorization;
    std::function<bool()> callAudioPreflight;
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

    // --- Sheets the main window shows while these are set; closing one writes false or none back ---
    Published<std::optional<GetAppPlatform>> getAppPlatform{announcer_, std::nullopt};
    Published<bool> isShowingWhatsNew{announcer_, false};
    Published<bool> isReplayingOnboarding{announcer_, false};
    Published<bool> isPresentingCardMaker{announcer_, false};
    Published<bool> isPresentingTemplateBrowser{announcer_, false};
    Published<bool> isPresentingGranolaImport{announcer_, false};
    Published<bool> isPresentingNewFolder{announcer_, false};
    Published<std::optional<Uuid>> newFolderMeetingID{announcer_, std::nullopt};
    // Brings the main window forward; the application sets it each time it attaches its controllers.
    std::function<void()> openMainWindow;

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
    std::optional<std::int64_t> noteTimeAtPause;
    std::int64_t livePartOffset = 0;
    double freshElapsedAtPause = 0;
    bool livePartsComplete = true;
    bool liveTranscriptionEnabled = false;
    double markedFlashSeconds = 1.6;
    // Read by the model's callbacks; written by the recording lifecycle.
    std::optional<MeetingArtifacts> activeArtifacts;
    // The recording lifecycle: start, pause, resume, stop and finish as model operations. Each runs
    // on the main executor, suspends while capture, disk or index work runs on the recording worker,
    // and reports what happened through `phase` and `notice`, never by throwing.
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
    std::shared_ptr<SilenceWatcher> silenceWatcher;
    std::optional<Instant> pausedAt;
    std::optional<Uuid> silenceAutoStopMeetingID;
    std::optional<std::int64_t> silenceAutoStopQuietMinutes;
    std::set<Uuid> shortRecordingExemptIDs;
    std::map<Uuid, TemplateReason> templateReasons;
    std::map<Uuid, TranscriptDocument> queuedLiveDocuments;
    // Whether transcription is set up (engine and model present); processing after a stop needs it.
    std::function<bool()> transcriptionIsConfigured;
    std::string scratchDraft;

    Task<> beginRecording(RecordingStartRequest request);
    void startInstantly(const InstantStart& instant, std::optional<MeetingCaptureMode> captureMode = std::nullopt,
                        const std::optional<CalendarRule>& calendarRule = std::nullopt,
                        const std::optional<MeetingListItem>& prepared = std::nullopt);
    // The call prompt's record choice (in conversation) and a meeting reminder's record action: the
    // calendar event they name when it is known, else a plain instant start.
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
    // Set while an upgrade to a call runs; pause and stop wait for it.
    std::shared_ptr<MainEvent> upgradeTask;
    bool canResumeRecording(const MeetingListItem& item) const;
    void resumeSavedMeeting(const MeetingListItem& item);
    Task<> resumePendingRecording();
    // The capture controller's report that a capture ended by itself (call on the main thread): finishes
    // or fails the recording, but only while the meeting that was active then still is.
    void captureEndedUnexpectedly(MeetingCaptureSessionControlling::Ending ending);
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
    // Merges the resumed part's pending segment into the active meeting's channel files; a failed merge
    // leaves the segment's files beside them and says so.
    void mergePendingResumeSegment();
    // After a stopped recording or part is saved: tells of a stop by silence, then indexes the record and
    // its typed notes (a failure only delays indexing, with a notice).
    Task<> announceSavedAndIndex(Uuid id, MeetingMetadata record, std::vector<RawNote> typedNotes,
                                 bool stoppedByQuiet, std::optional<std::int64_t> quietMinutes);
    void resetActiveSession();
    // The channel files of the part being recorded when a saved meeting is resumed or upgraded.
    using ResumeSegment = ChannelFiles;

    // --- Recording lifecycle: calendar starts, restores, launch rebuilds, no-audio actions, own catalogs ---
    Published<std::optional<std::string>> meetingStartSuggestedTitle{announcer_, std::nullopt};
    // Readies a note's open document to be recorded into; false when it cannot be (the note then says
    // why). Unset, every note is ready.
    std::function<bool(const MeetingListItem&)> prepareNoteForRecording;
    // Records an upcoming calendar event at once: its occurrence is claimed, its title, rule and
    // prepared meeting go with it; no mode lets the event and the default decide.
    void startInstantly(const UpcomingCalendarEvent& event, std::optional<MeetingCaptureMode> captureMode);
    // Whether this event may be recorded now without asking for a permission.
    bool calendarCaptureIsAuthorized(const UpcomingCalendarEvent& event) const;
    std::optional<MeetingListItem> preparedMeeting(const UpcomingCalendarEvent& event) const;
    // The upcoming event of a prepared meeting, when it is among the known events.
    std::optional<UpcomingCalendarEvent> calendarEvent(const MeetingListItem& item) const;
    // The one prepared event under way (or within ten minutes of starting) when a call starts.
    std::optional<UpcomingCalendarEvent> preparedEventForCallStart(Instant at) const;
    // The user's own templates and playbooks; throw when the catalog is unavailable or refuses.
    void deleteCustomTemplate(const std::string& id);
    void deleteCustomPlaybook(const std::string& id);
    // Brings a meeting back from Recently Deleted: through sync when attached, else locally.
    Task<> restoreDeletedMeeting(Uuid meetingID);
    // (Re)indexes one meeting's record, transcript and written note; what cannot be read is left out.
    Task<> indexArtifactMeeting(MeetingListItem item);
    // Starts rebuilding recordings cut off by a crash; the event is set once the rebuild has ended,
    // none when there was nothing to rebuild.
    std::shared_ptr<MainEvent> recoverInterruptedRecordingsAtLaunch();
    // Arms the no-audio warning for a recording in this mode.
    void prepareNoAudioWarning(MeetingCaptureMode mode);
    // The warning's open-settings action: the call-audio set-up inside the app, or the desktop's sound
    // settings for the microphone.
    void openNoAudioSettings(NoAudioCause cause);
    std::shared_ptr<SoundSettingsOpener> soundSettings = std::make_shared<SystemSoundSettingsOpener>();
    // The stage of the processed meeting's note progress, for the tray glyph; none without a run.
    std::optional<NoteProgressStage> processingNoteStage() const;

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

    // --- Processing runs ---
    // The processor handed in through the services; none: nothing is processed and queued meetings wait.
    std::shared_ptr<LocalMeetingProcessor> localMeetingProcessor;
    ProcessingQueue processingQueue;
    // Live readers left from recordings, handed to processing with their meeting.
    std::map<Uuid, std::shared_ptr<LiveMeetingTranscriber>> queuedLiveReaders;
    // Note runs that paused for another meeting's note or a recording, with the chunk notes they hold.
    std::map<Uuid, std::shared_ptr<NoteModelRun>> pausedNoteRuns;
    std::optional<PausedNoteRewrite> pausedNoteRewrite;
    RoughRetryConditions roughRetryConditions{[] { return false; }};
    // The processing slot's token and task: a fresh token for every run or rewrite that takes the slot.
    // Late callbacks and clean-ups of a run compare their own token with it and do nothing on a mismatch.
    std::optional<Uuid> processingGeneration;
    std::shared_ptr<ProcessingTask> processingTask;
    Published<std::optional<NoteWritingProgress>> noteWritingProgress{announcer_, std::nullopt};
    // Meetings whose improve-now note fell back to the note written here: no automatic AI note for them.
    std::set<Uuid> noteFallbackMeetingIDs;
    // The meeting whose processing improve-now cancelled: its run ends without the cancelled notice.
    std::optional<Uuid> processingCancelledForEnhancement;
    std::shared_ptr<FullPassHandOver> fullPassHandOver = std::make_shared<FullPassHandOver>();
    // Tells voices apart in processing runs; none leaves speakers to the meeting app's timeline.
    std::shared_ptr<SpeakerDiarizer> speakerDiarizer;
    // Asks before a hand-edited written note is replaced: false when nothing needs asking (go on now),
    // true when the question was raised; `replace` runs once the user agrees.
    std::function<bool(const MeetingListItem& item, std::function<void()> replace)> asksBeforeReplacingEditedNote;

    // Starts processing a stopped, imported or resumed meeting now, or queues it.
    void startLocalProcessing(const MeetingListItem& meeting, std::shared_ptr<LiveMeetingTranscriber> liveReader);
    // Whether a run for this meeting could begin now.
    bool canProcess(const MeetingListItem& meeting) const;
    // Begins at most one queued meeting. Called wherever the queue may move: after a recording, a run, a queueing.
    void drainProcessingQueue();
    // The note run of a meeting, taking over the chunks of its paused run.
    std::shared_ptr<NoteModelRun> makeNoteModelRun(const Uuid& meetingID);
    // The meeting just stopped gets its note first; other note runs pause meanwhile.
    bool claimNewestNote(const Uuid& meetingID);
    void releaseNewestNoteClaim(const Uuid& meetingID);
    bool noteIsBeingWrittenOrWaiting() const;
    // Merges the audio of resumed parts before processing; false (meeting failed, user told) when it cannot.
    bool recoverPauseSegments(const MeetingListItem& meeting);
    // Once the meetings queued at launch are handled: the rough-note retry, once per launch.
    void retryAfterLaunchQueueIfDrained();
    // The app gave up retrying this meeting by itself.
    bool automaticRetryExhausted(const MeetingListItem& meeting) const;
    // One word says why in the log ("selection", "foreground", "launch", "chain").
    void retryRoughNoteIfNeeded(std::string_view trigger);
    // Note rewrites on this computer from the saved transcript.
    bool canRewriteNote(const MeetingListItem& meeting) const;
    void rewriteNoteOnThisMac(const MeetingListItem& meeting, bool silent = false,
                              std::optional<int> retryAttempt = std::nullopt,
                              std::optional<MeetingTemplate> meetingTemplate = std::nullopt);
    // Stops the automatic retries of a meeting's rough note.
    void markRoughRetryDone(const Uuid& meetingID, const std::string& reason);
    // A recording whose audio launch recovery rebuilt after a crash.
    struct RecoveredRecording {
        Uuid id;
        Instant startedAt;
    };
    // Queues the recordings rebuilt after a crash (in the order given), drains the queue and tells the
    // user once, about the last of them. Nothing at all happens for an empty list.
    Task<> handOverRecoveredRecordings(std::vector<RecoveredRecording> rebuilt);

    // --- Live transcript ---
    std::shared_ptr<LiveMeetingTranscriber> liveMeetingTranscriber;
    std::shared_ptr<LiveNoteDrafting> liveNoteDrafter;
    // Segments of the parts recorded before the current one, on the meeting's timeline.
    std::vector<TranscriptSegment> livePartSegments;
    // Per channel, how far the transcript was final before this part.
    std::map<AudioChannel, std::int64_t> liveFinalizedBeforePart;
    Published<std::vector<LiveBubble>> liveFinalBubbles{announcer_, {}};
    Published<std::optional<std::string>> liveAskAnswer{announcer_, std::nullopt};
    // The stored form of the live notes being typed.
    Published<std::string> liveNoteLines{announcer_, ""};
    // The drafting task of each meeting whose drafts local processing has not taken yet.
    std::map<Uuid, std::shared_future<void>> pendingDrafts;
    std::set<Uuid> calendarOriginatedMeetingIDs;
    // The running warm feed and its meeting.
    std::optional<Uuid> gemmaWarmFeedMeetingID;
    std::unique_ptr<WarmFeed> gemmaWarmFeed;
    static std::string liveReaderExpiredNotice();
    static std::string liveAskNothingHeard();

    void followLiveTranscript(std::shared_ptr<LiveMeetingTranscriber> transcriber);
    void startLiveTranscription();
    std::optional<std::filesystem::path> activeMicrophoneAudioURL() const;
    std::optional<std::filesystem::path> activeSystemAudioURL() const;
    std::vector<LiveBubble> liveTailBubbles() const;
    // Per channel, where the final part of the live transcript ends on the meeting's timeline.
    std::map<AudioChannel, std::int64_t> liveFinalizedMarks() const;
    // Local processing's loader of the chunks drafted during the recording; callable from any thread.
    std::function<std::optional<nlohmann::ordered_json>()> draftsLoader(const MeetingListItem& item,
                                                                        const ArtifactStore& store);
    // Pipeline diagnostics for a drafts file that cannot be read.
    std::function<void(const std::string&)> pipelineDiagnostics;

    bool autoEnhancementWillRun(const MeetingMetadata& meeting) const;
    void startGemmaWarmFeed(const LiveMeetingTranscriber& transcriber);
    void handOffGemmaWarmFeed();

    // --- AI note, improve now, cancelling and providers ---
    // The cloud session and key access every AI note request uses, and the providers' model lists.
    CloudAIWiring cloudAI;
    std::shared_ptr<EnhancementModelCatalog> enhancementModels;
    std::map<Uuid, SavedNoteSource> savedNoteSources;
    std::optional<Uuid> personEnhancementMeetingID;
    std::shared_ptr<ModelTask> personEnhancementTask;
    // What the note's follow-ups and the import entry reach; each does nothing until its feature is there.
    EnhancementNeighbours enhancementNeighbours;

    // Writes the meeting's AI note with the user's provider and key and saves it as "enhanced.md"; true
    // only when the note was saved. Never throws: refusals and failures end in notices and the failure
    // record. `cancelled` is the stop token of the task the run belongs to.
    Task<bool> runAIEnhancement(MeetingListItem item, std::optional<MeetingTemplate> chosenTemplate,
                                bool askedByPerson, std::optional<EarlyCloudNote> early,
                                std::optional<NoteStyle> style, std::function<Task<>()> beforeSaving,
                                std::optional<TranscriptDocument> liveTranscript, std::stop_token cancelled = {});
    // Characters of the streamed prompt the run would send; none when its input cannot be built.
    std::optional<std::int64_t> enhancementPromptCharacterCount(const MeetingListItem& item,
                                                                const std::optional<MeetingTemplate>& chosen);
    // Throws when no library is open or the transcript or typed notes cannot be read.
    CloudNoteInput cloudNoteInput(const MeetingListItem& item, const std::optional<MeetingTemplate>& chosen,
                                  const std::optional<TranscriptDocument>& transcript,
                                  std::optional<NoteStyle> style);
    Task<CloudNoteResult> writeCloudNote(MeetingListItem item, CloudNoteInput input, bool keepingTopics,
                                         EnhancementProvider provider, std::string model, std::string apiKey,
                                         std::string loggedModel, std::stop_token cancelled = {});
    Task<std::optional<CloudNoteResult>> keptEarlyNote(std::optional<EarlyCloudNote> early, CloudNoteInput final);
    // Starts the AI note from the live transcript while the meeting is processed; none when it cannot.
    std::optional<EarlyCloudNote> startEarlyCloudNote(const MeetingListItem& item, const TranscriptDocument& live);
    // Whether a processing run may start the AI note from the live transcript: the automatic AI note will
    // run, the live transcript holds speech, and the meeting is neither a resumed part, nor held as a very
    // short recording, nor named by the meeting app's speakers.
    bool mayStartEarlyNote(const MeetingListItem& item, const TranscriptDocument& live,
                           bool autoEnhancementWillRun) const;
    // Whether the meeting app named the speakers: a stored speaker timeline with at least one span.
    bool meetingAppNamesSpeakers(const MeetingListItem& item) const;
    std::shared_ptr<const KeptMeetingLookup> keptMeetingLookup() const;
    std::optional<MeetingTemplate> templateForWriting(const MeetingMetadata& meeting,
                                                      const std::optional<MeetingTemplate>& chosen) const;
    // One line, provider-key-like words as "[key]", at most 300 characters.
    static std::string sanitizedEnhancementFailure(std::string_view text);
    static constexpr std::size_t maximumNoteAnswerBytes = 2'097'152;

    // Providers: whether an AI note can be written now; whether the chosen provider has a key.
    bool enhancementReady() const;
    bool askProviderReady() const;
    void refreshEnhancementModelsIfStale();
    // The last model-list fetch started by a refresh or a saved key; it ends when the lists are stored.
    std::shared_ptr<ModelTask> modelListRefresh;
    // Throws EnhancementKeyStoreError. True when the user never chose an automatic note-writing mode.
    bool saveEnhancementKey(const std::string& key, const std::string& account);

    // Improve now.
    bool canImproveNow(const MeetingListItem& item) const;
    void enhanceNow(const MeetingListItem& item, std::optional<MeetingTemplate> chosenTemplate,
                    std::optional<NoteStyle> style);
    std::optional<TranscriptDocument> liveTranscriptDuringFullPass(const MeetingListItem& item) const;
    bool isInFullPassWithLiveTranscript(const MeetingListItem& item) const;
    bool showsNoteWork(const MeetingListItem& item) const;
    bool showsLiveTranscriptNoteDuringPass(const MeetingListItem& item) const;

    // Cancelling.
    void cancelLocalProcessing();
    Task<> cancelProcessingAndWait(Uuid meetingID);
    Task<> finishStoppingLocalNote(std::shared_ptr<ModelTask> stopped, Uuid meetingID);

    // Imports from another app: dropped files at once, else the open dialog; the Granola sheet's model.
    void importFromAnotherApp(const std::optional<std::vector<std::filesystem::path>>& droppedURLs);
    std::shared_ptr<GranolaImportViewModel> makeGranolaImportViewModel();
    Published<std::optional<ImportedFilter>> pendingImportedFilter{announcer_, std::nullopt};
    // The AI note run's stages (one run's values travel in an EnhancementRun).
    Task<bool> enhancementBody(std::shared_ptr<EnhancementRun> run);
    Task<bool> saveEnhancedNote(std::shared_ptr<EnhancementRun> run, std::string answer, CloudNoteInput input);
    void handleEnhancementFailure(const EnhancementRun& run, std::exception_ptr error);
    void finishEnhancementRun(const Uuid& meetingID);
    void forgetStreamingNote(const Uuid& meetingID);
    // The run's lines in the system log, under the application's identifier and "enhancement".
    static void enhancementSystemLog(bool error, const std::string& line);
    void wireEnhancement();

    // --- Speakers ---
    bool canRenameSpeakers(const MeetingListItem& item) const;
    void renameSpeaker(const std::string& oldName, const std::string& newName, const MeetingListItem& item);

    // --- Live title ---
    Published<std::string> liveTitleDraft{announcer_, ""};
    std::optional<Uuid> liveTitleDraftMeetingID;
    Published<std::string> liveQuestionDraft{announcer_, ""};
    Published<bool> showsLiveTranscript{announcer_, false};
    void prepareLiveTitleDraft();
    static std::optional<std::string> liveTitleToCommit(const std::string& draft,
                                                        const std::optional<Uuid>& draftMeetingID,
                                                        const std::optional<Uuid>& activeMeetingID);
    void commitLiveTitleDraft();
    bool renameActiveMeeting(const std::string& title);

    // --- Folders ---
    // Accepts a drop when one identifier names a listed meeting; the moves follow in a task.
    bool dropMeetings(const std::vector<std::string>& identifiers, const std::optional<Uuid>& folderID);
    void assignMeeting(const MeetingListItem& item, const std::optional<Uuid>& folderID);

    // --- Ask ---
    // At most six meetings whose transcripts match the question's words, best first. Throws
    // LumivaneStorageError (databaseClosed) without an index, CancellationError once `stop` is asked.
    std::vector<AskContextBuilder::Candidate> acrossMeetingCandidates(const std::string& question,
                                                                      const std::optional<std::set<Uuid>>& within,
                                                                      std::stop_token stop = {});
    static constexpr std::size_t maximumAskCandidates = 6;

    // --- Wiring: observers, callbacks, services and start-up work ---
    std::shared_ptr<LocalTranscriptionPreferences> transcriptionPreferences;
    ChangeAnnouncer::Subscription wordsObservation;
    ChangeAnnouncer::Subscription crashRecoveryObservation;
    bool watchesPermissionsForNotices = false;
    ModelEvents::Observer foregroundObserver;
    ModelEvents::Observer pasteProblemObserver;
    std::shared_ptr<RecentlyDeletedModel> recentlyDeleted;
    std::shared_ptr<void> noAudioSwitchObservation;
    std::shared_ptr<SilenceNotificationResponseDelegate> silenceNotificationDelegate;
    std::shared_ptr<LibrarySyncController> librarySync;
    std::shared_ptr<BackupController> backups;
    std::unique_ptr<CallDetector> callDetector;
    RecordingOperations recordingOperations;

    void attachLibrarySync(std::shared_ptr<LibrarySyncController> controller);
    // Builds the backup controller over the library access and keeps it.
    void attachBackups(std::shared_ptr<LibraryAccess> access);
    void attachBackups(std::shared_ptr<BackupController> controller, std::shared_ptr<LibraryAccess> access);
    // Why backups wait now: "recording", "writingNote", or none.
    std::optional<std::string> backupHold() const;
    // A room recording that could still become a call recording.
    bool isRecordingInRoom() const;
    // Forgets the capture's no-audio level readings and blocked-call-audio reports.
    void clearNoAudioSignals();

    // --- Companions built on first read ---
    PeopleModel& people();
    MeetingLinkCardProvider& noteLinks();
    NoteDocumentStore& noteDocuments();
    NoteDocumentStore& writtenNoteDocuments();
    HubIndex& hubIndex();
    DozuMapHost& dozuMapHost();
    NoteOwner& noteOwner();
    TroubleshootingModel& troubleshooting();
    AutoDeleteController& autoDelete();
    CrashReportsController& crashReports();
    WebhookDispatcher& webhooks();
    FeedbackCenter& feedback();
    const std::shared_ptr<CrashReportsModelLink>& crashReportsLink() const { return crashReportsLink_; }
    std::function<std::string()> microphoneAuthorization;
    std::function<bool()> callAudioPreflight;

    // --- More presentation values the windows open and close ---
    Published<bool> isShowingRecentlyDeleted{announcer_, false};
    Published<std::optional<MeetingCaptureMode>> liveDisplayedCaptureMode{announcer_, std::nullopt};
    Published<bool> askFocusRequested{announcer_, false};
    Published<std::optional<MeetingFolder>> folderBeingRenamed{announcer_, std::nullopt};
    Published<std::optional<Uuid>> inlineRenamingMeetingID{announcer_, std::nullopt};
    Published<std::optional<MeetingListItem>> shareLinkMeeting{announcer_, std::nullopt};
    Published<std::optional<MeetingListItem>> saveAsFileMeeting{announcer_, std::nullopt};
    Published<bool> isOnboardingOpen{announcer_, false};
    Published<bool> isSendingToAppleNotes{announcer_, false};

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
    // The transcript as the user sees it: word fixes and hand line edits applied.
    std::vector<TranscriptSegment> transcriptSegments(const MeetingListItem& item);
    // The live segments, or the stored transcript's speech lines, before fixes.
    std::vector<TranscriptSegment> rawTranscriptSegments(const MeetingListItem& item);
    // The transcript of the meeting being recorded that a question may use: final and not yet final.
    std::vector<TranscriptSegment> liveAskableSegments() const;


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
    void followSpeakerNames(const RecordingPhase& old);
    void schedulePeopleRebuild();
    bool entryMayBeTaken(const ProcessingQueue::Entry& entry, const std::optional<Uuid>& newest) const;
    const MeetingListItem* listedMeeting(const Uuid& meetingID) const;
    void liveTranscriptChanged();
    void transcriberSegmentsChanged(LiveMeetingTranscriber& transcriber);
    void transcriberProgressed(LiveMeetingTranscriber& transcriber);
    void decideLiveDrafter(const LiveMeetingTranscriber& transcriber, bool warmFeedRuns);
    void reloadMeetingsAfterUpdate(const Uuid& meetingID);

    // Construction: observers and callbacks, then services and start-up work.
    void wireWordFixSources();
    void wireRepublishing();
    void wireModelEvents();
    void wireRecentlyDeleted(const Arguments& arguments);
    void wireTranscriptProvider();
    void wireCapture();
    void wireNoAudioWarning();
    void wireNotificationResponses();
    void attachLibraryServices(const Arguments& arguments);
    void startStartupTasks();
    void startLinkedFolders(const Arguments& arguments);
    void startCallDetection();
    void startLaunchRecovery();
    void startLaunchMaintenance();
    void appBecameActive();
    void endCallEndCountdown();
    void inputLevelArrived(double level);
    void unexpectedEndingBegan();

    std::optional<Uuid> newestNoteMeetingID_;
    // --- Processing runs ---
    void beginLocalProcessing(const MeetingListItem& meeting, bool automatic,
                              std::shared_ptr<LiveMeetingTranscriber> liveReader);
    Task<> runLocalProcessing(MeetingListItem meeting, std::shared_ptr<LocalMeetingProcessor> processor,
                              ArtifactStore store, Uuid generation, std::shared_ptr<LiveMeetingTranscriber> liveReader,
                              bool automatic, std::shared_ptr<NoteModelRun> run, std::shared_ptr<ProcessingTask> task);
    void startRewrite(const MeetingListItem& meeting, bool silent, std::optional<int> retryAttempt,
                      std::optional<MeetingTemplate> meetingTemplate);
    Task<> runRewrite(MeetingListItem meeting, std::shared_ptr<LocalMeetingProcessor> processor, ArtifactStore store,
                      Uuid generation, bool silent, std::optional<int> retryAttempt,
                      std::optional<MeetingTemplate> meetingTemplate, std::shared_ptr<NoteModelRun> run,
                      std::shared_ptr<ProcessingTask> task);
    bool resumePausedRewriteIfReady();
    // Runs a blocking processor call off the main thread, on a worker of its own.
    template <typename F> auto onProcessingWorker(std::shared_ptr<SerialExecutor> worker, F work) {
        return offMain(*worker, *services_.main, std::move(work));
    }
    void postProcessingNotice(AppNotice notice);
    void logTranscription(const std::string& line);
    void logNoteWriting(const std::string& line);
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
    // Hands the model's callbacks (capture endings, quiet, call detection, launch) to the lifecycle.
    void wireRecordingOperations();
    std::shared_ptr<std::int64_t> recordingTasks_ = std::make_shared<std::int64_t>(0);
    // Blocking capture, disk and index work of the recording runs here, one item at a time.
    std::unique_ptr<SerialExecutor> recordingWorker_ = std::make_unique<SerialExecutor>("app.recording");
    template <typename F> auto onRecordingWorker(F work) { return offMain(*recordingWorker_, *services_.main, std::move(work)); }
    std::unique_ptr<BusyMarker> busyMarker_;
    std::unique_ptr<SerialExecutor> maintenanceWorker_;
    std::unique_ptr<PeopleModel> people_;
    std::unique_ptr<MeetingLinkCardProvider> noteLinks_;
    std::unique_ptr<NoteDocumentStore> noteDocuments_;
    std::unique_ptr<NoteDocumentStore> writtenNoteDocuments_;
    std::unique_ptr<HubIndex> hubIndex_;
    std::unique_ptr<DozuMapHost> dozuMapHost_;
    std::unique_ptr<NoteOwner> noteOwner_;
    std::unique_ptr<TroubleshootingModel> troubleshooting_;
    std::unique_ptr<AutoDeleteController> autoDelete_;
    std::shared_ptr<CrashReportsModelLink> crashReportsLink_ = std::make_shared<CrashReportsModelLink>();
    std::unique_ptr<CrashReportsController> crashReports_;
    std::unique_ptr<WebhookDispatcher> webhooks_;
    std::unique_ptr<FeedbackCenter> feedback_;
};

} // namespace lumivane
