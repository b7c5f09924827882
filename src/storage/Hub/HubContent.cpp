#include "storage/Hub/HubContent.h"

#include "core/Localization/Localization.h"
#include "core/NoteAnchors.h"
#include "core/NoteLines.h"
#include "core/Notes/LiveNoteLines.h"
#include "core/Processing/MeetingTitle.h"
#include "core/base/Text.h"
#include "core/text/IcuRegex.h"

#include <unicode/numfmt.h>

#include <cstdio>
#include <memory>

namespace lumivane {
namespace {

std::string formattedInteger(std::int64_t value) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !format) return std::to_string(value);
    icu::UnicodeString text;
    format->format(static_cast<int64_t>(value), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The part of `body` before the match of `pattern` at its end (lazy prefix = the first match).
struct EndMatch {
    std::string before;
    std::string matched;
};

std::optional<EndMatch> matchAtEnd(const text::IcuRegex& pattern, const std::string& body) {
    const auto groups = pattern.firstMatch(body);
    if (!groups || groups->size() < 3) return std::nullopt;
    return EndMatch{(*groups)[1], (*groups)[2]};
}

std::string withoutEnds(const std::string& text) { return text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string(); }

} // namespace

std::string storageText(std::string_view english) { return localizedText("lumivane-storage", english); }

std::optional<std::string> HubContent::countLine(std::int64_t meetings, std::int64_t notes) {
    std::vector<std::string> pieces;
    if (meetings == 1) pieces.push_back(storageText("1 meeting"));
    else if (meetings >= 2) pieces.push_back(formatLocalized(storageText("%@ meetings"), {formattedInteger(meetings)}));
    if (notes == 1) pieces.push_back(storageText("1 note"));
    else if (notes >= 2) pieces.push_back(formatLocalized(storageText("%@ notes"), {formattedInteger(notes)}));
    if (pieces.empty()) return std::nullopt;
    std::string line = pieces[0];
    for (std::size_t i = 1; i < pieces.size(); ++i) line += " \xC2\xB7 " + pieces[i];
    return line;
}

std::optional<std::string> HubContent::showAllTitle(std::int64_t total, std::int64_t shown) {
    if (shown >= total) return std::nullopt;
    return formatLocalized(storageText("Show all %@"), {formattedInteger(total)});
}

std::vector<HubContent::TodoGroup> HubContent::groups(const std::vector<HubTodo>& todos) {
    std::vector<TodoGroup> result;
    for (const auto& todo : todos) {
        if (!result.empty() && result.back().meetingID == todo.meetingID()) {
            result.back().todos.push_back(todo);
        } else {
            result.push_back({todo.meetingID(), todo.meetingTitle, todo.startedAt, todo.isNote, {todo}});
        }
    }
    return result;
}

HubContent::OverviewPreview HubContent::overviewPreview(std::string_view stored) {
    const LiveNoteLines lines(stored);
    const auto split = NoteLines::split(lines.text());
    std::string preview;
    for (std::size_t i = 0; i < split.size() && i < overviewLines; ++i) {
        if (i > 0) preview += '\n';
        preview += split[i];
    }
    bool hasMore = false;
    for (std::size_t i = overviewLines; i < split.size(); ++i) {
        if (!trimmedWhitespaceAndNewlines(split[i]).empty()) hasMore = true;
    }
    return {trimmedWhitespaceAndNewlines(preview), hasMore};
}

bool HubContent::isBlank(std::string_view stored) { return trimmedWhitespaceAndNewlines(LiveNoteLines(stored).text()).empty(); }

std::string HubContent::sourceLine(std::string_view title, std::string_view when) {
    const std::string shown = MeetingTitle::isAutomatic(title) ? std::string("Untitled") : std::string(title);
    return shown + " \xC2\xB7 " + std::string(when);
}

std::string HubContent::momentTitle(std::int64_t seconds) {
    char buffer[64];
    if (seconds < 3600) {
        std::snprintf(buffer, sizeof buffer, "%d:%02d", static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60));
    } else {
        std::snprintf(buffer, sizeof buffer, "%lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                      static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60));
    }
    return buffer;
}

HubContent::SplitItem HubContent::splitItem(std::string_view text) {
    static const text::IcuRegex timecodePattern("^([\\s\\S]*?)((?:^|\\s)`[0-9]{2}:[0-5][0-9]:[0-5][0-9]`)$");
    static const text::IcuRegex ownerPattern("^([\\s\\S]*?)((?:^|\\s)\\([^()\\n]+\\))$");
    SplitItem result{trimmedWhitespaceAndNewlines(text), std::nullopt, std::nullopt};
    for (int pass = 0; pass < 2; ++pass) {
        if (!result.timecode) {
            if (const auto match = matchAtEnd(timecodePattern, result.text)) {
                result.timecode = withoutEnds(trimmedWhitespaceAndNewlines(match->matched));
                result.text = trimmedWhitespaceAndNewlines(match->before);
            }
        }
        if (!result.owner) {
            if (const auto match = matchAtEnd(ownerPattern, result.text)) {
                const auto candidate = trimmedWhitespaceAndNewlines(withoutEnds(trimmedWhitespaceAndNewlines(match->matched)));
                if (!candidate.empty() && !NoteAnchors::timestampSeconds(candidate)) {
                    result.owner = candidate;
                    result.text = trimmedWhitespaceAndNewlines(match->before);
                }
            }
        }
    }
    return result;
}

} // namespace lumivane
