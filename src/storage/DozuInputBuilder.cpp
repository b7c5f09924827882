#include "storage/DozuInputBuilder.h"

#include "dozu_map/DozuMath.h"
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

} // namespace lumivane
