#pragma once

#include <string>
#include <string_view>

namespace lumivane {

__extension__ typedef __int128 Int128;

// An exact base-10 number: mantissa × 10^-scale. Enough for prices and cost estimates, whose inputs
// have at most a few decimals, without the drift of binary floating point.
struct DecimalAmount {
    Int128 mantissa = 0;
    int scale = 0;

    static DecimalAmount integer(long long value) { return {value, 0}; }
    // From decimal text such as "0.75" or "-12"; throws std::invalid_argument for anything else.
    static DecimalAmount parse(std::string_view text);

    DecimalAmount rescaled(int newScale) const;  // newScale ≥ scale
    DecimalAmount operator+(const DecimalAmount& other) const;
    DecimalAmount operator*(const DecimalAmount& other) const;
    bool operator==(const DecimalAmount& other) const;
    bool isNegative() const { return mantissa < 0; }
    // Whole hundredths, halves rounding up; negative amounts count as 0.
    long long roundedCents() const;
    // Plain decimal text without trailing zeros ("0.046").
    std::string text() const;
};

} // namespace lumivane
