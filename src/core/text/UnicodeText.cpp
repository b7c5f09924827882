#include "core/text/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace lumivane::text {

std::u32string toUtf32(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    int32_t i = 0;
    const auto length = static_cast<int32_t>(utf8.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    while (i < length) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        out.push_back(c < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(c));
    }
    return out;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string toUtf8(std::u32string_view utf32) {
    std::string out;
    out.reserve(utf32.size());
    for (char32_t c : utf32) appendUtf8(out, c);
    return out;
}

bool isLetter(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0; }

bool isNumber(char32_t c) {
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isWhitespaceOrNewline(char32_t c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_Z_MASK) != 0;
}

bool isHorizontalWhitespace(char32_t c) {
    return c == 0x09 || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isWhiteSpaceProperty(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

bool containsLetter(std::string_view utf8) {
    for (char32_t c : toUtf32(utf8))
        if (isLetter(c)) return true;
    return false;
}

bool containsLetterOrNumber(std::string_view utf8) {
    for (char32_t c : toUtf32(utf8))
        if (isLetterOrNumber(c)) return true;
    return false;
}

namespace {
std::string trimmedBy(std::string_view utf8, bool (*drop)(char32_t), bool front, bool back) {
    const auto chars = toUtf32(utf8);
    std::size_t begin = 0;
    std::size_t end = chars.size();
    if (front)
        while (begin < end && drop(chars[begin])) ++begin;
    if (back)
        while (end > begin && drop(chars[end - 1])) --end;
    return toUtf8(std::u32string_view(chars).substr(begin, end - begin));
}
} // namespace

std::string trimmed(std::string_view utf8) { return trimmedBy(utf8, isWhitespaceOrNewline, true, true); }
std::string trimmedHorizontal(std::string_view utf8) { return trimmedBy(utf8, isHorizontalWhitespace, true, true); }
std::string trimmedEnd(std::string_view utf8, bool (*drop)(char32_t)) { return trimmedBy(utf8, drop, false, true); }

std::vector<std::string> splitOnWhitespace(std::string_view utf8) {
    std::vector<std::string> pieces;
    std::string current;
    for (char32_t c : toUtf32(utf8)) {
        if (isWhitespaceOrNewline(c)) {
            if (!current.empty()) pieces.push_back(std::move(current));
            current.clear();
        } else {
            appendUtf8(current, c);
        }
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    return pieces;
}

std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out += separator;
        out += pieces[i];
    }
    return out;
}

std::string uppercasedFirst(std::string_view utf8) {
    auto chars = toUtf32(utf8);
    if (chars.empty()) return std::string(utf8);
    std::string first;
    appendUtf8(first, chars[0]);
    auto s = icu::UnicodeString::fromUTF8(first);
    s.toUpper(icu::Locale::getRoot());
    std::string out;
    s.toUTF8String(out);
    out += toUtf8(std::u32string_view(chars).substr(1));
    return out;
}

std::string foldedLowercase(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const auto* nfd = icu::Normalizer2::getNFDInstance(status);
    auto source = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(source, status) : source;
    if (U_FAILURE(status)) decomposed = source;
    icu::UnicodeString stripped;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) stripped.append(c);
        i += U16_LENGTH(c);
    }
    stripped.foldCase();
    stripped.toLower(icu::Locale::getRoot());
    std::string out;
    stripped.toUTF8String(out);
    return out;
}

std::string replacingAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    std::string out;
    std::size_t position = 0;
    while (true) {
        const auto found = text.find(from, position);
        if (found == std::string_view::npos) break;
        out.append(text.substr(position, found - position));
        out.append(to);
        position = found + from.size();
    }
    out.append(text.substr(position));
    return out;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

namespace {
std::unique_ptr<icu::BreakIterator> characterBreaks(const icu::UnicodeString& s) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return nullptr;
    it->setText(s);
    return it;
}
} // namespace

std::string prefixGraphemes(std::string_view utf8, std::size_t count) {
    const auto s = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    auto it = characterBreaks(s);
    int32_t end = 0;
    if (it) {
        for (std::size_t i = 0; i < count; ++i) {
            const int32_t p = it->next();
            if (p == icu::BreakIterator::DONE) break;
            end = p;
        }
    }
    std::string out;
    s.tempSubString(0, end).toUTF8String(out);
    return out;
}

std::vector<std::string> splitAtLineFeeds(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', start)) {
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    lines.emplace_back(text.substr(start));
    return lines;
}

std::vector<std::string> splitAtLineBreaks(std::string_view utf8) {
    std::vector<std::string> lines;
    std::u32string current;
    for (const char32_t c : toUtf32(utf8)) {
        if (isLineBreak(c)) {
            lines.push_back(toUtf8(current));
            current.clear();
        } else {
            current += c;
        }
    }
    lines.push_back(toUtf8(current));
    return lines;
}

} // namespace lumivane::text
