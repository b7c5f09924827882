#include "core/Notes/NoteListing.h"

#include "core/Localization/Localization.h"
#include "core/Models/MeetingMetadata.h"
#include "core/NoteLines.h"
#include "core/Notes/NoteTitle.h"
#include "core/Processing/MeetingTitle.h"
#include "core/text/UnicodeText.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace lumivane {

namespace {

constexpr std::size_t kSearchedCharacters = 60000;
constexpr std::size_t kSnippetSourceCharacters = 4000;
constexpr std::size_t kSnippetLength = 140;

std::string searchableText(std::string_view title, std::string_view text)
{
    return text::foldedLowercase(std::string(title) + "\n" + text::prefixGraphemes(text, kSearchedCharacters));
}

bool goesBefore(const NoteListEntry& a, const NoteListEntry& b)
{
    if (a.isPinned() != b.isPinned()) {
        return a.isPinned();
    }
    if (a.isPinned() && *a.pinnedAt != *b.pinnedAt) {
        return *a.pinnedAt > *b.pinnedAt;
    }
    if (a.editedAt != b.editedAt) {
        return a.editedAt > b.editedAt;
    }
    return a.id.uuidString() < b.id.uuidString();
}

std::unique_ptr<icu::Calendar> calendarAt(const icu::Calendar& calendar, Instant instant)
{
    std::unique_ptr<icu::Calendar> copy(calendar.clone());
    UErrorCode status = U_ZERO_ERROR;
    copy->setTime(instant.secondsSince1970() * 1000.0, status);
    return copy;
}

int32_t field(const icu::Calendar& calendar, UCalendarDateFields name)
{
    UErrorCode status = U_ZERO_ERROR;
    return calendar.get(name, status);
}

bool sameDay(const icu::Calendar& a, const icu::Calendar& b)
{
    return field(a, UCAL_ERA) == field(b, UCAL_ERA) && field(a, UCAL_YEAR) == field(b, UCAL_YEAR)
        && field(a, UCAL_DAY_OF_YEAR) == field(b, UCAL_DAY_OF_YEAR);
}

std::string formattedDate(Instant date, const icu::Calendar& calendar, const icu::Locale& locale, bool withYear)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) {
        return {};
    }
    const auto pattern = generator->getBestPattern(withYear ? u"MMMdy" : u"MMMd", status);
    icu::SimpleDateFormat formatter(pattern, locale, status);
    if (U_FAILURE(status)) {
        return {};
    }
    formatter.setCalendar(calendar);
    icu::UnicodeString text;
    formatter.format(date.secondsSince1970() * 1000.0, text);
    std::string out;
    return text.toUTF8String(out);
}

// The relative line, and whether it is the day before (whose label is one text of its own).
std::pair<std::string, bool> relative(Instant editedAt, Instant now, const icu::Calendar& calendar,
                                      const icu::Locale& locale)
{
    const double seconds = now - editedAt;
    if (seconds < 60) {
        return {"just now", false};
    }
    if (seconds < 3600) {
        return {formatLocalized(L("%lld min ago"), {std::to_string(static_cast<long long>(seconds / 60))}), false};
    }
    const auto edited = calendarAt(calendar, editedAt);
    const auto current = calendarAt(calendar, now);
    if (sameDay(*edited, *current)) {
        return {formatLocalized(L("%lld hr ago"), {std::to_string(static_cast<long long>(seconds / 3600))}), false};
    }
    auto dayBefore = calendarAt(calendar, now);
    UErrorCode status = U_ZERO_ERROR;
    dayBefore->add(UCAL_DATE, -1, status);
    if (U_SUCCESS(status) && sameDay(*edited, *dayBefore)) {
        return {L("Yesterday"), true};
    }
    const bool sameYear = field(*edited, UCAL_ERA) == field(*current, UCAL_ERA)
        && field(*edited, UCAL_YEAR) == field(*current, UCAL_YEAR);
    return {formattedDate(editedAt, calendar, locale, !sameYear), false};
}

} // namespace

