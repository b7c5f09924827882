#pragma once

#include "core/Import/ImportedColumn.h"
#include "core/Models/MeetingCalendarEvent.h"
#include "core/Templates/MeetingPrep.h"
#include "core/Words/WordFixUndo.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The members a sealed meeting ("sealed-folder/1") keeps out of its plain meeting.json.
struct SealedMovedKeys {
    std::vector<std::string> attendeeNames;
    std::vector<MeetingCalendarEvent::Attendee> attendees;
    std::optional<MeetingPrep> prep;
    std::vector<ImportedColumn> importedColumns;
    std::vector<WordFixUndo> wordFixUndos;

    bool isEmpty() const;
    bool operator==(const SealedMovedKeys&) const = default;

    // Compact JSON, members sorted, with "v" : 1.
    std::string plaintext() const;
    // Throws JSONDecodingError when `data` is not JSON or not an object; any other defect reads empty.
    static SealedMovedKeys read(std::string_view data);
};

} // namespace lumivane
