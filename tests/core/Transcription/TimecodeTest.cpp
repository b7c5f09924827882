#include "core/Transcription/Timecode.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(Timecode, FormatsWholeSecondsWithUnwrappedHours) {
    const std::pair<int64_t, const char*> cases[] = {
        {-5, "00:00:00"}, {1999, "00:00:01"}, {3'599'999, "00:59:59"}, {3'600'000, "01:00:00"},
        {360'000'000, "100:00:00"}, {3'725'000, "01:02:05"}};
    for (const auto& [ms, text] : cases) EXPECT_EQ(Timecode::format(ms), text) << ms;
}

TEST(Timecode, ParsesTheFormsItAcceptsAndRefusesTheRest) {
    EXPECT_EQ(Timecode::parse("01:02:03"), 3'723'000);
    EXPECT_EQ(Timecode::parse(" 1:2:3 "), 3'723'000);
    EXPECT_EQ(Timecode::parse("00:00:01,250"), 1250);
    EXPECT_EQ(Timecode::parse("0:0:0.0625"), 63); // 62.5 rounds away from zero
    EXPECT_EQ(Timecode::parse("100:00:00"), 360'000'000);
    for (const char* bad : {"02:03", "1:00:00:00", "00:60:00", "00:00:60", "1.5:00:00", "::", "-1:00:00", "",
                            "a:00:00", "00: 1:00", "inf:00:00", "nan:00:00", "00:00:1e9"})
        EXPECT_EQ(Timecode::parse(bad), std::nullopt) << bad;
}

TEST(Timecode, FormattedWholeSecondsReadBackUnchanged) {
    for (int64_t ms : {0LL, 1000LL, 59'000LL, 3'723'000LL, 360'000'000LL})
        EXPECT_EQ(Timecode::parse(Timecode::format(ms)), ms);
}

} // namespace
} // namespace lumivane
