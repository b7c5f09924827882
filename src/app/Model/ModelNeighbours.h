#pragma once

// The narrow faces of the services around the application model that their own subsystems have not
// built yet. Each is what the model needs of it and no more, with a null form that does nothing, so
// the model builds and runs today; each owner swaps in its real service through AppModelServices.

#include "core/Templates/MeetingTemplate.h"
#include "core/Words/WordFix.h"
#include "core/base/Instant.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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

// The note writer's turn bookkeeping, read by the writer's own task, hence its lock.
class NoteModelTurns {
public:
    void update(bool recording, std::optional<Uuid> newest) {
        std::lock_guard lock(mutex_);
        recording_ = recording;
        newest_ = newest;
    }
    bool recording() const {
        std::lock_guard lock(mutex_);
        return recording_;
    }
    std::optional<Uuid> newest() const {
        std::lock_guard lock(mutex_);
        return newest_;
    }

private:
    mutable std::mutex mutex_;
    bool recording_ = false;
    std::optional<Uuid> newest_;
};

// Clean-transcript polishing holds back while a recording runs or a note is being written.
class CleanTranscriptCoordinator {
public:
    virtual ~CleanTranscriptCoordinator() = default;
    bool recordingIsActive = false;
    bool noteIsBeingWritten = false;
    virtual bool isPolishing() const { return false; }
    virtual void holdChanged() {}
};

// A live caption session (microphone or call audio).
class LiveTranscriptionSession {
public:
    virtual ~LiveTranscriptionSession() = default;
    virtual void start() {}
    virtual void stop() {}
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
};

// What launch recovery has tried for one meeting cut off by a crash.
struct CrashRecoveryEntry {
    Uuid meetingID;
    std::int64_t attempts = 0;
    std::optional<Instant> assembledAt;
};

// Meetings rebuilt after a crash count as seen once opened.
class CrashRecoveryController {
public:
    virtual std::optional<CrashRecoveryEntry> entry(const Uuid& meetingID) const {
        (void)meetingID;
        return std::nullopt;
    }
    virtual ~CrashRecoveryController() = default;
    // Attaches "crash-recovery.json"; a missing or damaged file reads as no entries.
    virtual void attach(const std::filesystem::path& file) { (void)file; }
    virtual void markOpened(const Uuid& meetingID) { (void)meetingID; }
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
    virtual std::vector<MeetingTemplate> load() { return {}; }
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
    virtual std::vector<CustomPlaybook> load() { return {}; }
};

// The word book attached beside the folder catalog.
class WordsModel {
public:
    virtual ~WordsModel() = default;
    virtual void attach(const std::filesystem::path& wordFixFile) { (void)wordFixFile; }
    virtual std::vector<WordFix> fixes() const { return {}; }
};

// Speaks a notice for screen readers.
class Announcer {
public:
    virtual ~Announcer() = default;
    virtual void announce(const std::string& text) { (void)text; }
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
