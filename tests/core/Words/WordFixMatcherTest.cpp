#include "WordFixTestSupport.h"

#include "core/Words/WordFixMatcher.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using testing::fixID;
using testing::makeFix;

const WordFixMatcher cupertino({makeFix(1, {"cooper tino"}, "Cupertino")}, std::nullopt);

TEST(WordFixMatcherTest, RewritesAtWordBoundaries) {
    const auto result = cupertino.apply("we met at cooper tino");
    EXPECT_EQ(result.text, "we met at Cupertino");
    ASSERT_EQ(result.matches.size(), 1u);
    EXPECT_EQ(result.matches[0].originalRange, (CharacterRange{10, 21}));
    EXPECT_EQ(result.matches[0].outputRange, (CharacterRange{10, 19}));
    EXPECT_EQ(result.matches[0].occurrence, 0);
    EXPECT_EQ(result.matches[0].original, "cooper tino");

    const std::pair<const char*, const char*> cases[] = {
        {"Cooper  Tino", "Cupertino"},
        {"cooper\ntino!", "Cupertino!"},
        {"coopertino", "coopertino"},
        {"xcooper tino", "xcooper tino"},
        {"cooper tinos", "cooper tinos"},
        {"cooper tino's", "Cupertino's"},
        {"cooper tino\u2019s", "Cupertino\u2019s"},
        {"cooper tino'd", "cooper tino'd"},
        {"cooper tino'sx", "cooper tino'sx"},
        {"O'cooper tino", "O'cooper tino"},
        {"'cooper tino", "'Cupertino"},
        {"COOPER TINO", "Cupertino"},
        {"cooper tino\u0301", "cooper tino\u0301"},  // a combining accent makes the last letter another character
        {"caf\u00e9 cooper tino", "caf\u00e9 Cupertino"},
    };
    for (const auto& [text, fixed] : cases) EXPECT_EQ(cupertino.apply(text).text, fixed) << text;
}

TEST(WordFixMatcherTest, ComparesGraphemesCaseAndCanonicalEquivalence) {
    // Heard as "crème brûlée" (precomposed); the text is typed decomposed and in capitals.
    const WordFixMatcher dessert({makeFix(1, {"cr\u00e8me br\u00fbl\u00e9e"}, "Cr\u00e8me Br\u00fbl\u00e9e")}, std::nullopt);
    const auto result = dessert.apply("the CRE\u0300ME BRU\u0302LE\u0301E was good");
    EXPECT_EQ(result.text, "the Cr\u00e8me Br\u00fbl\u00e9e was good");
    ASSERT_EQ(result.matches.size(), 1u);
    EXPECT_EQ(result.matches[0].originalRange, (CharacterRange{4, 16}));
    // Ranges count characters, not bytes: an emoji family before the match is one character.
    const auto emoji = cupertino.apply("\U0001F468\u200D\U0001F469\u200D\U0001F467 cooper tino");
    ASSERT_EQ(emoji.matches.size(), 1u);
    EXPECT_EQ(emoji.matches[0].originalRange, (CharacterRange{2, 13}));
    // Greek capital sigma lower-cases by the root rules.
    const WordFixMatcher greek({makeFix(2, {"σοφία"}, "Σοφία")}, std::nullopt);
    EXPECT_EQ(greek.apply("ΣΟΦΊΑ").text, "Σοφία");
    EXPECT_TRUE(WordFixMatcher::isWord("_"));
    EXPECT_TRUE(WordFixMatcher::isWord("\u00bd"));
    EXPECT_TRUE(WordFixMatcher::isWord("\u0301"));
    EXPECT_FALSE(WordFixMatcher::isWord("-"));
}

TEST(WordFixMatcherTest, UndoneOccurrencesStayAndNumbersDoNotMove) {
    WordFixMatcher::Counter counter;
    const auto result = cupertino.apply("cooper tino and Cooper Tino", counter,
                                        [](const Uuid&, long long occurrence) { return occurrence == 0; });
    EXPECT_EQ(result.text, "cooper tino and Cupertino");
    ASSERT_EQ(result.matches.size(), 2u);
    EXPECT_TRUE(result.matches[0].undone);
    EXPECT_EQ(result.matches[0].outputRange, (CharacterRange{0, 11}));
    ASSERT_EQ(result.applied().size(), 1u);
    EXPECT_EQ(result.applied()[0].occurrence, 1);
    EXPECT_EQ(counter[fixID(1)], 2);

    WordFixMatcher::Counter started{{fixID(1), 3}};
    EXPECT_EQ(cupertino.apply("cooper tino", started).matches[0].occurrence, 3);

    const WordFixMatcher right({makeFix(1, {"cupertino"}, "Cupertino")}, std::nullopt);
    const auto already = right.apply("Cupertino and cupertino");
    ASSERT_EQ(already.matches.size(), 1u);
    EXPECT_EQ(already.matches[0].occurrence, 1);

    WordFixMatcher::Counter untouched;
    const auto same = right.apply("Cupertino", untouched);
    EXPECT_TRUE(same.matches.empty());
    EXPECT_EQ(same.text, "Cupertino");
    EXPECT_EQ(untouched[fixID(1)], 1);
}

TEST(WordFixMatcherTest, ChoosesTheBestCandidate) {
    const Uuid folder = fixID(500);
    const WordFixMatcher longer({makeFix(1, {"new york"}, "NY"), makeFix(2, {"new york city"}, "NYC")}, std::nullopt);
    const auto result = longer.apply("new york city hall");
    EXPECT_EQ(result.text, "NYC hall");

    const WordFixMatcher scoped({makeFix(1, {"acme"}, "ACME"), makeFix(2, {"acme"}, "Acme Folder", folder)}, folder);
    EXPECT_EQ(scoped.apply("acme").text, "Acme Folder");
    const WordFixMatcher noFolder({makeFix(2, {"acme"}, "Acme Folder", folder)}, std::nullopt);
    EXPECT_TRUE(noFolder.isEmpty());
    const WordFixMatcher newer({makeFix(1, {"acme"}, "Old", std::nullopt, 10), makeFix(2, {"acme"}, "New", std::nullopt, 20)},
                               std::nullopt);
    EXPECT_EQ(newer.apply("acme").text, "New");
    const WordFixMatcher byID({makeFix(2, {"acme"}, "Two"), makeFix(1, {"acme"}, "One")}, std::nullopt);
    EXPECT_EQ(byID.apply("acme").text, "One");

    EXPECT_TRUE(WordFixMatcher({makeFix(1, {}, "Qelmo", std::nullopt, 1, WordFix::Kind::spelling)}, std::nullopt).isEmpty());
    EXPECT_EQ(WordFixMatcher().apply("anything").text, "anything");
    EXPECT_TRUE(cupertino.apply("").matches.empty());

    const WordFixMatcher punctuation({makeFix(1, {"c plus plus"}, "C++"), makeFix(2, {"e.g."}, "for example")}, std::nullopt);
    EXPECT_EQ(punctuation.apply("in c plus plus, e.g.x").text, "in C++, for examplex");
}

} // namespace
} // namespace lumivane
