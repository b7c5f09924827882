#pragma once

#include "ModelFixture.h"

#include <map>

namespace lumivane::testing {

// Neighbours that log what the model's wiring tells them, into the fixture's log.
struct LoggingCapture : MeetingCaptureSessionControlling {
    explicit LoggingCapture(std::shared_ptr<NeighbourLog> log) : log(std::move(log)) {}
    bool offersNoAudioSignals() const override { return true; }
    void clearNoAudioSignals() override { log->calls.push_back("capture.clearNoAudio"); }
    std::shared_ptr<NeighbourLog> log;
};

struct LoggingNoAudio : NoAudioWarningState {
    explicit LoggingNoAudio(std::shared_ptr<NeighbourLog> log) : log(std::move(log)) {}
    void end() override { log->calls.push_back("noAudio.end"); }
    bool hasMonitor() const override { return true; }
    std::shared_ptr<NeighbourLog> log;
};

struct ScriptedSwitches : FeatureSwitches {
    std::map<std::string, bool> states;
    std::map<std::string, std::vector<std::function<void(bool)>>> observers;
    std::shared_ptr<void> observe(const std::string& name, std::function<void(bool)> report) override {
        report(states.count(name) ? states[name] : true);
        observers[name].push_back(std::move(report));
        return std::make_shared<int>(0);
    }
    void set(const std::string& name, bool on) {
        states[name] = on;
        for (auto& report : observers[name])
            report(on);
    }
};

struct LoggingUpkeep : LibraryUpkeep {
    explicit LoggingUpkeep(std::shared_ptr<NeighbourLog> log) : log(std::move(log)) {}
    void say(const std::string& what) { log->calls.push_back(what); }
    void peopleFilesChanged() override { say("peopleFilesChanged"); }
    void schedulePeopleRebuild() override { say("schedulePeopleRebuild"); }
    void startSpotlight() override { say("startSpotlight"); }
    void syncWebhookCards() override { say("syncWebhookCards"); }
    void configureImportFolder() override { say("configureImportFolder"); }
    void startWatchingLinkedFolders() override { say("startWatchingLinkedFolders"); }
    void linkedFolderAppBecameActive() override { say("linkedFolderAppBecameActive"); }
    void loadNoteEditTimes() override { say("loadNoteEditTimes"); }
    void indexArtifactMeetings() override { say("indexArtifactMeetings"); }
    void refreshMeetingPeople() override { say("refreshMeetingPeople"); }
    void retitleOldGuessedTitlesOnce(UserDefaults&) override { say("retitleOldGuessedTitlesOnce"); }
    void scheduleTranscriptSweeps() override { say("scheduleTranscriptSweeps"); }
    void attachNoticeBoard() override { say("attachNoticeBoard"); }
    void syncRecoveredCards(const std::vector<CrashRecoveryEntry>&) override { say("syncRecoveredCards"); }
    void syncPermissionCards() override { say("syncPermissionCards"); }
    void syncNoteToLinkedFolderIfNeeded(const Uuid& id) override { say("linkedFolderNote " + id.uuidString()); }
    void rememberPurgedLinks(const std::vector<Uuid>& ids) override {
        say("rememberPurgedLinks " + std::to_string(ids.size()));
    }
    void refreshModelCatalogs(const std::string&, const std::string&) override { say("refreshModelCatalogs"); }
    std::shared_ptr<NeighbourLog> log;
};

struct LoggingSync : LibrarySyncController {
    explicit LoggingSync(std::shared_ptr<NeighbourLog> log) : log(std::move(log)) {}
    void appBecameActive() override { log->calls.push_back("sync.appBecameActive"); }
    void meetingsPurged(const std::vector<Uuid>& ids, bool everywhere) override {
        log->calls.push_back("sync.purged " + std::to_string(ids.size()) + (everywhere ? " everywhere" : ""));
    }
    void startEngine() override { log->calls.push_back("sync.startEngine"); }
    void refreshRecentlyDeleted() override { log->calls.push_back("sync.refreshRecentlyDeleted"); }
    std::shared_ptr<NeighbourLog> log;
};

struct LoggingBackups : BackupController {
    LoggingBackups(BackupSetup setup, std::shared_ptr<NeighbourLog> log)
        : BackupController(std::move(setup)), log(std::move(log)) {}
    void refreshStatus() override { log->calls.push_back("backups.refreshStatus"); }
    void meetingsPurged(const std::vector<Uuid>& ids) override {
        log->calls.push_back("backups.purged " + std::to_string(ids.size()));
    }
    std::shared_ptr<NeighbourLog> log;
};

struct LoggingCallDetector : CallDetector {
    LoggingCallDetector(CallDetectorHooks hooks, std::shared_ptr<NeighbourLog> log)
        : CallDetector(std::move(hooks)), log(std::move(log)) {}
    void start() override { log->calls.push_back("callDetector.start"); }
    void handleCallEndEvent(const CallEndEvent& event) override {
        log->calls.push_back("callDetector.event " + event.cancellationReason.value_or("none"));
    }
    std::shared_ptr<NeighbourLog> log;
};

struct LoggingRecentlyDeleted : RecentlyDeletedModel {
    explicit LoggingRecentlyDeleted(std::shared_ptr<NeighbourLog> log) : log(std::move(log)) {}
    void purgeAtLaunchIfDue(Instant) override { log->calls.push_back("recentlyDeleted.purgeAtLaunchIfDue"); }
    std::shared_ptr<NeighbourLog> log;
};

struct LoggingDiagnostics : DiagnosticsLog {
    void append(const std::string& line, const std::string& category) override {
        std::lock_guard lock(mutex);
        lines.push_back(category + ": " + line);
    }
    std::vector<std::string> taken() {
        std::lock_guard lock(mutex);
        return std::exchange(lines, {});
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

// The model with every wired neighbour logging, built over a library whose folder catalog lies
// beside the meetings folder, as the application's does.
class WiringTest : public ModelTest {
protected:
    std::shared_ptr<LoggingCapture> capture = std::make_shared<LoggingCapture>(log);
    std::shared_ptr<LoggingNoAudio> noAudio = std::make_shared<LoggingNoAudio>(log);
    std::shared_ptr<ScriptedSwitches> switches = std::make_shared<ScriptedSwitches>();
    std::shared_ptr<LoggingUpkeep> upkeep = std::make_shared<LoggingUpkeep>(log);
    std::shared_ptr<LoggingDiagnostics> diagnostics = std::make_shared<LoggingDiagnostics>();
    std::shared_ptr<LoggingRecentlyDeleted> recentlyDeleted = std::make_shared<LoggingRecentlyDeleted>(log);
    std::shared_ptr<ModelEvents> notifications = std::make_shared<ModelEvents>();
    std::shared_ptr<PostMeetingTranscriptProvider> provider = std::make_shared<PostMeetingTranscriptProvider>();
    LoggingCallDetector* detector = nullptr;
    LoggingBackups* backups = nullptr;
    std::vector<std::string> announced;

    AppModelServices wiredServices() {
        auto s = services();
        auto sharedLog = log;
        s.captureController = capture;
        s.noAudio = noAudio;
        s.featureSwitches = switches;
        s.upkeep = upkeep;
        s.diagnostics = diagnostics;
        s.notifications = notifications;
        s.transcriptProvider = provider;
        s.activateApplication = [sharedLog] { sharedLog->calls.push_back("activate"); };
        s.postAccessibilityAnnouncement = [this](const std::string& text) { announced.push_back(text); };
        s.makeRecentlyDeleted = [this](const std::filesystem::path&, std::function<bool(const Uuid&)>) {
            return recentlyDeleted;
        };
        s.makeLibrarySync = [sharedLog](std::shared_ptr<LibraryAccess>) {
            sharedLog->calls.push_back("sync.made");
            return std::make_shared<LoggingSync>(sharedLog);
        };
        s.makeBackups = [this, sharedLog](BackupSetup setup) {
            sharedLog->calls.push_back("backups.made");
            auto made = std::make_shared<LoggingBackups>(std::move(setup), sharedLog);
            backups = made.get();
            return made;
        };
        s.makeCallDetector = [this, sharedLog](CallDetectorHooks hooks) {
            sharedLog->calls.push_back("callDetector.made");
            auto made = std::make_unique<LoggingCallDetector>(std::move(hooks), sharedLog);
            detector = made.get();
            return made;
        };
        return s;
    }

    // A full run of the model, as the application makes it.
    std::shared_ptr<LumivaneAppModel> makeWired(bool loadsAuxiliaryStores = true,
                                                std::function<void(AppModelServices&)> adjust = {},
                                                std::function<void(LumivaneAppModel&)> beforeWork = {}) {
        auto s = wiredServices();
        if (adjust)
            adjust(s);
        LumivaneAppModel::Arguments arguments;
        arguments.loadsAuxiliaryStores = loadsAuxiliaryStores;
        if (!loadsAuxiliaryStores)
            arguments.artifactStore = library();
        auto model = makeModel(std::move(arguments), std::move(s));
        if (beforeWork)
            beforeWork(*model);
        return model;
    }

    // Runs the main executor until `done` holds; fails the test after a few seconds.
    void runUntil(const std::function<bool()>& done) {
        ASSERT_TRUE(main.runUntil(done, std::chrono::seconds(10)));
    }
};

} // namespace lumivane::testing
