#include "core/Library/FolderOrder.h"

#include "core/Localization/Localization.h"
#include "platform/defaults/UserDefaults.h"

#include <unicode/coll.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace lumivane {
namespace {

// Finder-like name comparison: the current locale, digits compared by value, letter case ignored.
int compareNames(const std::string& a, const std::string& b) {
    static std::mutex mutex;
    static std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getDefault(), status));
        if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
        c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        c->setStrength(icu::Collator::SECONDARY);
        return c;
    }();
    if (!collator) return a.compare(b);
    std::lock_guard lock(mutex);
    UErrorCode status = U_ZERO_ERROR;
    const auto result = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                              icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

bool newestBefore(const MeetingFolder& a, const MeetingFolder& b, const std::map<Uuid, Instant>& newest) {
    const auto da = newest.find(a.id);
    const auto db = newest.find(b.id);
    const bool hasA = da != newest.end();
    const bool hasB = db != newest.end();
    if (hasA && hasB && da->second != db->second) return da->second > db->second;
    if (hasA != hasB) return hasA;
    const int names = compareNames(a.name, b.name);
    if (names != 0) return names < 0;
    return a.id.uuidString() < b.id.uuidString();
}

} // namespace

std::optional<FolderSortMode> FolderSortModes::fromRaw(std::string_view raw) {
    if (raw == "newest") return FolderSortMode::newest;
    if (raw == "manual") return FolderSortMode::manual;
    return std::nullopt;
}

std::string_view FolderSortModes::rawValue(FolderSortMode mode) { return mode == FolderSortMode::newest ? "newest" : "manual"; }

std::string FolderSortModes::title(FolderSortMode mode) {
    return mode == FolderSortMode::newest ? L("Sort by newest") : L("Keep my order");
}

FolderSortMode FolderSortModes::current(const UserDefaults& defaults) {
    const auto stored = defaults.string(defaultsKey);
    return stored && *stored == "manual" ? FolderSortMode::manual : FolderSortMode::newest;
}

void FolderSortModes::save(FolderSortMode mode, UserDefaults& defaults) { defaults.setString(defaultsKey, rawValue(mode)); }

std::vector<MeetingFolder> FolderOrder::sorted(const std::vector<MeetingFolder>& folders, const std::map<Uuid, Instant>& newestMeeting,
                                               FolderSortMode mode) {
    auto byNewest = [&](const MeetingFolder& a, const MeetingFolder& b) { return newestBefore(a, b, newestMeeting); };
    if (mode == FolderSortMode::newest) {
        auto result = folders;
        std::stable_sort(result.begin(), result.end(), byNewest);
        return result;
    }
    std::vector<MeetingFolder> indexed;
    std::vector<MeetingFolder> rest;
    for (const auto& folder : folders) (folder.sortIndex ? indexed : rest).push_back(folder);
    std::stable_sort(indexed.begin(), indexed.end(), [](const MeetingFolder& a, const MeetingFolder& b) {
        if (*a.sortIndex != *b.sortIndex) return *a.sortIndex < *b.sortIndex;
        return a.id.uuidString() < b.id.uuidString();
    });
    std::stable_sort(rest.begin(), rest.end(), byNewest);
    indexed.insert(indexed.end(), rest.begin(), rest.end());
    return indexed;
}

std::map<Uuid, Instant> FolderOrder::newestMeetingDates(const std::vector<std::pair<std::optional<Uuid>, Instant>>& meetings) {
    std::map<Uuid, Instant> newest;
    for (const auto& [folder, date] : meetings) {
        if (!folder) continue;
        const auto [it, inserted] = newest.emplace(*folder, date);
        if (!inserted && date > it->second) it->second = date;
    }
    return newest;
}

std::optional<double> FolderOrder::nextSortIndex(const std::vector<MeetingFolder>& folders) {
    std::optional<double> greatest;
    for (const auto& folder : folders) {
        if (folder.sortIndex && (!greatest || *folder.sortIndex > *greatest)) greatest = folder.sortIndex;
    }
    if (!greatest) return std::nullopt;
    return *greatest + 1;
}

std::vector<Uuid> FolderOrder::reordered(const std::vector<Uuid>& ids, const Uuid& moving, long long slot) {
    const auto it = std::find(ids.begin(), ids.end(), moving);
    if (it == ids.end()) return ids;
    const auto count = static_cast<long long>(ids.size());
    slot = std::clamp(slot, 0LL, count);
    const auto position = static_cast<long long>(it - ids.begin());
    auto result = ids;
    result.erase(result.begin() + position);
    if (position < slot) --slot;
    result.insert(result.begin() + slot, moving);
    return result;
}

std::optional<long long> FolderOrder::slot(long long row, long long step, long long count) {
    if (step < 0) return row > 0 ? std::optional<long long>(row - 1) : std::nullopt;
    if (step == 0) return std::nullopt;
    return row < count - 1 ? std::optional<long long>(row + 2) : std::nullopt;
}

std::optional<std::map<Uuid, double>> FolderOrder::edits(const std::vector<MeetingFolder>& shown, const Uuid& moving, long long slot,
                                                        FolderSortMode mode) {
    std::vector<Uuid> ids;
    for (const auto& folder : shown) ids.push_back(folder.id);
    const auto order = reordered(ids, moving, slot);
    if (order == ids) return std::nullopt;

    const bool allIndexed = std::all_of(shown.begin(), shown.end(), [](const MeetingFolder& f) { return f.sortIndex.has_value(); });
    std::map<Uuid, double> planned;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        planned[shown[i].id] = mode == FolderSortMode::newest || !allIndexed ? static_cast<double>(i + 1) : *shown[i].sortIndex;
    }
    const auto k = static_cast<std::size_t>(std::find(order.begin(), order.end(), moving) - order.begin());
    const std::optional<double> prev = k > 0 ? std::optional<double>(planned[order[k - 1]]) : std::nullopt;
    const std::optional<double> next = k + 1 < order.size() ? std::optional<double>(planned[order[k + 1]]) : std::nullopt;
    if (prev && next) {
        if (*next - *prev < closeness) {
            for (std::size_t j = 0; j < order.size(); ++j) planned[order[j]] = static_cast<double>(j + 1);
        } else {
            planned[moving] = (*prev + *next) / 2;
        }
    } else if (next) {
        planned[moving] = *next - 1;
    } else if (prev) {
        planned[moving] = *prev + 1;
    }
    std::map<Uuid, double> result;
    for (const auto& folder : shown) {
        const double value = planned[folder.id];
        if (!folder.sortIndex || *folder.sortIndex != value) result[folder.id] = value;
    }
    return result;
}

std::vector<MeetingFolder> FolderOrder::applying(const std::map<Uuid, double>& edits, const std::vector<MeetingFolder>& folders) {
    auto result = folders;
    for (auto& folder : result) {
        if (const auto it = edits.find(folder.id); it != edits.end()) folder.sortIndex = it->second;
    }
    return result;
}

} // namespace lumivane
