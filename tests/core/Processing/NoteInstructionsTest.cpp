#include "core/Processing/NoteInstructions.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

namespace I = NoteInstructions;

TEST(NoteInstructions, StylesDifferOnlyInLengthAndBody) {
    const auto standard = I::structuredInstructions(NoteStyle::standard);
    const auto shorter = I::structuredInstructions(NoteStyle::shorter);
    EXPECT_TRUE(standard.starts_with("Write the meeting note a sharp colleague would want to read tomorrow, returned through"));
    EXPECT_TRUE(shorter.starts_with("Write the meeting note a sharp colleague would want to read tomorrow in about a minute, returned"));
    EXPECT_NE(standard.find("Give each topic two to six points."), std::string::npos);
    EXPECT_NE(shorter.find("Give each topic two to five points."), std::string::npos);
    EXPECT_TRUE(standard.ends_with("never the literal words 'Meeting about' or 'Meeting'."));
    // The evidence rules end with a space, then the label rule, whose owner is a code span in the shape.
    EXPECT_NE(standard.find("someone committed to it. Labels such as Them, Room"), std::string::npos);
    const auto streaming = I::streamingInstructions(NoteStyle::standard);
    EXPECT_NE(streaming.find("Leave a section out rather than fill it.\n\nThe shape, line by line."), std::string::npos);
    EXPECT_NE(streaming.find("`(No owner)` when nobody took it on."), std::string::npos);
    EXPECT_TRUE(I::typedNotesParagraph().starts_with("\n\nThe note owner typed some notes"));
    EXPECT_TRUE(I::typedNotesParagraph().ends_with("A typed note marked \"no time\" was written after the meeting; place it where it fits."));
}

TEST(NoteInstructions, TemplateShapeListsOwnTopicsOnly) {
    EXPECT_EQ(I::templateShapeInstructions(std::string("1:1"), {" Decisions ", "NEXT STEPS", "open questions"}, "fields"), "");
    EXPECT_EQ(I::templateShapeInstructions(std::nullopt, {"Goals"}, "fields"), "");
    EXPECT_EQ(I::templateShapeInstructions(std::string("Sales call"), {"Pain points", "Decisions", "Budget "}, "sections"),
              "\n\nThe note owner chose the Sales call template for this note, so write it in that shape. Instead of one topic "
              "per subject in meeting order, use these topic titles, word for word and in this order: \"Pain points\", "
              "\"Budget \". Put every point under the title it belongs to. Leave out a title the meeting never touched rather "
              "than fill it, and if something that matters fits none of them, add it as one last topic with its own short "
              "title. Decisions and next steps still go in their own sections.");
}

TEST(NoteInstructions, ProfileOwnerLanguageAndNames) {
    EXPECT_EQ(I::profileInstructions(std::string("   ")), "");
    EXPECT_EQ(I::profileInstructions(std::nullopt), "");
    const auto withOwner = I::profileInstructions(std::string(" The note owner is Ana Lopez, product lead. "));
    EXPECT_TRUE(withOwner.starts_with("\n\nAbout the note owner, as background only: The note owner is Ana Lopez, product lead. Use this"));
    EXPECT_TRUE(withOwner.ends_with("call that person Ana, never \"Me\" or \"You\": an action item they own starts with their name, "
                                    "for example \"Ana: send the deck\"."));
    EXPECT_EQ(I::ownerFirstName("The note owner is ."), std::nullopt);
    EXPECT_EQ(I::ownerFirstName("Owner is Ana"), std::nullopt);
    EXPECT_EQ(I::profileInstructions(std::string("I lead sales")).find("\"Me\""), std::string::npos);
    EXPECT_TRUE(I::noteLanguageInstructions(std::string(" French ")).starts_with("\n\nWrite everything you produce in French, whatever"));
    EXPECT_EQ(I::noteLanguageInstructions(std::string("")), "");
    EXPECT_EQ(I::namesInstructions(std::string(" Names and terms: Zephyr ")),
              "\n\nNames and terms: Zephyr. Write each name or term as spelled here, even where the transcript spells it another way.");
    EXPECT_EQ(I::namesInstructions(std::nullopt), "");
    EXPECT_EQ(fromRaw<NoteStyle>("shorter"), NoteStyle::shorter);
    EXPECT_EQ(fromRaw<NoteStyle>("Shorter"), std::nullopt);
}

} // namespace
} // namespace lumivane

#include "core/Processing/NoteLanguageChoice.h"
#include "core/Processing/TypedNoteWeaving.h"

