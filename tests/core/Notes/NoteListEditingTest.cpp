#include "core/Notes/NoteListEditing.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using NoteListEditing::LineMark;

std::u16string applied(std::u16string text, const NoteTextEdit& edit)
{
    text.replace(static_cast<size_t>(edit.range.location), static_cast<size_t>(edit.range.length), edit.replacement);
    return text;
}

TEST(NoteListEditing, ReturnContinuesOrEndsAList)
{
    struct Case {
        std::u16string text;
        int32_t caret;
        std::optional<std::u16string> after;
        int32_t caretAfter;
    };
    const Case cases[] = {
        {u"- a", 3, u"- a\n- ", 6},
        {u"  3. a", 6, u"  3. a\n  4. ", 12},
        {u"- [x] a", 7, u"- [x] a\n- [ ] ", 14},
        {u"> a", 3, u"> a\n> ", 6},
        {u"- ab", 3, u"- a\n- b", 6},
        {u"- ", 2, u"", 0},
        {u"x\n- [ ] ", 8, u"x\n", 2},
        {u"-  ", 2, u"- \n-  ", 5},
        {u"- a", 1, std::nullopt, 0},
        {u"# a", 3, std::nullopt, 0},
        {u"text", 4, std::nullopt, 0},
        {u"---", 3, std::nullopt, 0},
        {u"```\n- a", 7, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const auto edit = NoteListEditing::returnEdit(c.text, {c.caret, 0});
        ASSERT_EQ(edit.has_value(), c.after.has_value()) << toUtf8(c.text);
        if (edit) {
            EXPECT_EQ(applied(c.text, *edit), *c.after) << toUtf8(c.text);
            EXPECT_EQ(edit->selection, (NoteTextRange{c.caretAfter, 0})) << toUtf8(c.text);
        }
    }
    EXPECT_FALSE(NoteListEditing::returnEdit(u"- ab", {2, 1})) << "a selection";
}

TEST(NoteListEditing, NumbersAndBoxesContinue)
{
    EXPECT_EQ(NoteListEditing::nextMarker(u"9. ", NoteLineKind::ordered(0)), u"10. ");
    EXPECT_EQ(NoteListEditing::nextMarker(u"  9. ", NoteLineKind::ordered(1)), u"  10. ");
    EXPECT_EQ(NoteListEditing::nextMarker(u"3) ", NoteLineKind::ordered(0)), u"4) ");
    EXPECT_EQ(NoteListEditing::nextMarker(u"\t+ [X] ", NoteLineKind::todo(1, true)), u"\t+ [ ] ");
    EXPECT_EQ(NoteListEditing::nextMarker(u"* ", NoteLineKind::bullet(0)), u"* ");
}

TEST(NoteListEditing, TicksAToDoByOneCharacter)
{
    const auto ticked = NoteListEditing::todoToggle(u"- [ ] a", 3, {7, 0});
    ASSERT_TRUE(ticked);
    EXPECT_EQ(ticked->edit, (NoteTextEdit{{3, 1}, u"x", {7, 0}}));
    EXPECT_TRUE(ticked->checked);
    const auto unticked = NoteListEditing::todoToggle(u"  * [x] b", 5, {0, 2});
    ASSERT_TRUE(unticked);
    EXPECT_EQ(unticked->edit, (NoteTextEdit{{5, 1}, u" ", {0, 2}}));
    EXPECT_FALSE(unticked->checked);
    EXPECT_FALSE(NoteListEditing::todoToggle(u"- a", 1, {0, 0}));
    EXPECT_FALSE(NoteListEditing::todoToggle(u"```\n- [ ] a", 7, {0, 0}));

    EXPECT_EQ(NoteListEditing::todoLine(u"x\n- [ ] a", 4), 2);
    EXPECT_EQ(NoteListEditing::todoLine(u"x\n- [ ] a", 7), 2);
    EXPECT_EQ(NoteListEditing::todoLine(u"x\n- [ ] a", 8), std::nullopt);
}

TEST(NoteListEditing, SetsAndClearsLineMarks)
{
    struct Case {
        LineMark mark;
        std::u16string text;
        int32_t caret;
        std::optional<std::u16string> after;
        int32_t caretAfter;
    };
    const Case cases[] = {
        {LineMark::heading, u"## T", 4, u"T", 1},
        {LineMark::heading, u"# T", 3, u"## T", 4},
        {LineMark::heading, u"### T", 5, u"## T", 4},
        {LineMark::heading, u"T", 1, u"## T", 4},
        {LineMark::todo, u"  - a", 5, u"  - [ ] a", 9},
        {LineMark::todo, u"  - [x] a", 9, u"a", 1},
        {LineMark::bullet, u"1. a", 4, u"- a", 3},
        {LineMark::bullet, u"- a", 0, u"a", 0},
        {LineMark::bullet, u"---", 0, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const auto edit = NoteListEditing::lineMarkEdit(c.mark, c.text, {c.caret, 0});
        ASSERT_EQ(edit.has_value(), c.after.has_value()) << toUtf8(c.text);
        if (edit) {
            EXPECT_EQ(applied(c.text, *edit), *c.after) << toUtf8(c.text);
            EXPECT_EQ(edit->selection.location, c.caretAfter) << toUtf8(c.text);
        }
    }
}

TEST(NotePasteLimits, BoundsEachFlavor)
{
    EXPECT_TRUE(NotePasteLimits::fits(std::string(4'194'304, 'a')));
    EXPECT_FALSE(NotePasteLimits::fits(std::string(4'194'305, 'a')));
    EXPECT_TRUE(NotePasteLimits::fits(52'428'800, NotePasteLimits::Flavor::picture));
    EXPECT_FALSE(NotePasteLimits::fits(52'428'800, NotePasteLimits::Flavor::rich));
    EXPECT_EQ(NotePasteLimits::tooLargeMessage(), "That paste was too large to add.");
}

} // namespace
} // namespace lumivane
