#pragma once

#include "core/base/Text.h"

#include <string>
#include <string_view>
#include <vector>

// Small Unicode helpers over UTF-8 text, on ICU's character properties. Positions are code points;
// callers that need graphemes use ICU break iterators directly.
namespace lumivane::text {

std::u32string toUtf32(std::string_view utf8);
std::string toUtf8(std::u32string_view utf32);
void appendUtf8(std::string& out, char32_t c);

// Unicode general categories L* / a numeric value of any kind (digits, fractions, circled numbers).
bool isLetter(char32_t c);
bool isNumber(char32_t c);
inline bool isLetterOrNumber(char32_t c) { return isLetter(c) || isNumber(c); }
// Space separators (Zs), line and paragraph separators, U+0009 to U+000D and U+0085.
bool isWhitespaceOrNewline(char32_t c);
// Tab and the space separators (Zs).
bool isHorizontalWhitespace(char32_t c);
// The White_Space property.
bool isWhiteSpaceProperty(char32_t c);

// A line break of any kind: U+000A to U+000D, U+0085, and the line and paragraph separators.
inline bool isLineBreak(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }
// The lines between single line breaks, empty ones kept: "a\n\nb" gives "a", "", "b".
std::vector<std::string> splitAtLineBreaks(std::string_view utf8);
// The lines between line feeds alone, empty ones kept: "a\n" gives "a", "". A CR stays in its line.
std::vector<std::string> splitAtLineFeeds(std::string_view text);

bool containsLetter(std::string_view utf8);
bool containsLetterOrNumber(std::string_view utf8);

// Trims white space and newlines from both ends.
std::string trimmed(std::string_view utf8);
// Trims tab and space separators from both ends.
std::string trimmedHorizontal(std::string_view utf8);
std::string trimmedEnd(std::string_view utf8, bool (*drop)(char32_t));

// Splits at runs of white space and newlines, dropping empty pieces.
std::vector<std::string> splitOnWhitespace(std::string_view utf8);
std::string joined(const std::vector<std::string>& pieces, std::string_view separator);

// Unicode default lower-casing, independent of the user's locale.
using lumivane::lowercased;
std::string uppercasedFirst(std::string_view utf8);
// Case and diacritics folded away, then lower-cased: the comparison form of a word.
std::string foldedLowercase(std::string_view utf8);

std::string replacingAll(std::string_view text, std::string_view from, std::string_view to);
bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);
bool contains(std::string_view text, std::string_view part);

// Number of user-perceived characters (extended grapheme clusters).
using lumivane::graphemeCount;
// The first `count` user-perceived characters.
std::string prefixGraphemes(std::string_view utf8, std::size_t count);

} // namespace lumivane::text
