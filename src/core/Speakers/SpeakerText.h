#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane::speaker_text {

// Unicode-aware text helpers for speaker names and window labels (UTF-8 in and out). White space means
// the Unicode White_Space property, line breaks included; characters are user-perceived characters.

std::string trimWhitespace(std::string_view text);
// The pieces between runs of white space, empty pieces dropped.
std::vector<std::string> splitOnWhitespace(std::string_view text);
// Trimmed, every inner run of white space made one space.
std::string collapseWhitespace(std::string_view text);
// Trims the given ASCII characters from both ends.
std::string trimAscii(std::string_view text, std::string_view characters);

bool containsLetter(std::string_view text);
bool containsLetterOrNumber(std::string_view text);
// Full Unicode lower-casing, independent of the user's locale.
std::string lowercased(std::string_view text);

std::size_t characterCount(std::string_view text);
std::string prefixCharacters(std::string_view text, std::size_t count);

// Splits at every code point for which `isSeparator` holds, empty pieces dropped.
std::vector<std::string> splitWhere(std::string_view text, bool (*isSeparator)(char32_t));

bool isLetter(char32_t c);
bool isNumber(char32_t c);

} // namespace lumivane::speaker_text
