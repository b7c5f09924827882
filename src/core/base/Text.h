#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumivane {

// UTF-8 text helpers with Unicode's meaning of white space, line breaks and characters.

// `text` without white space and line breaks (Unicode White_Space) at either end.
std::string trimmedWhitespaceAndNewlines(std::string_view text);
bool isBlank(std::string_view text);
// True when any scalar is of general category Cc.
bool containsControlCharacter(std::string_view text);
bool containsWhitespaceOrNewline(std::string_view text);
// User-perceived characters (extended grapheme clusters).
std::size_t graphemeCount(std::string_view text);
bool isValidUTF8(std::string_view text);
// Lower case by Unicode's locale-independent rules.
std::string lowercased(std::string_view text);

} // namespace lumivane

namespace lumivane {
// Unicode canonical composition (NFC); texts equal under canonical equivalence give equal results.
std::string nfcNormalized(std::string_view text);
} // namespace lumivane
