#include "storage/DozuInputBuilder.h"

#include "core/Hub/HubNoteItems.h"
#include "dozu_map/DozuMath.h"
#include "storage/MeetingDatabase.h"
#include "storage/StorageText.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>

namespace lumivane {

bool DozuInputBuilder::isShown(const MeetingMetadata& meeting) {
    const bool finishedRecording = meeting.status != MeetingStatus::recording && meeting.status != MeetingStatus::paused;
    return finishedRecording && !meeting.awaitingKeep;
}

std::string DozuInputBuilder::localDay(Instant instant, const std::string& timeZone) {
    std::int64_t year = 1970, month = 1, day = 1;
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)), status);
    if (U_SUCCESS(status)) {
        // Proleptic: Gregorian rules for every date, as the day arithmetic of the dozu assumes.
        calendar.setGregorianChange(-1.0e300, status);
        calendar.setTime(std::floor(instant.secondsSince1970() * 1000.0), status);
        if (U_SUCCESS(status)) {
            const int32_t y = calendar.get(UCAL_EXTENDED_YEAR, status);
            const int32_t m = calendar.get(UCAL_MONTH, status);
            const int32_t d = calendar.get(UCAL_DATE, status);
            if (U_SUCCESS(status)) {
                year = y;
                month = m + 1;
                day = d;
            }
        }
    }
    return DozuMath::dayString(DozuMath::daysFromCivil(year, month, day));
}

std::int64_t DozuInputBuilder::milliseconds(Instant instant) { return storage::flooredMilliseconds(instant); }

DozuInput DozuInputBuilder::fillingTodosDone(DozuInput input, const std::string& month, MeetingDatabase& database) {
    if (input.ticked) return input;
    const std::string dayPrefix = month + "-";
    for (DozuInput::Item& item : input.items) {
        if (item.localDay.compare(0, dayPrefix.size(), dayPrefix) != 0) continue;
        const auto id = Uuid::parse(item.id);
        if (!id) continue;
        std::int64_t written = 0;
        std::int64_t own = 0;
        try {
            if (const auto notes = database.loadEnhancedNotes(*id)) {
                written = static_cast<std::int64_t>(HubNoteItems::doneTodoCountInWrittenNote(notes->markdown));
            }
        } catch (...) {
        }
        try {
            if (const auto lines = database.loadRawNotes(*id); lines && !lines->empty()) {
                std::string text;
                for (std::size_t i = 0; i < lines->size(); ++i) {
                    if (i > 0) text += '\n';
                    text += (*lines)[i].text;
                }
                own = static_cast<std::int64_t>(HubNoteItems::doneTodoCountInOwnNote(text));
            }
        } catch (...) {
        }
        item.todosDone = written + own;
    }
    return input;
}

} // namespace lumivane
