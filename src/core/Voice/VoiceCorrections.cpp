#include "core/Voice/VoiceCorrections.h"

#include "core/base/Text.h"
#include "core/text/Graphemes.h"
#include "core/text/UnicodeText.h"

#include <algorithm>

namespace lumivane::VoiceCorrections {

namespace {

bool isTrimmed(std::string_view character)
{
    static const std::string_view trimmed[] = {".", ",", ";", ":", "!", "?", "\"", "(", ")", "[", "]",
                                               "{", "}", "\u201C", "\u201D", "\u2018"};
    return std::find(std::begin(trimmed), std::end(trimmed), character) != std::end(trimmed);
}

bool isAllowedCharacter(std::string_view character)
{
    return character == "'" || character == "\u2019" || character == "-" ||
           (text::toUtf32(character).size() >= 1 && text::isLetter(text::firstScalar(character)));
}

bool known(const KnownWordTest& test, std::string_view word) { return test && test(word); }

} // namespace

std::vector<std::string> tokens(std::string_view textValue)
{
    std::vector<std::string> out;
    std::vector<std::string> piece;
    const auto flush = [&] {
        auto first = piece.begin();
        auto last = piece.end();
        while (first != last && isTrimmed(*first)) {
            ++first;
        }
        while (last != first && isTrimmed(*(last - 1))) {
            --last;
        }
        if (first != last) {
            std::string word;
            for (auto it = first; it != last; ++it) {
                word += *it;
            }
            out.push_back(std::move(word));
        }
        piece.clear();
    };
    for (auto& character : text::graphemes(textValue)) {
        if (text::isWhitespaceOrNewline(text::firstScalar(character))) {
            flush();
        } else {
            piece.push_back(std::move(character));
        }
    }
    flush();
    return out;
}

bool contains(std::string_view heard, std::string_view textValue)
{
    const auto words = tokens(textValue);
    return std::find(words.begin(), words.end(), heard) != words.end();
}

size_t editDistance(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    if (a.empty()) {
        return b.size();
    }
    if (b.empty()) {
        return a.size();
    }
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

bool looksLikeFix(std::string_view heard, std::string_view fixed, const KnownWordTest& isKnownWord)
{
    const auto h = text::graphemes(lowercased(heard));
    const auto f = text::graphemes(lowercased(fixed));
    if (h == f) {
        return true;
    }
    if (known(isKnownWord, heard) && known(isKnownWord, fixed)) {
        return false;
    }
    const auto fixedCharacters = text::graphemes(fixed);
    const bool startsUpper = !fixedCharacters.empty() && text::uppercasedFirst(fixedCharacters[0]) == fixedCharacters[0] &&
                             lowercased(fixedCharacters[0]) != fixedCharacters[0];
    const bool sameStart = (h.empty() && f.empty()) || (!h.empty() && !f.empty() && h[0] == f[0]);
    if (sameStart && startsUpper && !known(isKnownWord, fixed)) {
        return true;
    }
    const size_t k = std::min(h.size(), f.size());
    const size_t allowance = k < 3 ? 1 : k / 3;
    return editDistance(h, f) <= allowance;
}

std::optional<VoiceCorrection> correction(std::string_view typed, std::string_view now,
                                          const std::vector<WordFix>& existing, const KnownWordTest& isKnownWord)
{
    const auto a = tokens(typed);
    const auto b = tokens(now);
    if (a.size() != b.size() || a.empty()) {
        return std::nullopt;
    }
    std::optional<size_t> differing;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            if (differing) {
                return std::nullopt;
            }
            differing = i;
        }
    }
    if (!differing) {
        return std::nullopt;
    }
    const auto& heard = a[*differing];
    const auto& fixed = b[*differing];
    const auto heardCharacters = text::graphemes(heard);
    const auto fixedCharacters = text::graphemes(fixed);
    if (heardCharacters.size() < 2 || fixedCharacters.size() < 2 || fixedCharacters.size() > WordFix::maximumPhraseLength) {
        return std::nullopt;
    }
    if (!std::all_of(fixedCharacters.begin(), fixedCharacters.end(), [](const auto& c) { return isAllowedCharacter(c); }) ||
        !std::all_of(heardCharacters.begin(), heardCharacters.end(), [](const auto& c) { return isAllowedCharacter(c); })) {
        return std::nullopt;
    }
    if (!looksLikeFix(heard, fixed, isKnownWord)) {
        return std::nullopt;
    }
    const auto folded = lowercased(fixed);
    for (const auto& fix : existing) {
        if (lowercased(fix.writeAs) == folded) {
            return std::nullopt;
        }
    }
    return VoiceCorrection{heard, fixed};
}

} // namespace lumivane::VoiceCorrections