NoteListEntry::NoteListEntry(const MeetingMetadata& metadata, std::string_view text, Instant editedAt_,
                             bool hasProtectedText_)
    : id(metadata.id), editedAt(editedAt_), createdAt(metadata.startedAt), pinnedAt(metadata.pinnedAt),
      filedIn(metadata.folderID)
{
    hasProtectedText = hasProtectedText_ || !metadata.requirements.empty();
    const std::string_view shown = hasProtectedText ? std::string_view() : text;
    if (metadata.titleIsUserOwned) {
        title = metadata.title;
    } else if (MeetingTitle::isAutomatic(metadata.title)) {
        title = NoteTitle::fromText(shown).value_or(std::string(NoteTitle::placeholder));
    } else {
        title = metadata.title;
    }
    snippet = NoteListing::snippet(shown, title);
    searchable_ = searchableText(title, shown);
    isSealedItem = std::find(metadata.requirements.begin(), metadata.requirements.end(), "sealed-folder/1")
        != metadata.requirements.end();
}

NoteListEntry::NoteListEntry(Uuid id_, std::string title_, std::string_view text, Instant editedAt_,
                             std::optional<Instant> pinnedAt_, std::optional<Uuid> folderID, bool hasProtectedText_,
                             std::optional<Instant> createdAt_)
    : id(id_), title(std::move(title_)), editedAt(editedAt_), createdAt(createdAt_.value_or(editedAt_)),
      pinnedAt(pinnedAt_), filedIn(folderID), hasProtectedText(hasProtectedText_)
{
    const std::string_view shown = hasProtectedText ? std::string_view() : text;
    snippet = NoteListing::snippet(shown, title);
    searchable_ = searchableText(title, shown);
}

bool NoteListEntry::matches(const std::vector<std::string>& foldedWords) const
{
    return std::all_of(foldedWords.begin(), foldedWords.end(),
                       [this](const std::string& word) { return searchable_.find(word) != std::string::npos; });
}

namespace NoteListing {

bool lists(const MeetingMetadata& metadata)
{
    return metadata.isFreeNote();
}

std::vector<NoteListEntry> sorted(std::vector<NoteListEntry> entries)
{
    std::stable_sort(entries.begin(), entries.end(), goesBefore);
    return entries;
}

std::vector<NoteListEntry> filtered(const std::vector<NoteListEntry>& entries, std::string_view query)
{
    const auto words = text::splitOnWhitespace(text::foldedLowercase(query));
    if (words.empty()) {
        return sorted(entries);
    }
    std::vector<NoteListEntry> kept;
    for (const auto& entry : entries) {
        if (entry.matches(words)) {
            kept.push_back(entry);
        }
    }
    return sorted(std::move(kept));
}

std::string snippet(std::string_view text, std::string_view title)
{
    const auto source = text::prefixGraphemes(text, kSnippetSourceCharacters);
    for (const auto& line : NoteLines::split(source)) {
        const auto candidate = NoteTitle::clean(line);
        if (!candidate || *candidate == title) {
            continue;
        }
        const auto length = text::graphemeCount(*candidate);
        if (length > static_cast<std::size_t>(NoteTitle::maximumLength) && text::startsWith(*candidate, title)) {
            continue; // the line a cut title was drawn from
        }
        if (length <= kSnippetLength) {
            return *candidate;
        }
        return text::trimmedHorizontal(text::prefixGraphemes(*candidate, kSnippetLength));
    }
    return {};
}

std::string editedLine(Instant editedAt, Instant now, const icu::Calendar& calendar, const icu::Locale& locale)
{
    return relative(editedAt, now, calendar, locale).first;
}

std::string editedLabel(Instant editedAt, Instant now, const icu::Calendar& calendar, const icu::Locale& locale)
{
    const auto [line, yesterday] = relative(editedAt, now, calendar, locale);
    if (yesterday) {
        return L("Edited yesterday");
    }
    return formatLocalized(L("Edited %@"), {line});
}

} // namespace NoteListing
} // namespace lumivane