namespace lumivane {
namespace {

TEST(NoteLanguageChoice, NormalizesListsAndNamesChoices) {
    for (const char* same : {"AUTO", "  ", "", "Same"}) EXPECT_EQ(NoteLanguageChoice::promptLanguage(same), std::nullopt) << same;
    EXPECT_EQ(NoteLanguageChoice::normalized(" FR "), "fr");
    EXPECT_EQ(NoteLanguageChoice::promptLanguage(" FR "), "French");
    const auto common = NoteLanguageChoice::options("fr");
    ASSERT_EQ(common.size(), 16u);
    EXPECT_EQ(common[0], "same");
    EXPECT_EQ(common[1], "en");
    const auto uncommon = NoteLanguageChoice::options("sv");
    ASSERT_EQ(uncommon.size(), 17u);
    EXPECT_EQ(uncommon[1], "sv");
    EXPECT_EQ(NoteLanguageChoice::promptLanguage("sv"), "Swedish");
    EXPECT_EQ(NoteLanguageChoice::label("same", "en_US"), "Same as the meeting");
    EXPECT_EQ(NoteLanguageChoice::label("qqx", "en_US"), "qqx");
}

TEST(TypedNoteWeaving, InstructionAndLines) {
    EXPECT_EQ("\n\n" + TypedNoteWeaving::instruction(), NoteInstructions::typedNotesParagraph());
    EXPECT_EQ(TypedNoteWeaving::promptLine(RawNote{-5, "early", true}), "[t=00:00:00] early");
    EXPECT_EQ(TypedNoteWeaving::promptLine(RawNote{90'000'000, "late", true}), "[t=25:00:00] late");
    EXPECT_EQ(TypedNoteWeaving::promptLine(RawNote{0, "after", false}), "[no time] after");
}

} // namespace
} // namespace lumivane

namespace lumivane {
namespace {

const std::vector<NumberedSentence> threeSentences = {{4, 10'000, "Me", "a"}, {5, 20'000, "Them", "b"}, {6, 30'000, "Me", "c"}};

TEST(TypedNoteWeaving, NotesAreShownBesideTheNearestEarlierTurnOrSentence) {
    struct Case {
        RawNote note;
        std::vector<NumberedSentence> list;
        std::optional<std::int64_t> id;
        std::string turnLine;
    };
    const Case cases[] = {
        {{20'000, "at a start", true}, threeSentences, 5, "[t=00:00:20, beside turn 5] at a start"},
        {{29'999, "just before", true}, threeSentences, 5, "[t=00:00:29, beside turn 5] just before"},
        {{5'000, "before the first", true}, threeSentences, 4, "[t=00:00:05, beside turn 4] before the first"},
        {{-700, "negative", true}, {{1, -1000, "Me", "x"}, {2, 0, "Me", "y"}}, 1, "[t=00:00:00, beside turn 1] negative"},
        {{99'000'000, "late", true}, threeSentences, 6, "[t=27:30:00, beside turn 6] late"},
        {{20'000, "untimed", false}, threeSentences, std::nullopt, "[no time] untimed"},
        {{20'000, "no list", true}, {}, std::nullopt, "[t=00:00:20] no list"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TypedNoteWeaving::sentenceID(c.note, c.list), c.id) << c.note.text;
        EXPECT_EQ(TypedNoteWeaving::promptLineWithTurns(c.note, c.list), c.turnLine);
        auto sentenceLine = c.turnLine;
        if (const auto at = sentenceLine.find("beside turn"); at != std::string::npos)
            sentenceLine.replace(at, 11, "beside sentence");
        EXPECT_EQ(TypedNoteWeaving::promptLineWithSentences(c.note, c.list), sentenceLine);
    }
}

TEST(TypedNoteWeaving, EachChunkTakesTheTimedNotesTypedDuringIt) {
    const std::vector<RawNote> typed = {{2'000, "before the talk", true}, {10'000, "at the first sentence", true},
                                        {20'000, "at the next chunk", true}, {0, "after the meeting", false},
                                        {45'000, "near the end", true}};
    const std::vector<NumberedSentence> first = {{1, 10'000, "Me", "a"}, {2, 15'000, "Me", "b"}};
    const std::vector<NumberedSentence> second = {{3, 20'000, "Me", "c"}, {4, 30'000, "Me", "d"}};
    const auto texts = [](const std::vector<RawNote>& notes) {
        std::vector<std::string> out;
        for (const auto& n : notes) out.push_back(n.text);
        return out;
    };
    EXPECT_EQ(texts(TypedNoteWeaving::notes(typed, first, true, 20'000)),
              (std::vector<std::string>{"before the talk", "at the first sentence"}));
    // A later chunk leaves what came before its first sentence; the last one takes everything after.
    EXPECT_EQ(texts(TypedNoteWeaving::notes(typed, first, false, 20'000)), std::vector<std::string>{"at the first sentence"});
    EXPECT_EQ(texts(TypedNoteWeaving::notes(typed, second, false, std::nullopt)),
              (std::vector<std::string>{"at the next chunk", "near the end"}));
    EXPECT_TRUE(TypedNoteWeaving::notes(typed, {}, true, std::nullopt).empty());
    EXPECT_TRUE(TypedNoteWeaving::notes({}, first, true, std::nullopt).empty());
    EXPECT_EQ(TypedNoteWeaving::notes(typed, second, false, std::nullopt).front(), (RawNote{20'000, "at the next chunk", true}));
}

} // namespace
} // namespace lumivane
