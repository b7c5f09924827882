#include "core/Transcripts/TranscriptWordRules.h"

#include "core/Transcripts/FaithfulnessCheck.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

using Rules = TranscriptWordRules;

std::string chain(const std::string& text) {
    return Rules::text(Rules::cleanedItems(text));
}

TEST(TranscriptWordRulesTest, ItemsGluePunctuationToTheirWords) {
    struct Case {
        std::string text;
        std::vector<WordItem> items;
    };
    const std::vector<Case> cases{
        {"\u201CHello,\u201D she said.",
         {{"\u201C", "Hello", ",\u201D"}, {"", "she", ""}, {"", "said", "."}}},
        {"(see [this]) \u00BFqu\u00E9?",
         {{"(", "see", ""}, {"[", "this", "])"}, {"\u00BF", "qu\u00E9", "?"}}},
        {"so-- fine", {{"", "so", "--"}, {"", "fine", ""}}},
        {"so--, fine", {{"", "so", "--,"}, {"", "fine", ""}}},
        {"wait -- what - no", {{"", "wait", "--"}, {"", "what", "-"}, {"", "no", ""}}},
        {"pre- and post-war", {{"", "pre-", ""}, {"", "and", ""}, {"", "post-war", ""}}},
        {"... (\u201C hello", {{"...(\u201C", "hello", ""}}},
        {"hi . , !", {{"", "hi", ".,!"}}},
        {"don't\tstop\nnow", {{"", "don't", ""}, {"", "stop", ""}, {"", "now", ""}}},
        {"& co", {{"", "&", ""}, {"", "co", ""}}},
        {". , !", {}},
        {"  \n ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rules::items(c.text), c.items) << c.text;
    EXPECT_EQ(Rules::text(Rules::items(". , !")), "");
}

TEST(TranscriptWordRulesTest, NormAndTokensAreTheComparisonForms) {
    EXPECT_EQ(Rules::norm("\u201CHello,\u201D"), "hello");
    EXPECT_EQ(Rules::norm("Don\u2019t"), "don't");
    EXPECT_EQ(Rules::norm("--"), "");
    EXPECT_EQ(Rules::norm("\u00C9COLE"), "\u00E9cole");

    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"It's 3.5 km/h, isn't it?", {"it's", "3.5", "km", "h", "isn't", "it"}},
        {"\u2018quoted\u2019", {"quoted"}},
        {"1,000 people at 10:30 on 1/2.", {"1,000", "people", "at", "10:30", "on", "1/2"}},
        {"rock\u2019n\u2019roll 'tis ok'", {"rock'n'roll", "tis", "ok"}},
        {"end. 3. a,b", {"end", "3", "a", "b"}},
        {". , !", {}},
    };
    for (const auto& [text, tokens] : cases)
        EXPECT_EQ(Rules::tokens(text), tokens) << text;
}

TEST(TranscriptWordRulesTest, ChainRemovesFillersStuttersAndFalseStarts) {
    const std::vector<std::pair<std::string, std::string>> cases{
        // Filler sounds, with the commas that set them off.
        {"um so we, uh, went", "so we went"},
        {"we went, um, home", "we went home"},
        {"Yes. So, um, we", "Yes. So, we"},
        {"So, um, we", "So, we"},
        {"we went, um.", "we went."},
        {"Uhh, fine", "fine"},
        // Set-off fillers.
        {"Like, it was good.", "it was good."},
        {"I like, you know, pizza", "I like pizza"},
        {"I mean, it works", "it works"},
        {"Fine. I mean, it works", "Fine. it works"},
        {"we said I mean, fine", "we said I mean, fine"},
        {"a (like, big) one", "a (like, big) one"},
        // Stuttered words and phrases.
        {"the the cat", "the cat"},
        {"the the the cat", "the cat"},
        {"I, I think", "I think"},
        {"that that is", "that that is"},
        {"had had", "had had"},
        {"It was. Was it", "It was. Was it"},
        {"No no", "No no"},
        {"I think I think I think we should", "I think we should"},
        {"in 2 in 2", "in 2 in 2"},
        {"we should we should go", "we should go"},
        {"to the to the shop", "to the shop"},
        // False starts.
        {"we should we need to go", "we need to go"},
        {"we were we think", "we were we think"},
        {"I was I think", "I was I think"},
        {"they could. they went", "they could. they went"},
    };
    for (const auto& [raw, cleaned] : cases)
        EXPECT_EQ(chain(raw), cleaned) << raw;
}

