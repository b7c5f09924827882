#include "core/Transcripts/TranscriptWordRules.h"

#include "core/text/Graphemes.h"
#include "core/text/UnicodeText.h"

#include <algorithm>
#include <cctype>
#include <deque>

namespace lumivane {

namespace {

const std::set<std::string>& openers() {
    static const std::set<std::string> set{"\"", "\u201C", "\u2018", "(", "[", "{", "\u00BF", "\u00A1"};
    return set;
}

const std::set<std::string>& closers() {
    static const std::set<std::string> set{",",      ".",      ";", ":", "?", "!",  "\u2026",
                                           "\u2014", "\u2013", ")", "]", "}", "\"", "\u201D"};
    return set;
}

bool isSentenceEnd(std::string_view character) {
    return character == "." || character == "?" || character == "!" || character == "\u2026";
}

bool isClauseEnd(std::string_view character) {
    static const std::set<std::string, std::less<>> set{",", ".",      "?",      "!",     ";",
                                                        ":", "\u2026", "\u2014", "\u2013"};
    return set.contains(character);
}

bool isWhite(std::string_view character) {
    return text::isWhiteSpaceProperty(text::firstScalar(character));
}
bool isLetterOrNumber(std::string_view character) {
    return !character.empty() && text::isLetterOrNumber(text::firstScalar(character));
}
bool isNumberCharacter(std::string_view character) {
    return !character.empty() && text::isNumber(text::firstScalar(character));
}

template <typename Test> bool anyCharacter(std::string_view text, Test test) {
    for (const auto& character : text::graphemes(text))
        if (test(character))
            return true;
    return false;
}

bool containsAny(std::string_view text, std::initializer_list<std::string_view> characters) {
    return anyCharacter(text, [&](const std::string& character) {
        return std::find(characters.begin(), characters.end(), character) != characters.end();
    });
}

std::string joinedCharacters(std::deque<std::string>::const_iterator first,
                             std::deque<std::string>::const_iterator last) {
    std::string out;
    for (; first != last; ++first)
        out += *first;
    return out;
}

std::string normOf(const WordItem& item) {
    return TranscriptWordRules::norm(item.core);
}

// One piece of text between white space, split into its opening marks, word and closing marks.
struct Piece {
    std::string leading;
    std::string core;
    std::string trailing;
};

Piece split(std::deque<std::string> characters) {
    Piece piece;
    while (!characters.empty() && openers().contains(characters.front())) {
        piece.leading += characters.front();
        characters.pop_front();
    }
    std::deque<std::string> trailing;
    const auto takeClosers = [&] {
        while (!characters.empty() && closers().contains(characters.back())) {
            trailing.push_front(characters.back());
            characters.pop_back();
        }
    };
    takeClosers();
    std::size_t hyphens = 0;
    while (hyphens < characters.size() && characters[characters.size() - 1 - hyphens] == "-")
        ++hyphens;
    if (hyphens > 0 && (hyphens >= 2 || hyphens == characters.size())) {
        for (std::size_t i = 0; i < hyphens; ++i) {
            trailing.push_front("-");
            characters.pop_back();
        }
        takeClosers();
    }
    piece.core = joinedCharacters(characters.begin(), characters.end());
    piece.trailing = joinedCharacters(trailing.begin(), trailing.end());
    return piece;
}

} // namespace

const std::set<std::string>& TranscriptWordRules::alwaysFillers() {
    static const std::set<std::string> set{"um",  "umm",  "ummm", "uhm", "uh",
                                           "uhh", "uhhh", "er",   "erm", "errr"};
    return set;
}

const std::set<std::string>& TranscriptWordRules::legitimateDoubles() {
    static const std::set<std::string> set{"that", "had"};
    return set;
}

const std::set<std::string>& TranscriptWordRules::restartSubjects() {
    static const std::set<std::string> set{"i", "we", "you", "they", "he", "she", "it", "there"};
    return set;
}

const std::set<std::string>& TranscriptWordRules::restartHelpers() {
    static const std::set<std::string> set{"should", "would", "could", "might",
                                           "must",   "shall", "was",   "were"};
    return set;
}

const std::set<std::string>& TranscriptWordRules::stutterWords() {
    static const std::set<std::string> set{
        "i",      "we",      "you",   "he",    "she",   "they",  "it",    "the",    "a",       "an",
        "and",    "but",     "so",    "to",    "of",    "in",    "on",    "at",     "for",     "with",
        "if",     "as",      "is",    "are",   "was",   "were",  "be",    "can",    "will",    "would",
        "could",  "should",  "have",  "has",   "do",    "did",   "that",  "this",   "there",   "my",
        "our",    "your",    "their", "its",   "what",  "how",   "why",   "when",   "because", "or",
        "i'm",    "i've",    "i'll",  "i'd",   "we're", "we've", "we'll", "you're", "they're", "it's",
        "that's", "there's", "don't", "didn't"};
    return set;
}

const std::set<std::string>& TranscriptWordRules::notARestart() {
    static const std::set<std::string> set{
        "should", "would",   "could", "might", "must",       "shall",   "was",  "were", "can",
        "will",   "do",      "did",   "have",  "has",        "had",     "am",   "is",   "are",
        "think",  "know",    "guess", "mean",  "believe",    "suppose", "said", "say",  "see",
        "agree",  "promise", "hope",  "feel",  "understand", "remember"};
    return set;
}

std::vector<WordItem> TranscriptWordRules::items(std::string_view text) {
    std::vector<WordItem> result;
    std::string pending;
    std::deque<std::string> piece;
    const auto finishPiece = [&] {
        if (piece.empty())
            return;
        auto parts = split(std::move(piece));
        piece.clear();
        if (!parts.core.empty()) {
            result.push_back({pending + parts.leading, std::move(parts.core), std::move(parts.trailing)});
            pending.clear();
        } else if (!result.empty()) {
            result.back().trailing += parts.leading + parts.trailing;
        } else {
            pending += parts.leading + parts.trailing;
        }
    };
    for (auto& character : text::graphemes(text)) {
        if (isWhite(character))
            finishPiece();
        else
            piece.push_back(std::move(character));
    }
    finishPiece();
    return result;
}

std::string TranscriptWordRules::norm(std::string_view word) {
    if (std::all_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        const auto isWordByte = [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) != 0;
        };
        std::size_t first = 0;
        std::size_t last = word.size();
        while (first < last && !isWordByte(word[first]))
            ++first;
        while (last > first && !isWordByte(word[last - 1]))
            --last;
        std::string out(word.substr(first, last - first));
        for (auto& c : out)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    }
    auto lowered = text::replacingAll(text::replacingAll(lowercased(word), "\u2019", "'"), "\u2018", "'");
    auto characters = text::graphemes(lowered);
    std::size_t first = 0;
    std::size_t last = characters.size();
    while (first < last && !isLetterOrNumber(characters[first]))
        ++first;
    while (last > first && !isLetterOrNumber(characters[last - 1]))
        --last;
    std::string out;
    for (std::size_t i = first; i < last; ++i)
        out += characters[i];
    return out;
}

