#pragma once

#include "core/Transcripts/WordItem.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The fixed word rules of spoken language: filler sounds, fillers set off by commas ("like", "you
// know", "I mean"), stammered words and phrases and false starts are taken out word by word, and the
// comparison tokens that tell whether a rewrite still says the same words. English word lists; the
// rules run on any text. Pure and stateless; texts are read as user-perceived characters.
struct TranscriptWordRules {
    static const std::set<std::string>& alwaysFillers();
    static const std::set<std::string>& legitimateDoubles();
    static const std::set<std::string>& restartSubjects();
    static const std::set<std::string>& restartHelpers();
    static const std::set<std::string>& stutterWords();
    static const std::set<std::string>& notARestart();

    // The words of a text in order, split at white space; punctuation-only pieces are glued to the
    // word before (or, at the start, to the word after).
    static std::vector<WordItem> items(std::string_view text);
    // The comparison form of a word: lower case, curly apostrophes straight, no non-alphanumerics at
    // either end (may be empty).
    static std::string norm(std::string_view word);

    static std::vector<WordItem> removingAlwaysFillers(std::vector<WordItem> items);
    static std::vector<WordItem> removingSetOffFillers(std::vector<WordItem> items);
    static std::vector<WordItem> collapsingPhraseRepeats(std::vector<WordItem> items);
    static std::vector<WordItem> collapsingWordRepeats(std::vector<WordItem> items);
    static std::vector<WordItem> removingFalseStarts(std::vector<WordItem> items);
    // The whole chain in its fixed order, from the text's items.
    static std::vector<WordItem> cleanedItems(std::string_view text);

    // Removes items [lower, upper) and keeps the punctuation that matters on the neighbours. An empty
    // or out-of-range range changes nothing.
    static void remove(std::ptrdiff_t lower, std::ptrdiff_t upper, std::vector<WordItem>& items,
                       bool isFiller);

    // 2 when the items from `index` on start with an abandoned "subject helper" that is said again.
    static std::optional<std::size_t> falseStartLength(std::size_t index, const std::vector<WordItem>& items);

    static std::string text(const std::vector<WordItem>& items);
    // The lower-case word tokens of a text; numbers such as 3.5, 1,000 and 10:30 stay one token.
    static std::vector<std::string> tokens(std::string_view text);
    // The tokens of what the rule chain leaves of a text.
    static std::vector<std::string> reducedTokens(std::string_view text);

    // 0 none, 1 comma, 2 ; : and dashes, 3 sentence end.
    static int strength(std::string_view trailing);
    static bool hasSentenceEnd(std::string_view trailing);
};

} // namespace lumivane
