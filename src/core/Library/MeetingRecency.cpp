#include "core/Library/MeetingRecency.h"

#include "core/Localization/Localization.h"

#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>

#include <memory>

namespace lumivane {
namespace {

UDate toUDate(Instant instant) { return instant.secondsSince1970() * 1000.0; }

std::unique_ptr<icu::Calendar> at(const icu::Calendar& calendar, Instant instant) {
    std::unique_ptr<icu::Calendar> copy(calendar.clone());
    UErrorCode status = U_ZERO_ERROR;
    copy->setTime(toUDate(instant), status);
    return copy;
}

std::int32_t field(const icu::Calendar& calendar, UCalendarDateFields name) {
    UErrorCode status = U_ZERO_ERROR;
    const auto value = calendar.get(name, status);
    return U_SUCCESS(status) ? value : 0;
}

bool same(const icu::Calendar& a, const icu::Calendar& b, std::initializer_list<UCalendarDateFields> fields) {
    for (const auto name : fields) {
        if (field(a, name) != field(b, name)) return false;
    }
    return true;
}

std::string monthTitle(std::int64_t year, std::int64_t month) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar gregorian(status);
    if (U_FAILURE(status) || month < 1 || month > 12) return L("Earlier");
    gregorian.clear();
    gregorian.set(static_cast<int32_t>(year), static_cast<int32_t>(month - 1), 1);
    const UDate first = gregorian.getTime(status);
    if (U_FAILURE(status)) return L("Earlier");

    std::unique_ptr<icu::Calendar> current(icu::Calendar::createInstance(status));
    const bool thisYear = U_SUCCESS(status) && field(*current, UCAL_EXTENDED_YEAR) == year;

    const icu::Locale locale = icu::Locale::getDefault();
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return L("Earlier");
    const auto pattern = generator->getBestPattern(thisYear ? u"MMMM" : u"MMMMyyyy", status);
    icu::SimpleDateFormat formatter(pattern, locale, status);
    if (U_FAILURE(status)) return L("Earlier");
    icu::UnicodeString text;
    formatter.format(first, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace

std::string MeetingRecency::title() const {
    switch (kind) {
    case Kind::today: return L("Today");
    case Kind::yesterday: return L("Yesterday");
    case Kind::thisWeek: return L("Earlier this week");
    case Kind::thisMonth: return L("Earlier this month");
    case Kind::earlier: return monthTitle(year, month);
    }
    return {};
}

std::int64_t MeetingRecency::order() const {
    switch (kind) {
    case Kind::today: return 0;
    case Kind::yesterday: return 1;
    case Kind::thisWeek: return 2;
    case Kind::thisMonth: return 3;
    case Kind::earlier: return (9999 - year) * 12 + 4 + (12 - month);
    }
    return 0;
}

MeetingRecency MeetingRecency::of(Instant date, Instant now, const icu::Calendar& calendar) {
    const auto day = at(calendar, date);
    const auto today = at(calendar, now);
    if (same(*day, *today, {UCAL_ERA, UCAL_YEAR, UCAL_DAY_OF_YEAR})) return {Kind::today};
    auto yesterday = at(calendar, now);
    UErrorCode status = U_ZERO_ERROR;
    yesterday->add(UCAL_DATE, -1, status);
    if (U_SUCCESS(status) && same(*day, *yesterday, {UCAL_ERA, UCAL_YEAR, UCAL_DAY_OF_YEAR})) return {Kind::yesterday};
    if (date > now) return {Kind::today};
    if (same(*day, *today, {UCAL_YEAR_WOY, UCAL_WEEK_OF_YEAR})) return {Kind::thisWeek};
    if (same(*day, *today, {UCAL_ERA, UCAL_YEAR, UCAL_MONTH})) return {Kind::thisMonth};
    return earlier(field(*day, UCAL_EXTENDED_YEAR), field(*day, UCAL_MONTH) + 1);
}

} // namespace lumivane
