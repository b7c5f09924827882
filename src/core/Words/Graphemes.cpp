#include "core/Words/Graphemes.h"

#include "core/text/Graphemes.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace lumivane {

namespace {

const icu::Normalizer2* nfd() {
    static const icu::Normalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* made = icu::Normalizer2::getNFDInstance(status);
        return U_SUCCESS(status) ? made : nullptr;
    }();
    return instance;
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string decomposed(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    if (const auto* normalizer = nfd()) {
        const icu::UnicodeString result = normalizer->normalize(text, status);
        if (U_SUCCESS(status)) return utf8(result);
    }
    return utf8(text);
}

std::vector<icu::UnicodeString> clusters(std::string_view text) {
    std::vector<icu::UnicodeString> out;
    for (const auto& piece : lumivane::text::graphemes(text))
        out.push_back(icu::UnicodeString::fromUTF8(icu::StringPiece(piece.data(), static_cast<int32_t>(piece.size()))));
    return out;
}

bool isWordScalar(UChar32 c) {
    return c == '_' || u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isMark(UChar32 c) {
    const int8_t type = u_charType(c);
    return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

} // namespace

std::vector<Grapheme> graphemesOf(std::string_view text) {
    std::vector<Grapheme> out;
    if (text.empty()) return out;
    for (const auto& cluster : clusters(text)) {
        Grapheme g;
        g.text = utf8(cluster);
        const UChar32 first = cluster.char32At(0);
        g.isWord = isWordScalar(first);
        for (int32_t i = 0; i < cluster.length() && !g.isWord; i = cluster.moveIndex32(i, 1))
            g.isWord = isMark(cluster.char32At(i));
        g.isWhite = u_hasBinaryProperty(first, UCHAR_WHITE_SPACE);
        g.isApostrophe = g.text == "'" || g.text == "\u2019";
        icu::UnicodeString lower(cluster);
        lower.toLower(icu::Locale::getRoot());
        // A lower case that is not one character (a ligature splitting, say) leaves the character as typed.
        const bool single = lower == cluster || lumivane::text::graphemes(utf8(lower)).size() == 1;
        g.lowerKey = decomposed(single ? lower : cluster);
        out.push_back(std::move(g));
    }
    return out;
}

std::string canonicalKey(std::string_view text) {
    return decomposed(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))));
}

std::size_t graphemeLength(std::string_view text) {
    if (text.empty()) return 0;
    return lumivane::text::graphemes(text).size();
}

} // namespace lumivane
