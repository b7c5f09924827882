#include "app/Model/LumivaneAppModel.h"

#include "app/Model/AppText.h"
#include "core/Library/LibraryLocation.h"
#include "core/concurrency/SystemClock.h"

#include <future>

namespace lumivane {

namespace {

std::string errorDescription(const std::exception& error) {
    return error.what();
}

std::unique_ptr<MeetingDatabase> openDefaultDatabase() {
    return std::make_unique<MeetingDatabase>(MeetingDatabase::defaultDatabaseURL());
}

} // namespace

LumivaneAppModel::LumivaneAppModel(AppModelServices services) : services_(std::move(services)) {
    if (!services_.clock)
        services_.clock = &SystemClock::shared();
    if (!services_.openDatabase)
        services_.openDatabase = openDefaultDatabase;
    if (!services_.defaultArtifactStore)
        services_.defaultArtifactStore = [] {
            return ArtifactStore::defaultStore();
        };
    if (!services_.defaultFolderStore)
        services_.defaultFolderStore = [] {
            return MeetingFolderStore::defaultStore();
        };
    if (!services_.makeTemplateStore) {
        services_.makeTemplateStore = [](const std::filesystem::path&) {
            return std::make_shared<CustomTemplateStore>();
        };
    }
    if (!services_.makePlaybookStore) {
        services_.makePlaybookStore = [](const std::filesystem::path&) {
            return std::make_shared<CustomPlaybookStore>();
        };
    }
    if (!services_.makeLibraryAccess) {
        services_.makeLibraryAccess = [](const ArtifactStore& store, const std::filesystem::path& folderCatalog,
                                         std::function<bool(const Uuid&)>) -> std::shared_ptr<LibraryAccess> {
            const auto root = store.rootDirectory().lexically_normal();
            if (root.filename() != "meetings" ||
                folderCatalog.lexically_normal().parent_path() != root.parent_path())
                throw std::runtime_error("The library folder and its folder catalog are not where sync expects them.");
            return std::make_shared<LibraryAccess>();
        };
    }
    auto fill = [](auto& factory, auto make) {
        if (!factory)
            factory = make;
    };
    fill(services_.makeLibrarySync, [](std::shared_ptr<LibraryAccess>) {
        return std::make_shared<LibrarySyncController>();
    });
    fill(services_.makeBackups, [](BackupSetup setup) { return std::make_shared<BackupController>(std::move(setup)); });
    fill(services_.makeRecentlyDeleted, [](const std::filesystem::path&, std::function<bool(const Uuid&)>) {
        return std::make_shared<RecentlyDeletedModel>();
    });
    fill(services_.makeCallDetector,
         [](CallDetectorHooks hooks) { return std::make_unique<CallDetector>(std::move(hooks)); });
    fill(services_.makePeopleModel, [](std::weak_ptr<LumivaneAppModel>) { return std::make_unique<PeopleModel>(); });
    fill(services_.makeNoteLinks,
         [](std::weak_ptr<LumivaneAppModel>) { return std::make_unique<MeetingLinkCardProvider>(); });
    fill(services_.makeNoteDocumentStore,
         [](std::optional<ArtifactStore>) { return std::make_unique<NoteDocumentStore>(); });
    fill(services_.makeWrittenNoteDocumentStore,
         [](std::optional<ArtifactStore>) { return std::make_unique<NoteDocumentStore>(); });
    fill(services_.makeHubIndex, [](std::weak_ptr<LumivaneAppModel>) { return std::make_unique<HubIndex>(); });
    fill(services_.makeDozuMapHost, [](std::weak_ptr<LumivaneAppModel>) { return std::make_unique<DozuMapHost>(); });
    fill(services_.makeNoteOwner, [](std::weak_ptr<LumivaneAppModel>) { return std::make_unique<NoteOwner>(); });
    fill(services_.makeTroubleshooting,
         [](std::weak_ptr<LumivaneAppModel>) { return std::make_unique<TroubleshootingModel>(); });
    fill(services_.makeAutoDelete,
         [](std::weak_ptr<LumivaneAppModel>) { return std::make_unique<AutoDeleteController>(); });
    fill(services_.makeCrashReports,
         [](std::shared_ptr<CrashReportsModelLink>) { return std::make_unique<CrashReportsController>(); });
    fill(services_.makeWebhooks, [](std::weak_ptr<LumivaneAppModel>) { return std::make_unique<WebhookDispatcher>(); });
    fill(services_.makeFeedback, [](std::weak_ptr<LumivaneAppModel>) { return std::make_unique<FeedbackCenter>(); });
    fill(services_.finalBubbles, [](const std::vector<TranscriptSegment>&) { return std::vector<LiveBubble>{}; });
    fill(services_.tailBubbles, [](const std::vector<LiveTailLine>&, const std::vector<LiveTailLine>&,
                                   const std::string&) { return std::vector<LiveBubble>{}; });
    // No permission model under the sound server: a reachable input counts as authorised.
    fill(services_.microphoneAuthorization, [] { return std::string("authorized"); });
    fill(services_.callAudioPreflight, [] { return false; });
    transcriptionPreferences = services_.transcriptionPreferences;
    localMeetingProcessor = services_.meetingProcessor;
    microphoneAuthorization = services_.microphoneAuthorization;
    callAudioPreflight = services_.callAudioPreflight;
    wireEnhancement();
}

LumivaneAppModel::~LumivaneAppModel() {
    // Stop hearing other processes first: their messages would otherwise queue work for a model that is gone.
    libraryChangeObserver.reset();
    foregroundObserver.remove();
    maintenanceWorker_.reset();
    if (gemmaWarmFeed)
        gemmaWarmFeed->end(WarmFeed::End::discard);
    if (searchTask_)
        searchTask_->request_stop();
    searchWorker_.reset();
}

std::shared_ptr<LumivaneAppModel> LumivaneAppModel::make(Arguments arguments, AppModelServices services) {
    if (!services.main || !services.defaults)
        throw std::invalid_argument("the application model needs a main executor and settings");
    std::shared_ptr<LumivaneAppModel> model(new LumivaneAppModel(std::move(services)));
    model->installObservers();
    model->wireRecordingOperations();
    model->construct(std::move(arguments));
    return model;
}

void LumivaneAppModel::installObservers() {
    meetings.setObserver([this](const std::vector<MeetingListItem>&) {
        linkRevision += 1;
        schedulePeopleRebuild();
    });
    liveTranscriptSegments.setObserver([this](const std::vector<TranscriptSegment>&) { liveTranscriptChanged(); });
    selectedMeetingID.setObserver([this](const std::optional<Uuid>& old) { selectionChanged(old); });
    page.setObserver([this](const ContentPage& old) { pageChanged(old); });
    phase.setObserver([this](const RecordingPhase& old) { phaseChanged(old); });
    activeMeetingID.setObserver([this](const std::optional<Uuid>&) {
        if (!activeMeetingID())
            services_.prepSession->end();
    });
    processingMeetingID.setObserver([this](const std::optional<Uuid>& old) {
        markerPresenceChanged(old.has_value(), processingMeetingID().has_value(), true);
    });
    for (auto* marker : {&writingNoteMeetingID, &rewritingMeetingID, &enhancingMeetingID}) {
        marker->setObserver([this, marker](const std::optional<Uuid>& old) {
            markerPresenceChanged(old.has_value(), (*marker)().has_value(), false);
        });
    }
    notice.setObserver([this](const std::optional<AppNotice>& previous) { noticeChanged(previous); });
    isCommandPaletteVisible.setObserver([this](const bool& old) { commandPaletteVisibilityChanged(old); });
}

void LumivaneAppModel::construct(Arguments arguments) {
    if (services_.makeRecordingOperations)
        recordingOperations = services_.makeRecordingOperations(weak_from_this());

    // The library.
    if (arguments.artifactStore) {
        store = std::move(arguments.artifactStore);
    } else {
        try {
            store = services_.defaultArtifactStore();
        } catch (const std::exception& error) {
            notice.set(AppNotice::make(appText("Lumivane could not open its library"),
                                       errorDescription(error), AppNotice::Kind::problem));
        }
    }

    if (store) {
        try {
            services_.leftoverStatusRepair->run(*store, *services_.defaults);
        } catch (const std::exception&) {
            notice.set(AppNotice::make(
                appText("Meeting status repair could not finish"),
                appText("Your recordings and notes are unchanged. Repair will retry next launch."),
                AppNotice::Kind::problem));
        }
        meetings.set(loadMeetings(*store, std::nullopt));
        selectedMeetingID.set(std::nullopt);
    }

    peopleUsesRealStores = arguments.loadsAuxiliaryStores && !services_.isTestProcess;

    if (store) {
        openFolders(arguments);
        openTemplates(arguments);
        openPlaybooks(arguments);
        if (arguments.loadsAuxiliaryStores)
            openIndex();
    }

    // Files beside the folder catalog.
    if (folderStore) {
        const auto directory = folderStore->url().parent_path();
        noticeCenter.attach(directory / "recent-messages.json");
        if (notice())
            noticeCenter.record(*notice());
        services_.crashRecovery->attach(directory / "crash-recovery.json");
        services_.words->attach(directory / "word-fixes.json");
    }

    // Observers and callbacks, with the services that need the open library between them.
    wireWordFixSources();
    wireRepublishing();
    wireModelEvents();
    wireLibraryChanges();
    wireRecentlyDeleted(arguments);
    attachLibraryServices(arguments);
    if (peopleUsesRealStores)
        startStartupTasks();
    startLinkedFolders(arguments);
    wireTranscriptProvider();
    wireCapture();
    wireNotificationResponses();

    if (!arguments.loadsAuxiliaryStores)
        return;
    services_.userNotifications->setDelegate(silenceNotificationDelegate);
    startCallDetection();
    startLaunchRecovery();
    startLaunchMaintenance();
}

void LumivaneAppModel::openFolders(const Arguments& arguments) {
    if (!arguments.loadsAuxiliaryStores && !arguments.folderCatalog)
        return;
    try {
        MeetingFolderStore opened =
            arguments.folderCatalog ? *arguments.folderCatalog : services_.defaultFolderStore();
        folderStore = opened;
        folders.set(sortedFolders(opened.loadFolders()));
    } catch (const std::exception& error) {
        folderStore.reset();
        folders.set({});
        notice.set(AppNotice::make(appText("Lumivane could not open folders"),
                                   appText("Meetings remain available in Meetings.") + "\n\n" +
                                       errorDescription(error),
                                   AppNotice::Kind::problem));
    }
}

std::optional<std::filesystem::path> LumivaneAppModel::catalogDirectory() {
    if (folderStore)
        return folderStore->url().parent_path();
    return services_.defaultFolderStore().url().parent_path();
}

void LumivaneAppModel::openTemplates(const Arguments& arguments) {
    if (!arguments.loadsAuxiliaryStores && !arguments.templateCatalog)
        return;
    try {
        auto opened = arguments.templateCatalog ? arguments.templateCatalog
                                                : services_.makeTemplateStore(*catalogDirectory());
        customTemplateStore = opened;
        try {
            opened->migrateOlderFormIfNeeded();
        } catch (const std::exception&) {
            // The catalog is then read in whatever form it has.
        }
        customTemplates.set(opened->load());
    } catch (const std::exception& error) {
        customTemplateStore.reset();
        customTemplates.set({});
        notice.set(AppNotice::make(appText("Lumivane could not open note templates"),
                                   appText("Built-in templates remain available.") + "\n\n" +
                                       errorDescription(error),
                                   AppNotice::Kind::problem));
    }
}

void LumivaneAppModel::openPlaybooks(const Arguments& arguments) {
    if (!arguments.loadsAuxiliaryStores && !arguments.playbookCatalog)
        return;
    try {
        auto opened = arguments.playbookCatalog ? arguments.playbookCatalog
                                                : services_.makePlaybookStore(*catalogDirectory());
        customPlaybookStore = opened;
        try {
            opened->migrateOlderFormIfNeeded();
        } catch (const std::exception&) {
        }
        customPlaybooks.set(opened->load());
    } catch (const std::exception& error) {
        customPlaybookStore.reset();
        customPlaybooks.set({});
        notice.set(AppNotice::make(appText("Lumivane could not open playbooks"),
                                   appText("Built-in playbooks remain available.") + "\n\n" +
                                       errorDescription(error),
                                   AppNotice::Kind::problem));
    }
}

void LumivaneAppModel::openIndex() {
    try {
        database = services_.openDatabase();
    } catch (const std::exception& error) {
        database.reset();
        // The library itself works; search comes back once the rebuildable index opens.
        notice.set(AppNotice::make(
            appText("Meeting library opened without its search index"),
            appText(
                "Recording and local artifacts remain available. Search will return after the rebuildable "
                "SQLite index can be opened.") +
                "\n\n" + errorDescription(error),
            AppNotice::Kind::info));
    }
}

void LumivaneAppModel::wireLibraryChanges() {
    if (!services_.libraryChanges)
        return;
    std::weak_ptr<LumivaneAppModel> weak = weak_from_this();
    try {
        libraryChangeObserver = std::make_unique<LibraryChangeObserver>(
            *services_.libraryChanges, *services_.main, [weak](const Uuid& meetingID) {
                if (auto model = weak.lock())
                    model->reloadExternallyWrittenMeeting(meetingID);
            });
    } catch (const std::exception&) {
        // Without the channel the app still works; it only misses other processes' writes until a reload.
    }
}

std::optional<MeetingListItem> LumivaneAppModel::selectedMeeting() const {
    if (!selectedMeetingID())
        return std::nullopt;
    for (const auto& item : meetings()) {
        if (item.id() == *selectedMeetingID())
            return item;
    }
    return std::nullopt;
}

std::vector<MeetingListItem> LumivaneAppModel::meetingsIn(const LibraryScope& scope) const {
    std::vector<MeetingListItem> shown;
    for (const auto& item : meetings()) {
        const auto& folderID = item.metadata.folderID;
        bool include = true;
        switch (scope.kind()) {
        case LibraryScope::Case::all:
            break;
        case LibraryScope::Case::unfiled:
            include = !folderID || std::none_of(folders().begin(), folders().end(),
                                                [&](const MeetingFolder& f) { return f.id == *folderID; });
            break;
        case LibraryScope::Case::folder:
            include = folderID && folderID == scope.folderID();
            break;
        }
        if (include)
            shown.push_back(item);
    }
    return shown;
}

bool LumivaneAppModel::isBusyForSync(const Uuid& meetingID) const {
    return activeMeetingID() == meetingID || processingMeetingID() == meetingID ||
           enhancingMeetingID() == meetingID;
}

std::function<bool(const Uuid&)>
LumivaneAppModel::syncBusyCheck(const std::shared_ptr<LumivaneAppModel>& model) {
    auto box = std::make_shared<WeakModelBox>(WeakModelBox{model});
    MainExecutor* main = model->services_.main;
    return [box, main](const Uuid& meetingID) {
        auto read = [box, meetingID] {
            const auto held = box->model.lock();
            return held && held->isBusyForSync(meetingID);
        };
        if (main->isCurrent())
            return read();
        return main->submit(read).get();
    };
}

} // namespace lumivane
