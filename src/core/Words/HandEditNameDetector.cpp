#include "core/Words/HandEditNameDetector.h"

#include "core/Words/WordFix.h"
#include "core/base/Text.h"
#include "core/text/Graphemes.h"
#include "core/text/UnicodeText.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <vector>

namespace lumivane::HandEditNameDetector {

namespace {

bool isLineBreak(std::string_view character)
{
    const char32_t c = text::firstScalar(character);
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isUpperCase(std::string_view character)
{
    const auto scalars = text::toUtf32(character);
    if (scalars.size() == 1 && u_hasBinaryProperty(static_cast<UChar32>(scalars[0]), UCHAR_UPPERCASE)) {
        return true;
    }
    auto lower = icu::UnicodeString::fromUTF8(icu::StringPiece(character.data(), static_cast<int32_t>(character.size())));
    auto upper = lower;
    const auto original = lower;
    lower.toLower(icu::Locale::getRoot());
    upper.toUpper(icu::Locale::getRoot());
    return lower != original && upper == original;
}

bool isNumberCharacter(std::string_view character) { return text::isNumber(text::firstScalar(character)); }

std::string joined(const std::vector<std::string>& characters, size_t from, size_t to)
{
    std::string out;
    for (size_t i = from; i < to; ++i) {
        out += characters[i];
    }
    return out;
}

} // namespace

bool isWordCharacter(std::string_view character)
{
    if (character == "_") {
        return true;
    }
    const char32_t first = text::firstScalar(character);
    if (text::isLetter(first) || text::isNumber(first)) {
        return true;
    }
    for (char32_t c : text::toUtf32(character)) {
        const auto category = u_charType(static_cast<UChar32>(c));
        if (category == U_NON_SPACING_MARK || category == U_COMBINING_SPACING_MARK || category == U_ENCLOSING_MARK) {
            return true;
        }
    }
    return false;
}

bool looksLikeAName(std::string_view phrase)
{
    const auto characters = text::graphemes(phrase);
    if (characters.empty() || characters.size() > 60) {
        return false;
    }
    std::vector<std::vector<std::string>> words(1);
    for (const auto& character : characters) {
        if (isLineBreak(character)) {
            return false;
        }
        if (text::isWhitespaceOrNewline(text::firstScalar(character))) {
            if (!words.back().empty()) {
                words.emplace_back();
            }
        } else {
            words.back().push_back(character);
        }
    }
    if (words.back().empty()) {
        words.pop_back();
    }
    if (words.empty() || words.size() > 4) {
        return false;
    }
    for (const auto& word : words) {
        const auto first = std::find_if(word.begin(), word.end(), [](const std::string& c) { return isWordCharacter(c); });
        if (first == word.end() || !(isUpperCase(*first) || isNumberCharacter(*first))) {
            return false;
        }
    }
    return true;
}

std::optional<Edit> detect(std::string_view oldText, std::string_view newText)
{
    if (oldText == newText) {
        return std::nullopt;
    }
    const auto before = text::graphemes(oldText);
    const auto after = text::graphemes(newText);
    const size_t m = before.size();
    const size_t n = after.size();
    size_t p = 0;
    while (p < m && p < n && before[p] == after[p]) {
        ++p;
    }
    size_t s = 0;
    while (s < m - p && s < n - p && before[m - 1 - s] == after[n - 1 - s]) {
        ++s;
    }
    if (m - s <= p || n - s <= p) {
        return std::nullopt; // only an insertion or only a deletion
    }
    size_t start = p;
    while (start > 0 && isWordCharacter(before[start - 1]) && isWordCharacter(after[start - 1])) {
        --start;
    }
    size_t oldEnd = m - s;
    size_t newEnd = n - s;
    while (oldEnd < m && newEnd < n && isWordCharacter(before[oldEnd]) && isWordCharacter(after[newEnd])) {
        ++oldEnd;
        ++newEnd;
    }
    const auto oldPhrase = text::trimmedHorizontal(joined(before, start, oldEnd));
    const auto newPhrase = text::trimmedHorizontal(joined(after, start, newEnd));
    if (!looksLikeAName(oldPhrase) || !looksLikeAName(newPhrase) || lowercased(oldPhrase) == lowercased(newPhrase)) {
        return std::nullopt;
    }
    return Edit{WordFix::cleanedPhrase(oldPhrase), WordFix::cleanedPhrase(newPhrase)};
}

} // namespace lumivane::HandEditNameDetector
