#pragma once

#include "core/Library/MeetingFolderStore.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumivane {

class UserDefaults;

// How the folder list is ordered: by newest meeting, or the user's own order (sortIndex).
enum class FolderSortMode { newest, manual };

struct FolderSortModes {
    static constexpr std::string_view defaultsKey = "folders.sortMode";
    static std::optional<FolderSortMode> fromRaw(std::string_view raw);
    static std::string_view rawValue(FolderSortMode mode);
    static std::string title(FolderSortMode mode);
    // The stored mode; no value or any other text is newest.
    static FolderSortMode current(const UserDefaults& defaults);
    static void save(FolderSortMode mode, UserDefaults& defaults);
};

// The two folder orders and the fewest sortIndex changes after a move.
struct FolderOrder {
    static constexpr double closeness = 0.000001;

    static std::vector<MeetingFolder> sorted(const std::vector<MeetingFolder>& folders, const std::map<Uuid, Instant>& newestMeeting,
                                             FolderSortMode mode);
    static std::map<Uuid, Instant> newestMeetingDates(const std::vector<std::pair<std::optional<Uuid>, Instant>>& meetings);
    static std::optional<double> nextSortIndex(const std::vector<MeetingFolder>& folders);
    static std::vector<Uuid> reordered(const std::vector<Uuid>& ids, const Uuid& moving, long long slot);
    static std::optional<long long> slot(long long row, long long step, long long count);
    static std::optional<std::map<Uuid, double>> edits(const std::vector<MeetingFolder>& shown, const Uuid& moving, long long slot,
                                                      FolderSortMode mode);
    static std::vector<MeetingFolder> applying(const std::map<Uuid, double>& edits, const std::vector<MeetingFolder>& folders);
};

} // namespace lumivane
