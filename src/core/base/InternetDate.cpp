#include "core/base/InternetDate.h"

#include "core/json/ISO8601Date.h"


namespace lumivane {

namespace {

bool readDigits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
    return days[month - 1];
}

} // namespace

std::optional<Instant> parseInternetDate(std::string_view text, bool allowFraction) {
    int year, month, day, hour, minute, second;
    if (!readDigits(text, 0, 4, year) || text.size() < 20 || text[4] != '-' || !readDigits(text, 5, 2, month) ||
        text[7] != '-' || !readDigits(text, 8, 2, day) || (text[10] != 'T' && text[10] != 't') ||
        !readDigits(text, 11, 2, hour) || text[13] != ':' || !readDigits(text, 14, 2, minute) || text[16] != ':' ||
        !readDigits(text, 17, 2, second))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 60)
        return std::nullopt;
    std::size_t at = 19;
    double fraction = 0;
    if (at < text.size() && text[at] == '.') {
        if (!allowFraction) return std::nullopt;
        ++at;
        double scale = 0.1;
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            fraction += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == start) return std::nullopt;
    }
    if (at >= text.size()) return std::nullopt;
    long long offset = 0;
    if (text[at] == 'Z' || text[at] == 'z') {
        ++at;
    } else if (text[at] == '+' || text[at] == '-') {
        const int sign = text[at] == '+' ? 1 : -1;
        int offsetHours, offsetMinutes;
        if (!readDigits(text, at + 1, 2, offsetHours)) return std::nullopt;
        std::size_t minuteAt = at + 3;
        if (minuteAt < text.size() && text[minuteAt] == ':') ++minuteAt;
        if (!readDigits(text, minuteAt, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offset = sign * (offsetHours * 3600LL + offsetMinutes * 60LL);
        at = minuteAt + 2;
    } else {
        return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;
    const long long days = static_cast<long long>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)));
    const double seconds = static_cast<double>(days * 86400LL + hour * 3600LL + minute * 60LL + second - offset);
    return Instant::fromSecondsSince1970(seconds + fraction);
}

} // namespace lumivane
