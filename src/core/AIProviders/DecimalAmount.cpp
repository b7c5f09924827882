#include "core/AIProviders/DecimalAmount.h"

#include <stdexcept>

namespace lumivane {

namespace {

Int128 powerOfTen(int exponent) {
    Int128 value = 1;
    for (int i = 0; i < exponent; ++i) value *= 10;
    return value;
}

} // namespace

DecimalAmount DecimalAmount::parse(std::string_view text) {
    DecimalAmount amount;
    bool negative = false, digits = false, point = false;
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            amount.mantissa = amount.mantissa * 10 + (c - '0');
            if (point) ++amount.scale;
            digits = true;
        } else {
            throw std::invalid_argument("not a decimal number");
        }
    }
    if (!digits) throw std::invalid_argument("not a decimal number");
    if (negative) amount.mantissa = -amount.mantissa;
    return amount;
}

DecimalAmount DecimalAmount::rescaled(int newScale) const {
    return {mantissa * powerOfTen(newScale - scale), newScale};
}

DecimalAmount DecimalAmount::operator+(const DecimalAmount& other) const {
    const int common = scale > other.scale ? scale : other.scale;
    return {rescaled(common).mantissa + other.rescaled(common).mantissa, common};
}

DecimalAmount DecimalAmount::operator*(const DecimalAmount& other) const {
    return {mantissa * other.mantissa, scale + other.scale};
}

bool DecimalAmount::operator==(const DecimalAmount& other) const {
    const int common = scale > other.scale ? scale : other.scale;
    return rescaled(common).mantissa == other.rescaled(common).mantissa;
}

long long DecimalAmount::roundedCents() const {
    if (mantissa <= 0) return 0;
    if (scale <= 2) return static_cast<long long>(mantissa * powerOfTen(2 - scale));
    const Int128 divisor = powerOfTen(scale - 2);
    return static_cast<long long>((mantissa + divisor / 2) / divisor);
}

std::string DecimalAmount::text() const {
    Int128 value = mantissa < 0 ? -mantissa : mantissa;
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value > 0);
    if (scale > 0) {
        while (static_cast<int>(digits.size()) <= scale) digits.insert(digits.begin(), '0');
        digits.insert(digits.end() - scale, '.');
        while (digits.back() == '0') digits.pop_back();
        if (digits.back() == '.') digits.pop_back();
    }
    return (mantissa < 0 ? "-" : "") + digits;
}

} // namespace lumivane
