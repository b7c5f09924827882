#include "core/NoteAnchors.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

TEST(NoteAnchors, ReadsAnchorSeconds)
{
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"12:34", 754},  {"1:02:03", 3723}, {"75:00", 4500}, {"0:05", 5},
        {"1:5", std::nullopt}, {"100:00", std::nullopt}, {"1:60:00", std::nullopt},
        {"1:00:60", std::nullopt}, {"12", std::nullopt}, {"a:00", std::nullopt}, {"1:2:3:4", std::nullopt},
    };
    for (const auto& [text, seconds] : cases) {
        EXPECT_EQ(NoteAnchors::timestampSeconds(text), seconds) << text;
    }
}

TEST(NoteAnchors, FindsAnchorsButNotClockTimes)
{
    EXPECT_EQ(NoteAnchors::anchors("Ship it (12:34) and `1:02:03`"), (std::vector<double>{754, 3723}));
    EXPECT_TRUE(NoteAnchors::anchors("at 3:30 pm").empty());
    EXPECT_TRUE(NoteAnchors::anchors("10:30am").empty());
    EXPECT_TRUE(NoteAnchors::anchors("9:15 P.M.").empty());
    EXPECT_TRUE(NoteAnchors::anchors("12:345").empty());
}

TEST(NoteAnchors, StripsAnchorsWithTheirBrackets)
{
    EXPECT_EQ(NoteAnchors::strippingAnchors("Decide budget (12:34)"), "Decide budget");
    EXPECT_EQ(NoteAnchors::strippingAnchors("[text](12:34)"), "[text]()") << "a link destination keeps its parentheses";
    EXPECT_EQ(NoteAnchors::strippingAnchors("See [12:34] here"), "See here");
    EXPECT_EQ(NoteAnchors::strippingAnchors("a  12:34  b"), "a  b");
    EXPECT_EQ(NoteAnchors::strippingAnchors("no anchors  here "), "no anchors  here ");
    EXPECT_EQ(NoteAnchors::strippingAnchors("\tTalk `1:02:03` é\n"), "Talk é\n");
    EXPECT_EQ(NoteAnchors::displayText("\tTalk `1:02:03` é\n"), "Talk é");
}

} // namespace
} // namespace lumivane
