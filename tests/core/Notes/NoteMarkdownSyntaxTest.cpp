#include "core/Notes/NoteMarkdownSyntax.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using K = NoteLineKind;

TEST(NoteMarkdownSyntax, ClassifiesEachKindOfLine)
{
    struct Case {
        const char* line;
        bool inCode;
        NoteLineSyntax expected;
    };
    const Case cases[] = {
        {"```", true, {K::fence(), 3, 0, {}}},
        {"```", false, {K::fence(), 3, 0, {}}},
        {"```swift", false, {K::paragraph(), 0, 0, {}}},
        {" ```", true, {K::code(), 0, 0, {}}},
        {"# H", true, {K::code(), 0, 0, {}}},
        {"- [x] Done", false, {K::todo(0, true), 6, 0, NoteTextRange{2, 3}}},
        {"- [X] Done", false, {K::todo(0, true), 6, 0, NoteTextRange{2, 3}}},
        {"\t* [ ] a", false, {K::todo(1, false), 7, 1, NoteTextRange{3, 3}}},
        {"-  [ ] a", false, {K::bullet(0), 2, 0, {}}},
        {"- [ ]a", false, {K::bullet(0), 2, 0, {}}},
        {"1.a", false, {K::paragraph(), 0, 0, {}}},
        {"   1. a", false, {K::ordered(1), 6, 3, {}}},
        {"12) a", false, {K::ordered(0), 4, 0, {}}},
        {"1234567890. a", false, {K::paragraph(), 0, 0, {}}},
        {"### Title", false, {K::heading(3), 4, 0, {}}},
        {"###", false, {K::paragraph(), 0, 0, {}}},
        {"#a", false, {K::paragraph(), 0, 0, {}}},
        {"####### a", false, {K::paragraph(), 0, 0, {}}},
        {" # a", false, {K::paragraph(), 0, 0, {}}},
        {"--- ", false, {K::rule(), 4, 0, {}}},
        {"___", false, {K::rule(), 3, 0, {}}},
        {"- - -", false, {K::bullet(0), 2, 0, {}}},
        {" ---", false, {K::paragraph(), 0, 0, {}}},
        {">quote", false, {K::quote(), 1, 0, {}}},
        {"> quote", false, {K::quote(), 2, 0, {}}},
        {" > a", false, {K::paragraph(), 0, 0, {}}},
        {"", false, {K::paragraph(), 0, 0, {}}},
        {"  - é [ ] ü", false, {K::bullet(1), 4, 2, {}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NoteMarkdownSyntax::classify(std::string_view(c.line), c.inCode), c.expected) << c.line;
    }
    EXPECT_TRUE(NoteMarkdownSyntax::classify(std::string_view("+ a"), false).isListItem());
    EXPECT_FALSE(NoteMarkdownSyntax::classify(std::string_view("> a"), false).isListItem());
}

TEST(NoteMarkdownSyntax, MeasuresPositionsInUtf16Units)
{
    // "é" is one unit, the emoji two.
    const auto syntax = NoteMarkdownSyntax::classify(std::string_view("- [ ] 😀 x"), false);
    EXPECT_EQ(syntax.markerLength, 6);
    const auto all = NoteMarkdownSyntax::lines(std::string_view("😀\né"));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].range, (NoteTextRange{0, 2}));
    EXPECT_EQ(all[1].range, (NoteTextRange{3, 1}));
}

TEST(NoteMarkdownSyntax, DepthGrowsEveryFourColumns)
{
    const std::pair<const char16_t*, int> cases[] = {
        {u"", 0}, {u" ", 0}, {u"  ", 1}, {u"     ", 1}, {u"      ", 2}, {u"\t", 1},
        {u"\t\t", 2}, {u"                    ", 4}};
    for (const auto& [indent, expected] : cases) {
        EXPECT_EQ(NoteMarkdownSyntax::depth(indent), expected);
    }
}

TEST(NoteMarkdownSyntax, CarriesTheCodeStateFromLineToLine)
{
    const auto kinds = [](std::string_view text) {
        std::vector<NoteLineKind> out;
        for (const auto& line : NoteMarkdownSyntax::lines(text)) {
            out.push_back(line.syntax.kind);
        }
        return out;
    };
    EXPECT_EQ(kinds("```\nlet x = 1\n```\n# H"), (std::vector<K>{K::fence(), K::code(), K::fence(), K::heading(1)}));
    EXPECT_EQ(kinds("```\nlet x = 1\n# H"), (std::vector<K>{K::fence(), K::code(), K::code()}));

    const auto empty = NoteMarkdownSyntax::lines(std::string_view(""));
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].range, (NoteTextRange{0, 0}));
    const auto twoLines = NoteMarkdownSyntax::lines(std::string_view("a\n"));
    ASSERT_EQ(twoLines.size(), 2u);
    EXPECT_EQ(twoLines[0].range, (NoteTextRange{0, 1}));
    EXPECT_EQ(twoLines[1].range, (NoteTextRange{2, 0}));

    EXPECT_TRUE(NoteMarkdownSyntax::isInsideCode(u"```\nabc", 4));
    EXPECT_FALSE(NoteMarkdownSyntax::isInsideCode(u"```\nabc", 2));
    EXPECT_TRUE(NoteMarkdownSyntax::isInsideCode(u"```\nabc", 3));
    EXPECT_FALSE(NoteMarkdownSyntax::isInsideCode(u"```\nx\n```\nabc", 10));
}

TEST(NoteMarkdownSyntax, FindsTheLinesARangeCovers)
{
    using L = NoteMarkdownSyntax::IndexedLine;
    EXPECT_EQ(NoteMarkdownSyntax::lineRanges(u"ab\ncd", {0, 3}), (std::vector<L>{{0, {0, 2}}, {1, {3, 2}}}));
    EXPECT_EQ(NoteMarkdownSyntax::lineRanges(u"ab\ncd", {0, 2}), (std::vector<L>{{0, {0, 2}}}));
    EXPECT_EQ(NoteMarkdownSyntax::lineRanges(u"ab\ncd", {4, 0}), (std::vector<L>{{1, {3, 2}}}));
    EXPECT_EQ(NoteMarkdownSyntax::lineRanges(u"ab\n", {3, 0}), (std::vector<L>{{1, {3, 0}}}));
    EXPECT_EQ(NoteMarkdownSyntax::lineRanges(u"ab\ncd", {9, 4}), (std::vector<L>{{1, {3, 2}}}));
}

} // namespace
} // namespace lumivane
