#include "core/Speakers/SpeakerText.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace lumivane::speaker_text {

namespace {

// Walks the code points of UTF-8 text; malformed bytes come out as U+FFFD.
template <typename Visit>
void forEachCodePoint(std::string_view text, Visit visit) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t at = 0;
    while (at < length) {
        const std::int32_t start = at;
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        if (c < 0) c = 0xFFFD;
        if (!visit(static_cast<char32_t>(c), static_cast<std::size_t>(start), static_cast<std::size_t>(at))) return;
    }
}

bool isSpace(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

} // namespace

bool isLetter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)) != 0; }

bool isNumber(char32_t c) {
    const auto category = u_charType(static_cast<UChar32>(c));
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

std::string trimWhitespace(std::string_view text) {
    std::size_t begin = text.size();
    std::size_t end = 0;
    forEachCodePoint(text, [&](char32_t c, std::size_t start, std::size_t next) {
        if (!isSpace(c)) {
            if (begin == text.size()) begin = start;
            end = next;
        }
        return true;
    });
    if (begin >= end) return {};
    return std::string(text.substr(begin, end - begin));
}

std::vector<std::string> splitWhere(std::string_view text, bool (*isSeparator)(char32_t)) {
    std::vector<std::string> pieces;
    std::size_t pieceStart = 0;
    bool inPiece = false;
    forEachCodePoint(text, [&](char32_t c, std::size_t start, std::size_t) {
        if (isSeparator(c)) {
            if (inPiece) pieces.emplace_back(text.substr(pieceStart, start - pieceStart));
            inPiece = false;
        } else if (!inPiece) {
            inPiece = true;
            pieceStart = start;
        }
        return true;
    });
    if (inPiece) pieces.emplace_back(text.substr(pieceStart));
    return pieces;
}

std::vector<std::string> splitOnWhitespace(std::string_view text) { return splitWhere(text, isSpace); }

std::string collapseWhitespace(std::string_view text) {
    std::string joined;
    for (const auto& piece : splitOnWhitespace(text)) {
        if (!joined.empty()) joined.push_back(' ');
        joined += piece;
    }
    return joined;
}

std::string trimAscii(std::string_view text, std::string_view characters) {
    const auto begin = text.find_first_not_of(characters);
    if (begin == std::string_view::npos) return {};
    const auto end = text.find_last_not_of(characters);
    return std::string(text.substr(begin, end - begin + 1));
}

bool containsLetter(std::string_view text) {
    bool found = false;
    forEachCodePoint(text, [&](char32_t c, std::size_t, std::size_t) {
        found = isLetter(c);
        return !found;
    });
    return found;
}

bool containsLetterOrNumber(std::string_view text) {
    bool found = false;
    forEachCodePoint(text, [&](char32_t c, std::size_t, std::size_t) {
        found = isLetter(c) || isNumber(c);
        return !found;
    });
    return found;
}

std::string lowercased(std::string_view text) {
    auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

namespace {

// Byte offsets of the first `limit` character boundaries after the start (all of them when limit is 0).
std::vector<std::size_t> characterEnds(std::string_view text, std::size_t limit) {
    std::vector<std::size_t> ends;
    if (text.empty()) return ends;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    const auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    if (U_FAILURE(status) || !breaks) {
        forEachCodePoint(text, [&](char32_t, std::size_t, std::size_t next) {
            ends.push_back(next);
            return limit == 0 || ends.size() < limit;
        });
        return ends;
    }
    breaks->setText(unicode);
    // Map UTF-16 offsets back to UTF-8 byte offsets.
    std::int32_t previous = 0;
    std::size_t bytes = 0;
    for (std::int32_t boundary = breaks->next(); boundary != icu::BreakIterator::DONE; boundary = breaks->next()) {
        std::string piece;
        unicode.tempSubStringBetween(previous, boundary).toUTF8String(piece);
        bytes += piece.size();
        ends.push_back(std::min(bytes, text.size()));
        previous = boundary;
        if (limit != 0 && ends.size() >= limit) break;
    }
    return ends;
}

} // namespace

std::size_t characterCount(std::string_view text) { return characterEnds(text, 0).size(); }

std::string prefixCharacters(std::string_view text, std::size_t count) {
    if (count == 0) return {};
    const auto ends = characterEnds(text, count);
    if (ends.size() < count) return std::string(text);
    return std::string(text.substr(0, ends.back()));
}

} // namespace lumivane::speaker_text
