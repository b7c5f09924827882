#include "storage/StorageText.h"

#include <cmath>
#include <limits>

namespace lumivane::storage {
namespace {

// Decodes the code point at `i` (advancing it); malformed bytes read as one U+FFFD each.
char32_t decodeAt(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t need = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        need = 1, value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        need = 2, value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        need = 3, value = lead & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + need >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        value = (value << 6) | (c & 0x3F);
    }
    i += need + 1;
    return value;
}

// Unicode's White_Space property (the space separators, line and paragraph separators, and the control
// line breaks): what splits the words of a search and what trimming takes off the ends of a text.
bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

} // namespace

std::vector<std::string> splitAtWhitespace(std::string_view text) {
    std::vector<std::string> pieces;
    std::string current;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        const char32_t c = decodeAt(text, i);
        if (isWhiteSpace(c)) {
            if (!current.empty()) pieces.push_back(std::move(current));
            current.clear();
        } else {
            current.append(text.substr(start, i - start));
        }
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    return pieces;
}

std::string trimmedWhitespaceAndNewlines(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    // Leading run.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        if (!isWhiteSpace(decodeAt(text, i))) {
            begin = start;
            break;
        }
        begin = i;
    }
    // Trailing run: walk forward, remembering where the last non-space character ended.
    std::size_t lastEnd = begin;
    for (std::size_t i = begin; i < text.size();) {
        if (!isWhiteSpace(decodeAt(text, i))) lastEnd = i;
    }
    end = lastEnd;
    return std::string(text.substr(begin, end - begin));
}

std::string placeholders(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += ',';
        text += '?';
    }
    return text;
}

std::int64_t flooredMilliseconds(Instant instant) {
    const double value = std::floor(instant.secondsSince1970() * 1000.0);
    if (std::isnan(value)) return 0;
    if (value < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    if (value >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(value);
}

} // namespace lumivane::storage
