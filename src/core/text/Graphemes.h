#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumivane::text {

// The user-perceived characters (extended grapheme clusters) of UTF-8 text, each as UTF-8.
std::vector<std::string> graphemes(std::string_view utf8);

// The first scalar of a character (U+FFFD for an empty one).
char32_t firstScalar(std::string_view character);

} // namespace lumivane::text
