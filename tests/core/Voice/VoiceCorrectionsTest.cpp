#include "core/Voice/VoiceCorrections.h"

#include <gtest/gtest.h>

#include <set>

namespace lumivane {
namespace {

const VoiceCorrections::KnownWordTest dictionary = [](std::string_view word) {
    static const std::set<std::string, std::less<>> words = {"there", "their", "cat", "hat"};
    return words.count(word) > 0;
};

TEST(VoiceCorrections, FindsExactlyOneCorrectedWord)
{
    using VoiceCorrections::correction;
    EXPECT_EQ(correction("ask Mera, then", "ask Mira, then", {}), (VoiceCorrection{"Mera", "Mira"}));
    EXPECT_EQ(correction("say \"Mera\".", "say \"Mira\".", {}), (VoiceCorrection{"Mera", "Mira"}));
    EXPECT_EQ(correction("ask Mera", "ask Mira now", {}), std::nullopt) << "another word count";
    EXPECT_EQ(correction("Mera and Jon", "Mira and Jan", {}), std::nullopt) << "two corrections";
    EXPECT_EQ(correction("a b", "a c", {}), std::nullopt) << "one-letter words";
    EXPECT_EQ(correction("room tow", "room tw0", {}), std::nullopt) << "a digit";
    EXPECT_EQ(correction("call oneil", "call o'neil", {}), (VoiceCorrection{"oneil", "o'neil"}));
    EXPECT_EQ(correction("the ipad", "the iPad", {}, dictionary), (VoiceCorrection{"ipad", "iPad"}));
    EXPECT_EQ(correction("over there", "over their", {}, dictionary), std::nullopt) << "two known words";
    EXPECT_EQ(correction("", "", {}), std::nullopt);

    WordFix taught;
    taught.writeAs = "MIRA";
    EXPECT_EQ(correction("ask Mera", "ask Mira", {taught}), std::nullopt) << "already taught";
}

TEST(VoiceCorrections, AllowsEditsInProportionToTheWordLength)
{
    using VoiceCorrections::looksLikeFix;
    EXPECT_TRUE(looksLikeFix("Marta", "Mxyzptlk")) << "capitalised, same first letter, not a known word";
    EXPECT_FALSE(looksLikeFix("cat", "Cathedral", [](std::string_view w) { return w == "Cathedral"; }));
    EXPECT_TRUE(looksLikeFix("abcdef", "xbcdefg"));   // distance 2
    EXPECT_FALSE(looksLikeFix("abcdef", "xycdefg"));  // distance 3
    EXPECT_TRUE(looksLikeFix("ab", "xb"));
    EXPECT_FALSE(looksLikeFix("ab", "xy"));
    EXPECT_EQ(VoiceCorrections::editDistance({}, {"a", "b"}), 2u);
}

TEST(VoiceCorrections, SplitsTextIntoWords)
{
    EXPECT_EQ(VoiceCorrections::tokens("  “Hello,” she said (twice)... don’t\n'go'  "),
              (std::vector<std::string>{"Hello", "she", "said", "twice", "don’t", "'go'"}));
    EXPECT_TRUE(VoiceCorrections::contains("Mira", "I met Mira."));
    EXPECT_FALSE(VoiceCorrections::contains("mira", "I met Mira."));
}

} // namespace
} // namespace lumivane