int TranscriptWordRules::strength(std::string_view trailing) {
    int highest = 0;
    for (const auto& character : text::graphemes(trailing)) {
        int value = 0;
        if (character == ",")
            value = 1;
        else if (character == ";" || character == ":" || character == "\u2014" || character == "\u2013")
            value = 2;
        else if (isSentenceEnd(character))
            value = 3;
        highest = std::max(highest, value);
    }
    return highest;
}

bool TranscriptWordRules::hasSentenceEnd(std::string_view trailing) {
    return anyCharacter(trailing, [](const std::string& character) { return isSentenceEnd(character); });
}

void TranscriptWordRules::remove(std::ptrdiff_t lower, std::ptrdiff_t upper, std::vector<WordItem>& items,
                                 bool isFiller) {
    if (lower < 0 || lower >= upper || upper > static_cast<std::ptrdiff_t>(items.size()))
        return;
    const std::string removedTrailing = items[static_cast<std::size_t>(upper - 1)].trailing;
    const std::string removedLeading = items[static_cast<std::size_t>(lower)].leading;
    items.erase(items.begin() + lower, items.begin() + upper);
    const auto at = static_cast<std::size_t>(lower);
    if (at > 0) {
        auto& previous = items[at - 1];
        if (isFiller && previous.trailing == "," && removedTrailing == ",") {
            // A filler set off by commas: the commas go with it, unless the word before opens a sentence.
            if (at - 1 > 0 && !hasSentenceEnd(items[at - 2].trailing))
                previous.trailing.clear();
        } else if (strength(previous.trailing) < strength(removedTrailing)) {
            previous.trailing = removedTrailing;
        }
    }
    if (!removedLeading.empty() && at < items.size())
        items[at].leading = removedLeading + items[at].leading;
}

