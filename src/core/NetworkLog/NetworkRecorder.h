#pragma once

#include "core/Models/MeetingMetadata.h"
#include "core/NetworkLog/NetworkEntry.h"
#include "core/concurrency/RunContext.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

class NetworkRecorder;
struct NetworkReceipt;

// The handle of one begun request. Finishing it again overwrites the earlier finish.
struct NetworkCall {
    std::shared_ptr<NetworkRecorder> recorder;
    Uuid id;

    void finish(std::optional<std::int64_t> received, NetworkEntry::Outcome outcome) const;
};

// Sums over a list of entries; requests to this computer and requests never sent are left out.
struct NetworkTotals {
    long long requests = 0;
    std::int64_t sent = 0;
    std::int64_t received = 0;
    long long unmeasured = 0;

    NetworkTotals() = default;
    explicit NetworkTotals(const std::vector<NetworkEntry>& entries);
    bool operator==(const NetworkTotals&) const = default;
};

// The meetings on whose behalf the work of one run sends requests. Carried to other threads inside a
// RunContext (NetworkRecorder::withMeetings(context, ids)) and bound on the thread that does the work.
struct MeetingsInScope {
    std::vector<Uuid> ids;
};

// The record of every request this process sends off the computer, kept in memory and, once a store
// is attached, in "network-log.json". One per process (shared()); tests make their own.
class NetworkRecorder : public std::enable_shared_from_this<NetworkRecorder> {
public:
    using TimeSource = std::function<Instant()>;

    static constexpr int retentionDays = 90;
    static constexpr std::size_t entryLimit = 5000;
    static constexpr std::size_t meetingIDLimit = 200;
    static constexpr const char* fileName = "network-log.json";
    static constexpr const char* damagedFileName = "network-log.damaged.json";
    static constexpr const char* unreadableFileName = "network-log.unreadable.json";

    static std::shared_ptr<NetworkRecorder> shared();
    static std::shared_ptr<NetworkRecorder> make(TimeSource clock = {});
    ~NetworkRecorder();

    // $XDG_DATA_HOME/lumivane (the application's support folder).
    static std::filesystem::path standardDirectory();

    // Runs `operation` with `ids` as the meetings in scope on this thread (replacing, not merging with,
    // an outer binding) and returns its result.
    template <typename F>
    static auto withMeetings(std::vector<Uuid> ids, F&& operation) {
        ScopeBinding binding(std::move(ids));
        return operation();
    }
    // The same run with `ids` as its meetings in scope, for work handed to other threads.
    static RunContext withMeetings(const RunContext& context, std::vector<Uuid> ids);
    // The meetings bound on this thread, or in `context` when it carries some.
    static std::vector<Uuid> meetingsInScope(const RunContext* context = nullptr);

    // Binds meetings in scope on this thread for its lifetime.
    class ScopeBinding {
    public:
        explicit ScopeBinding(std::vector<Uuid> ids);
        // Binds the context's meetings, or leaves the current binding when it carries none.
        explicit ScopeBinding(const RunContext& context);
        ~ScopeBinding();
        ScopeBinding(const ScopeBinding&) = delete;
        ScopeBinding& operator=(const ScopeBinding&) = delete;

    private:
        std::optional<std::vector<Uuid>> previous_;
        bool bound_ = false;
    };

    NetworkCall begin(NetworkFeature feature, std::string_view host, std::optional<std::int64_t> sent,
                      const std::vector<Uuid>& meetings = {}, std::optional<NetworkPurpose> purpose = {},
                      std::optional<std::string> provider = {});
    // Records an event that cannot be measured in bytes; nullopt when a like entry (same feature, host
    // and meetings) was recorded less than `coalescingWithin` seconds ago.
    std::optional<NetworkCall> recordUnmeasured(NetworkFeature feature, std::string_view host,
                                                const std::vector<Uuid>& meetings,
                                                std::optional<NetworkPurpose> purpose, double coalescingWithin);

    void noteWritten(const Uuid& meetingID, std::optional<Instant> at = {});
    std::optional<Instant> noteWrittenAt(const Uuid& meetingID) const;
    Instant coveredFrom() const;
    std::vector<NetworkEntry> allEntries() const;
    std::optional<NetworkReceipt> receipt(const Uuid& meetingID, Instant startedAt) const;
    std::optional<NetworkReceipt> receipt(const MeetingMetadata& meeting) const;
    NetworkTotals totals(const std::optional<std::vector<NetworkEntry>>& entries = {}) const;

    // Reads and merges the stored log in `directory`, then writes it back shortly after.
    void attachStore(const std::filesystem::path& directory);
    // Writes the log file now, on the calling thread.
    void flush();

    static std::string cleanHost(std::string_view host);

private:
    friend struct NetworkCall;
    explicit NetworkRecorder(TimeSource clock);

    void finish(const Uuid& id, std::optional<std::int64_t> received, NetworkEntry::Outcome outcome);
    std::vector<Uuid> meetingIDsForNewEntry(const std::vector<Uuid>& meetings) const;
    void pruneLocked(Instant now);
    void scheduleSave();
    void writeNow();

    TimeSource clock_;
    mutable std::mutex lock_;
    std::mutex writeLock_;
    std::vector<NetworkEntry> entries_;
    std::map<Uuid, Instant> readyAt_;
    Instant coveredSince_;
    std::optional<std::filesystem::path> fileURL_;
    bool saveScheduled_ = false;
};

} // namespace lumivane