TEST(TranscriptWordRulesTest, ChainKeepsEveryWordThatCarriesMeaning) {
    // Whatever the rules take out, the words left are exactly the reduced tokens, in order.
    for (const std::string raw : {"um so we, uh, went to the the store at 10:30",
                                  "I mean, the the 3.5 km/h limit", "we should we need to, like, call Ana"}) {
        EXPECT_EQ(Rules::tokens(chain(raw)), Rules::reducedTokens(raw)) << raw;
    }
    EXPECT_EQ(Rules::reducedTokens("um so we, uh, went"), (std::vector<std::string>{"so", "we", "went"}));
}

TEST(TranscriptWordRulesTest, RemoveKeepsTheStrongerPunctuation) {
    std::vector<WordItem> items{{"", "we", ","}, {"\u201C", "um", "."}, {"", "went", ""}};
    auto unchanged = items;
    Rules::remove(1, 1, unchanged, true);
    Rules::remove(2, 4, unchanged, true);
    Rules::remove(-1, 1, unchanged, true);
    EXPECT_EQ(unchanged, items);

    Rules::remove(1, 2, items, false);
    EXPECT_EQ(items, (std::vector<WordItem>{{"", "we", "."}, {"\u201C", "went", ""}}));

    std::vector<WordItem> first{{"", "um", ","}, {"", "so", ""}};
    Rules::remove(0, 1, first, true);
    EXPECT_EQ(first, (std::vector<WordItem>{{"", "so", ""}}));
}

TEST(FaithfulnessCheckTest, VerdictsFollowTheirPrecedence) {
    using Kind = FaithfulnessCheck::Verdict::Kind;
    using V = FaithfulnessCheck::Verdict;
    using Tokens = std::vector<std::string>;
    const std::vector<std::tuple<Tokens, Tokens, V>> cases{
        {{"we", "met", "at", "3"}, {"we", "met", "at", "4"}, {Kind::changedNumber, "3", "4"}},
        {{"we", "met", "at", "3"}, {"we", "met"}, {Kind::changedNumber, "3", ""}},
        {{"a", "b", "c"}, {"a", "c", "b"}, {Kind::reordered, "", ""}},
        {{"a", "b", "c"}, {"a", "b"}, {Kind::droppedWord, "c", ""}},
        {{"a", "b"}, {"a", "b", "b"}, {Kind::addedWord, "b", ""}},
        {{"no", "no"}, {"no"}, {Kind::droppedWord, "no", ""}},
        {{"a", "b"}, {"b", "c"}, {Kind::droppedWord, "a", ""}},
        {{"covid19"}, {"covid"}, {Kind::changedNumber, "covid19", ""}},
        {{"\u00BD"}, {"half"}, {Kind::changedNumber, "\u00BD", ""}},
        {{}, {}, {}},
        {{}, {"hello"}, {Kind::addedWord, "hello", ""}},
        // Canonically equivalent spellings are the same token.
        {{"caf\u00E9"}, {"cafe\u0301"}, {}},
    };
    for (const auto& [expected, actual, verdict] : cases)
        EXPECT_EQ(FaithfulnessCheck::compare(expected, actual), verdict);
    EXPECT_TRUE(FaithfulnessCheck::verify("um so we, uh, went", "So we went.").isFaithful());
    EXPECT_EQ(FaithfulnessCheck::verify("we met at 3", "We met at three.").kind, Kind::changedNumber);
}

} // namespace
} // namespace lumivane
