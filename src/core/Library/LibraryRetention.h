#pragma once

#include "core/base/Instant.h"
#include "core/base/Uuid.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumivane {

class UserDefaults;

// How long a deleted meeting waits in Recently Deleted, and the words built from it.
struct LibraryRetention {
    static constexpr long long deletedMeetingDays = 90;
    static constexpr double deletedMeetingInterval = 7776000; // 90 × 86,400 s

    static Instant purgeDate(Instant deletedAt) { return deletedAt + deletedMeetingInterval; }
    static bool isExpired(Instant deletedAt, Instant now) { return now > purgeDate(deletedAt); }
    // "Deleted for good on <abbreviated date>", in the current locale and time zone.
    static std::string purgeLine(Instant deletedAt);
    static std::string deleteNowQuestion(const std::optional<std::string>& title);
};

// The delete-now question of the Recently Deleted sheet.
struct DeleteNowConfirmation {
    std::optional<Uuid> pending;

    bool isAsking() const { return pending.has_value(); }
    void ask(const Uuid& meetingID) { pending = meetingID; }
    void cancel() { pending.reset(); }
    std::optional<Uuid> confirm() { return std::exchange(pending, std::nullopt); }
    bool operator==(const DeleteNowConfirmation&) const = default;
};

struct RecentlyDeletedItem {
    Uuid meetingID;
    std::string directoryName;
    Instant deletedAt;
    bool operator==(const RecentlyDeletedItem&) const = default;
};

struct RecentlyDeletedPurgeReport {
    enum class Refusal { clockBeforeNewestDeletion, clockBehindLastRun, unsafeRecentlyDeletedFolder, unreadableList };

    std::vector<Uuid> removed;
    std::vector<Uuid> keptBusy;
    std::vector<Uuid> refusedUnsafe;
    std::vector<Uuid> failed;
    std::optional<Refusal> refusal;

    static RecentlyDeletedPurgeReport refused(Refusal refusal) {
        RecentlyDeletedPurgeReport report;
        report.refusal = refusal;
        return report;
    }
    bool operator==(const RecentlyDeletedPurgeReport&) const = default;
};

std::string_view refusalName(RecentlyDeletedPurgeReport::Refusal refusal);

// Removes folders of the recently-deleted folder: those whose retention ran out, all, or one. Never
// removes anything that is not a real folder directly inside a real recently-deleted folder under the
// exact recorded name. Callers run it inside the library write lock.
struct RecentlyDeletedPurger {
    struct Mode {
        enum class Kind { only, expired, everything };
        Kind kind = Kind::expired;
        Uuid meeting; // only
        static Mode only(const Uuid& id) { return {Kind::only, id}; }
        static Mode expired() { return {Kind::expired, {}}; }
        static Mode everything() { return {Kind::everything, {}}; }
        bool operator==(const Mode& other) const { return kind == other.kind && (kind != Kind::only || meeting == other.meeting); }
    };

    std::filesystem::path directory;
    std::function<bool(const Uuid&)> isBusy;
    std::function<void(const std::string&)> log;

    RecentlyDeletedPurgeReport run(const std::vector<RecentlyDeletedItem>& items, const Mode& mode, Instant now,
                                   std::optional<Instant> lastRun) const;
    static std::optional<RecentlyDeletedPurgeReport::Refusal> clockRefusal(const std::vector<RecentlyDeletedItem>& items, Instant now,
                                                                          std::optional<Instant> lastRun);
    static std::optional<std::filesystem::path> safeTarget(std::string_view name, const std::filesystem::path& parent);

private:
    std::optional<std::filesystem::path> safeParent() const;
};

// The automatic purge runs at most once a day; its stamp never moves backwards.
struct RecentlyDeletedPurgeSchedule {
    static constexpr double interval = 86400;
    static constexpr std::string_view defaultKey = "library.recentlyDeleted.lastPurgeRun";

    UserDefaults& defaults;
    std::string key = std::string(defaultKey);

    std::optional<Instant> lastRun() const;
    bool isDue(Instant now) const;
    void recordRun(Instant now) const;
};

} // namespace lumivane
