#include "core/Library/LibraryRetention.h"

#include "core/Localization/Localization.h"
#include "core/base/Text.h"
#include "platform/defaults/UserDefaults.h"

#include <unicode/datefmt.h>

#include <algorithm>
#include <memory>
#include <sys/stat.h>

namespace lumivane {
namespace {

namespace fs = std::filesystem;

bool isPlainDirectory(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<fs::path> resolvedPath(const fs::path& path) {
    std::error_code error;
    auto real = fs::canonical(path, error);
    if (error) return std::nullopt;
    return real;
}

} // namespace

std::string LibraryRetention::purgeLine(Instant deletedAt) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icu::Locale::getDefault()));
    icu::UnicodeString text;
    if (format) format->format(purgeDate(deletedAt).secondsSince1970() * 1000.0, text);
    std::string date;
    text.toUTF8String(date);
    return formatLocalized(L("Deleted for good on %@"), {date});
}

std::string LibraryRetention::deleteNowQuestion(const std::optional<std::string>& title) {
    const auto trimmed = trimmedWhitespaceAndNewlines(title.value_or(""));
    if (trimmed.empty()) return L("Delete \u201CUntitled meeting\u201D now? This can\u2019t be undone.");
    return formatLocalized(L("Delete \u201C%@\u201D now? This can\u2019t be undone."), {trimmed});
}

std::string_view refusalName(RecentlyDeletedPurgeReport::Refusal refusal) {
    using R = RecentlyDeletedPurgeReport::Refusal;
    switch (refusal) {
    case R::clockBeforeNewestDeletion: return "clockBeforeNewestDeletion";
    case R::clockBehindLastRun: return "clockBehindLastRun";
    case R::unsafeRecentlyDeletedFolder: return "unsafeRecentlyDeletedFolder";
    case R::unreadableList: return "unreadableList";
    }
    return "unreadableList";
}

std::optional<RecentlyDeletedPurgeReport::Refusal> RecentlyDeletedPurger::clockRefusal(const std::vector<RecentlyDeletedItem>& items,
                                                                                       Instant now, std::optional<Instant> lastRun) {
    if (!items.empty()) {
        const auto newest = std::max_element(items.begin(), items.end(), [](const auto& a, const auto& b) {
                                return a.deletedAt < b.deletedAt;
                            })->deletedAt;
        if (now < newest) return RecentlyDeletedPurgeReport::Refusal::clockBeforeNewestDeletion;
    }
    if (!lastRun) return std::nullopt;
    if (now < *lastRun - RecentlyDeletedPurgeSchedule::interval) return RecentlyDeletedPurgeReport::Refusal::clockBehindLastRun;
    return std::nullopt;
}

std::optional<fs::path> RecentlyDeletedPurger::safeParent() const {
    const auto standard = directory.lexically_normal();
    if (!isPlainDirectory(standard)) return std::nullopt;
    return resolvedPath(standard);
}

std::optional<fs::path> RecentlyDeletedPurger::safeTarget(std::string_view name, const fs::path& parent) {
    if (name.empty() || name == "." || name == ".." || name.front() == '.' || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const auto candidate = parent / std::string(name);
    if (!isPlainDirectory(candidate)) return std::nullopt;
    const auto resolved = resolvedPath(candidate);
    if (!resolved) return std::nullopt;
    if (resolved->parent_path().lexically_normal() != parent.lexically_normal()) return std::nullopt;
    if (resolved->filename() != std::string(name)) return std::nullopt;
    return resolved;
}

RecentlyDeletedPurgeReport RecentlyDeletedPurger::run(const std::vector<RecentlyDeletedItem>& items, const Mode& mode, Instant now,
                                                      std::optional<Instant> lastRun) const {
    auto say = [&](const std::string& line) {
        if (log) log(line);
    };
    if (mode.kind == Mode::Kind::expired) {
        if (const auto refusal = clockRefusal(items, now, lastRun)) {
            say("purge refused: " + std::string(refusalName(*refusal)));
            return RecentlyDeletedPurgeReport::refused(*refusal);
        }
    }
    const auto parent = safeParent();
    if (!parent) {
        say("purge refused: the recently-deleted folder is not a plain folder");
        return RecentlyDeletedPurgeReport::refused(RecentlyDeletedPurgeReport::Refusal::unsafeRecentlyDeletedFolder);
    }
    RecentlyDeletedPurgeReport report;
    for (const auto& item : items) {
        const bool selected = mode.kind == Mode::Kind::everything ||
                              (mode.kind == Mode::Kind::only && item.meetingID == mode.meeting) ||
                              (mode.kind == Mode::Kind::expired && LibraryRetention::isExpired(item.deletedAt, now));
        if (!selected) continue;
        const auto identifier = item.meetingID.lowercased();
        if (isBusy && isBusy(item.meetingID)) {
            report.keptBusy.push_back(item.meetingID);
            say("purge skipped " + identifier + ": in use");
            continue;
        }
        const auto target = safeTarget(item.directoryName, *parent);
        if (!target) {
            report.refusedUnsafe.push_back(item.meetingID);
            say("purge refused " + identifier + ": not a plain folder inside recently-deleted");
            continue;
        }
        std::error_code error;
        fs::remove_all(*target, error);
        if (error) {
            report.failed.push_back(item.meetingID);
            say("purge failed " + identifier + ": " + std::to_string(error.value()));
        } else {
            report.removed.push_back(item.meetingID);
            say("purged " + identifier);
        }
    }
    return report;
}

std::optional<Instant> RecentlyDeletedPurgeSchedule::lastRun() const { return defaults.date(key); }

bool RecentlyDeletedPurgeSchedule::isDue(Instant now) const {
    const auto last = lastRun();
    return !last || now - *last >= interval;
}

void RecentlyDeletedPurgeSchedule::recordRun(Instant now) const {
    const auto last = lastRun();
    if (last && *last >= now) return;
    defaults.setDate(key, now);
}

} // namespace lumivane
