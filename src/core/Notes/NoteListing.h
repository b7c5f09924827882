#pragma once

#include "core/base/Instant.h"
#include "core/base/Uuid.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

struct MeetingMetadata;

// One row of the notes list.
class NoteListEntry {
public:
    // The row of a listed note record, with its current text.
    NoteListEntry(const MeetingMetadata& metadata, std::string_view text, Instant editedAt, bool hasProtectedText);
    // A row from plain values; the title is used as it is.
    NoteListEntry(Uuid id, std::string title, std::string_view text, Instant editedAt, std::optional<Instant> pinnedAt,
                  std::optional<Uuid> folderID, bool hasProtectedText, std::optional<Instant> createdAt = std::nullopt);

    Uuid id;
    std::string title;
    std::string snippet; // empty when there is none
    Instant editedAt;
    Instant createdAt;
    std::optional<Instant> pinnedAt;
    std::optional<Uuid> filedIn;
    bool hasProtectedText = false;
    bool isSealedItem = false;

    bool isPinned() const { return pinnedAt.has_value(); }
    // Whether every folded query word occurs in the title or the first 60000 characters of the text.
    bool matches(const std::vector<std::string>& foldedWords) const;

    bool operator==(const NoteListEntry&) const = default;

private:
    std::string searchable_;
};

// The rules of the notes list: which records it lists, order, search, snippet and the "Edited …" label.
namespace NoteListing {

bool lists(const MeetingMetadata& metadata);
std::vector<NoteListEntry> sorted(std::vector<NoteListEntry> entries);
// The rows holding every word of the query (case and accents ignored), in list order.
std::vector<NoteListEntry> filtered(const std::vector<NoteListEntry>& entries, std::string_view query);
std::string snippet(std::string_view text, std::string_view title);
// "Edited 5 min ago", "Edited yesterday", "Edited Mar 3"; days and years in `calendar`, the date in `locale`.
std::string editedLabel(Instant editedAt, Instant now, const icu::Calendar& calendar, const icu::Locale& locale);
// The same without "Edited": "5 min ago", "Yesterday", "Mar 3".
std::string editedLine(Instant editedAt, Instant now, const icu::Calendar& calendar, const icu::Locale& locale);

} // namespace NoteListing
} // namespace lumivane
