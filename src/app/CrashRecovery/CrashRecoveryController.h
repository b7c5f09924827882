#pragma once

#include "app/Model/MeetingListItem.h"
#include "app/Model/Published.h"
#include "core/Library/ArtifactStore.h"
#include "core/base/Instant.h"
#include "core/base/Uuid.h"
#include "core/concurrency/Executor.h"
#include "core/concurrency/MainTask.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lumivane {

// What crash recovery remembers of one meeting cut off while it was recorded.
struct CrashRecoveryEntry {
    Uuid meetingID;
    // Automatic rebuilds started so far; 1 or more once stored.
    std::int64_t attempts = 0;
    // When the audio was rebuilt and the record closed.
    std::optional<Instant> assembledAt;
    Instant startedAt;
    Instant detectedAt;
    std::optional<Instant> openedAt;
    std::optional<Instant> dismissedAt;

    bool operator==(const CrashRecoveryEntry&) const = default;
};

// The entries file "crash-recovery.json": one array of entries, dates in whole seconds. Reading takes
// the whole file or nothing; writing is atomic and never fails visibly.
struct CrashRecoveryStore {
    std::filesystem::path url;

    std::vector<CrashRecoveryEntry> load() const;
    void save(const std::vector<CrashRecoveryEntry>& entries) const;
};

// The rebuild of one meeting's channel files from the chunks its recorder left. Blocks; any thread.
struct CrashAudioRecovery {
    struct Outcome {
        // Frames of "mic.wav" after the rebuild, at 16,000 a second.
        std::int64_t microphoneFrames = 0;
        std::int64_t extraChannelsRecovered = 0;
        std::int64_t extraChannelsFailed = 0;
        bool operator==(const Outcome&) const = default;
    };

    static Outcome recover(const MeetingArtifacts& artifacts, const MeetingMetadata& metadata);
    // The channel files of a folder whose hidden ".<name>.chunks" folders still hold chunks, by name.
    static std::vector<std::filesystem::path> chunkedTargets(const std::filesystem::path& folder);
};

// Finds the meetings a crash left "recording" or "paused", rebuilds their audio at launch (three
// automatic attempts each), closes their records as "captured" and remembers what it did, so the home
// page can say so until the meeting is opened. Main thread only.
class CrashRecoveryController {
public:
    struct Recovered {
        Uuid id;
        Instant startedAt;
        bool operator==(const Recovered&) const = default;
    };
    using AudioStep = std::function<CrashAudioRecovery::Outcome(const MeetingArtifacts&, const MeetingMetadata&)>;

    // `now` defaults to the system clock.
    explicit CrashRecoveryController(std::function<Instant()> now = {});
    virtual ~CrashRecoveryController() = default;

    // Told after every change of the entries.
    ChangeAnnouncer changes;
    // Where the controller's lines go; the model sends them to the "recording-safety" log.
    std::function<void(const std::string&)> log = [](const std::string&) {};

    virtual std::vector<CrashRecoveryEntry> entries() const { return entries_; }
    virtual std::optional<CrashRecoveryEntry> entry(const Uuid& meetingID) const;
    // Gives the controller its entries file and reads it; a missing or damaged file reads as no entries.
    virtual void attach(const std::filesystem::path& file);
    virtual void markOpened(const Uuid& meetingID);
    void dismissHomeLine(const Uuid& meetingID);
    bool isRecovering(const Uuid& meetingID, MeetingStatus status) const;

    // Meetings to rebuild: left recording or paused, not the one being recorded, with audio left, and
    // not yet rebuilt nor tried three times; earliest start first.
    std::vector<MeetingListItem> candidates(const std::vector<MeetingListItem>& items,
                                            const std::optional<Uuid>& activeMeetingID,
                                            const std::function<bool(const MeetingListItem&)>& hasAudio = {}) const;
    // Counts an attempt for each (on disk before any audio work) and returns those it begins.
    std::vector<MeetingListItem> begin(const std::vector<MeetingListItem>& items);
    // Rebuilds each begun meeting's audio on `worker`, one at a time, and closes its record as captured.
    Task<std::vector<Recovered>> rebuild(std::vector<MeetingListItem> items, ArtifactStore store, Executor& worker,
                                         MainExecutor& main, AudioStep audio = {});
    // Drops the entries of meetings that are no longer in the library.
    void prune(const std::set<Uuid>& keeping);

    // Rebuilt entries not yet opened nor dismissed, latest start first.
    static std::vector<CrashRecoveryEntry> homeLines(const std::vector<CrashRecoveryEntry>& entries);
    static bool hasAudio(const MeetingListItem& item);

private:
    void upsert(const CrashRecoveryEntry& entry);
    void replaceAll(std::vector<CrashRecoveryEntry> entries, bool save);

    std::vector<CrashRecoveryEntry> entries_;
    std::optional<CrashRecoveryStore> store_;
    std::function<Instant()> now_;
};

} // namespace lumivane
