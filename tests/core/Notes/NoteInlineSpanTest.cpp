#include "core/Notes/NoteInlineSpan.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Case = NoteInlineSpan::Kind::Case;
using R = NoteTextRange;

std::vector<std::pair<Case, R>> shape(std::string_view line)
{
    std::vector<std::pair<Case, R>> out;
    for (const auto& span : NoteMarkdownSyntax::inlineSpans(line)) {
        out.emplace_back(span.kind.kind, span.range);
    }
    return out;
}

TEST(NoteInlineSpans, FindsCodeAndLinksWithTheirMarks)
{
    const auto code = NoteMarkdownSyntax::inlineSpans(std::string_view("`a`b"));
    ASSERT_EQ(code.size(), 1u);
    EXPECT_EQ(code[0], (NoteInlineSpan{{Case::code, ""}, {0, 3}, {1, 1}, {{0, 1}, {2, 1}}, std::nullopt}));
    EXPECT_TRUE(NoteMarkdownSyntax::inlineSpans(std::string_view("a")).empty());
    EXPECT_TRUE(NoteMarkdownSyntax::inlineSpans(std::string_view("")).empty());

    const auto link = NoteMarkdownSyntax::inlineSpans(std::string_view("[a](x/y)"));
    ASSERT_EQ(link.size(), 1u);
    EXPECT_EQ(link[0], (NoteInlineSpan{{Case::link, "x/y"}, {0, 8}, {1, 1}, {{0, 1}, {2, 1}}, R{3, 5}}));
    EXPECT_EQ(link[0].linkDestination(), "x/y");

    EXPECT_EQ(shape("[site](https://example.com)"), (std::vector<std::pair<Case, R>>{{Case::link, {0, 27}}}));
    const auto strongInLink = shape("[**b**](u)");
    EXPECT_EQ(strongInLink, (std::vector<std::pair<Case, R>>{{Case::link, {0, 10}}, {Case::strong, {1, 5}}}));
}

TEST(NoteInlineSpans, TrimsBareAddresses)
{
    const auto spans = NoteMarkdownSyntax::inlineSpans(std::string_view("see https://a.bc/d."));
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].range, (R{4, 14}));
    EXPECT_EQ(spans[0].linkDestination(), "https://a.bc/d");
    EXPECT_EQ(NoteMarkdownSyntax::inlineSpans(std::string_view("go http://ab.cd?!"))[0].linkDestination(), "http://ab.cd");
    EXPECT_TRUE(shape("http://a").empty());
    EXPECT_EQ(shape("http://ab"), (std::vector<std::pair<Case, R>>{{Case::bareLink, {0, 9}}}));
    EXPECT_TRUE(shape("xhttp://abc.de").empty()) << "preceded by a word character";
}

TEST(NoteInlineSpans, FindsBoldAndItalicOutsideCode)
{
    using V = std::vector<std::pair<Case, R>>;
    EXPECT_EQ(shape("**bold** and *it*"), (V{{Case::strong, {0, 8}}, {Case::emphasis, {13, 4}}}));
    EXPECT_EQ(NoteMarkdownSyntax::inlineSpans(std::string_view("**bold** and *it*"))[1].contentRange, (R{14, 2}));
    EXPECT_EQ(shape("**a *b* c**"), (V{{Case::strong, {0, 11}}, {Case::emphasis, {4, 3}}}));
    EXPECT_EQ(shape("`a *b* c`"), (V{{Case::code, {0, 9}}}));
    EXPECT_EQ(shape("*a `b` c*"), (V{{Case::code, {3, 3}}}));
    EXPECT_TRUE(shape("snake_case_name").empty());
    EXPECT_EQ(shape("_it_"), (V{{Case::emphasis, {0, 4}}}));
    EXPECT_EQ(shape("__b__"), (V{{Case::strong, {0, 5}}}));
    EXPECT_EQ(shape("😀 *é*"), (V{{Case::emphasis, {3, 3}}})) << "UTF-16 positions";
    EXPECT_EQ(NoteMarkdownSyntax::inlineSpans(std::string_view("**x**"))[0].linkDestination(), std::nullopt);
}

} // namespace
} // namespace lumivane