std::vector<WordItem> TranscriptWordRules::removingAlwaysFillers(std::vector<WordItem> items) {
    std::size_t index = 0;
    while (index < items.size()) {
        if (alwaysFillers().contains(normOf(items[index]))) {
            auto at = static_cast<std::ptrdiff_t>(index);
            remove(at, at + 1, items, true);
        } else {
            ++index;
        }
    }
    return items;
}

namespace {

std::optional<std::size_t> setOffFillerLength(std::size_t index, const std::vector<WordItem>& items) {
    const auto& item = items[index];
    const bool openBefore = index == 0 || anyCharacter(items[index - 1].trailing,
                                                       [](const std::string& c) { return isClauseEnd(c); });
    const auto word = normOf(item);
    const bool hasNext = index + 1 < items.size();
    if (word == "like") {
        if (!item.leading.empty())
            return std::nullopt;
        if (containsAny(item.trailing, {","}) && openBefore)
            return 1;
        return std::nullopt;
    }
    if (word == "you") {
        if (item.trailing.empty() && hasNext && normOf(items[index + 1]) == "know" &&
            containsAny(items[index + 1].trailing, {",", ".", "?", "!", "\u2026"}) && openBefore)
            return 2;
        return std::nullopt;
    }
    if (word == "i") {
        if (!item.trailing.empty() || !hasNext || normOf(items[index + 1]) != "mean" ||
            !containsAny(items[index + 1].trailing, {","}))
            return std::nullopt;
        if (index == 0 || TranscriptWordRules::hasSentenceEnd(items[index - 1].trailing))
            return 2;
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::vector<WordItem> TranscriptWordRules::removingSetOffFillers(std::vector<WordItem> items) {
    std::size_t index = 0;
    while (index < items.size()) {
        if (auto length = setOffFillerLength(index, items)) {
            auto at = static_cast<std::ptrdiff_t>(index);
            remove(at, at + static_cast<std::ptrdiff_t>(*length), items, true);
        } else {
            ++index;
        }
    }
    return items;
}

std::vector<WordItem> TranscriptWordRules::collapsingPhraseRepeats(std::vector<WordItem> items) {
    for (std::size_t n : {std::size_t{3}, std::size_t{2}}) {
        std::size_t a = 0;
        while (a + 2 * n <= items.size()) {
            bool stammer = stutterWords().contains(normOf(items[a]));
            std::set<std::string> distinct;
            for (std::size_t k = 0; stammer && k < n; ++k) {
                auto first = normOf(items[a + k]);
                if (first != normOf(items[a + n + k]) ||
                    anyCharacter(items[a + k].core,
                                 [](const std::string& c) { return isNumberCharacter(c); }))
                    stammer = false;
                distinct.insert(std::move(first));
            }
            if (stammer && distinct.size() >= 2) {
                auto at = static_cast<std::ptrdiff_t>(a);
                remove(at, at + static_cast<std::ptrdiff_t>(n), items, false);
            } else {
                ++a;
            }
        }
    }
    return items;
}

std::vector<WordItem> TranscriptWordRules::collapsingWordRepeats(std::vector<WordItem> items) {
    std::vector<WordItem> out;
    out.reserve(items.size());
    for (auto& item : items) {
        if (!out.empty()) {
            auto word = normOf(item);
            auto& last = out.back();
            if (word == normOf(last) && stutterWords().contains(word) &&
                !legitimateDoubles().contains(word) && !hasSentenceEnd(last.trailing)) {
                last.trailing = std::move(item.trailing);
                continue;
            }
        }
        out.push_back(std::move(item));
    }
    return out;
}

std::optional<std::size_t> TranscriptWordRules::falseStartLength(std::size_t index,
                                                                 const std::vector<WordItem>& items) {
    if (index + 3 >= items.size())
        return std::nullopt;
    const auto subject = normOf(items[index]);
    if (!restartSubjects().contains(subject) || !items[index].trailing.empty())
        return std::nullopt;
    if (!restartHelpers().contains(normOf(items[index + 1])) ||
        containsAny(items[index + 1].trailing, {".", "?", "!"}))
        return std::nullopt;
    if (normOf(items[index + 2]) != subject)
        return std::nullopt;
    if (notARestart().contains(normOf(items[index + 3])))
        return std::nullopt;
    return 2;
}

std::vector<WordItem> TranscriptWordRules::removingFalseStarts(std::vector<WordItem> items) {
    std::size_t index = 0;
    while (index < items.size()) {
        if (falseStartLength(index, items) == std::optional<std::size_t>(2)) {
            auto at = static_cast<std::ptrdiff_t>(index);
            remove(at, at + 2, items, false);
        } else {
            ++index;
        }
    }
    return items;
}

std::vector<WordItem> TranscriptWordRules::cleanedItems(std::string_view text) {
    return removingFalseStarts(collapsingWordRepeats(
        collapsingPhraseRepeats(removingSetOffFillers(removingAlwaysFillers(items(text))))));
}

std::string TranscriptWordRules::text(const std::vector<WordItem>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ' ';
        out += items[i].leading;
        out += items[i].core;
        out += items[i].trailing;
    }
    return out;
}

std::vector<std::string> TranscriptWordRules::tokens(std::string_view input) {
    const auto characters =
        text::graphemes(text::replacingAll(text::replacingAll(input, "\u2019", "'"), "\u2018", "'"));
    std::vector<std::string> result;
    std::vector<std::string> current;
    const auto endToken = [&] {
        std::size_t first = 0;
        std::size_t last = current.size();
        while (first < last && current[first] == "'")
            ++first;
        while (last > first && current[last - 1] == "'")
            --last;
        if (first < last) {
            std::string token;
            for (std::size_t i = first; i < last; ++i)
                token += current[i];
            result.push_back(lowercased(token));
        }
        current.clear();
    };
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const auto& character = characters[i];
        const bool nextIsWord = i + 1 < characters.size() && isLetterOrNumber(characters[i + 1]);
        if (isLetterOrNumber(character)) {
            current.push_back(character);
        } else if (character == "'") {
            if (!current.empty() && nextIsWord)
                current.push_back(character);
            else
                endToken();
        } else if (character == "." || character == "," || character == ":" || character == "/") {
            if (!current.empty() && isNumberCharacter(current.back()) && i + 1 < characters.size() &&
                isNumberCharacter(characters[i + 1]))
                current.push_back(character);
            else
                endToken();
        } else {
            endToken();
        }
    }
    endToken();
    return result;
}

std::vector<std::string> TranscriptWordRules::reducedTokens(std::string_view text) {
    std::vector<std::string> result;
    for (const auto& item : cleanedItems(text))
        for (auto& token : tokens(item.core))
            result.push_back(std::move(token));
    return result;
}

} // namespace lumivane
