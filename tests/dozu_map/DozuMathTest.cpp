#include "dozu_map/DozuInput.h"
#include "dozu_map/DozuMath.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(DozuMath, DayNumbersAndDayStringsOfTheProlepticGregorianCalendar) {
    const struct {
        std::int64_t year, month, day, number;
        const char* text;
    } cases[] = {
        {1970, 1, 1, 0, "1970-01-01"},       {1969, 12, 31, -1, "1969-12-31"},   {2000, 2, 29, 11016, "2000-02-29"},
        {2000, 3, 1, 11017, "2000-03-01"},   {2025, 3, 31, 20178, "2025-03-31"}, {1900, 3, 1, -25508, "1900-03-01"},
        {1, 1, 1, -719162, "0001-01-01"},    {0, 3, 1, -719468, "0000-03-01"},   {-1, 12, 31, -719529, "-001-12-31"},
        {10000, 1, 1, 2932897, "10000-01-01"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DozuMath::daysFromCivil(c.year, c.month, c.day), c.number) << c.text;
        EXPECT_EQ(DozuMath::dayString(c.number), c.text) << c.number;
    }
    for (std::int64_t day = -800000; day < 800000; day += 997) {
        const std::string text = DozuMath::dayString(day);
        const bool negative = text[0] == '-';
        const auto dash = text.find('-', negative ? 1 : 0);
        const std::int64_t year = std::stoll(text.substr(0, dash));
        const std::int64_t month = std::stoll(text.substr(dash + 1, 2));
        const std::int64_t dayOfMonth = std::stoll(text.substr(dash + 4, 2));
        EXPECT_EQ(DozuMath::daysFromCivil(year, month, dayOfMonth), day) << text;
    }
}

TEST(DozuMath, Utf8OrderIsByteOrderWithPrefixesFirst) {
    EXPECT_TRUE(DozuMath::utf8Less("Zed", "ann"));
    EXPECT_TRUE(DozuMath::utf8Less("ann", "anna"));
    EXPECT_FALSE(DozuMath::utf8Less("ann", "ann"));
    EXPECT_TRUE(DozuMath::utf8Less("zoo", "\xC3\xA9t\xC3\xA9")); // é after every ASCII byte
}

TEST(DozuInput, TheConstructorStampsFormatAndVersion) {
    const DozuInput input(5, "1970-01-01", "UTC", {{"Me"}}, {}, {}, {}, {}, {}, {}, std::nullopt);
    EXPECT_EQ(input.format, "lumivane.dozu-input");
    EXPECT_EQ(input.version, 1);
    DozuInput other = input;
    EXPECT_EQ(other, input);
    other.ticked = std::vector<DozuInput::Ticked>{};
    EXPECT_NE(other, input); // an absent list is not an empty one
    EXPECT_EQ(fromRaw<DozuInput::Kind>(rawValue(DozuInput::Kind::note)), DozuInput::Kind::note);
    EXPECT_EQ(fromRaw<DozuInput::TodoSource>("own"), DozuInput::TodoSource::own);
    EXPECT_FALSE(fromRaw<DozuInput::TodoSource>("Own"));
}

} // namespace
} // namespace lumivane
