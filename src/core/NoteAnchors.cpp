#include "core/NoteAnchors.h"

#include "core/base/Text.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

namespace lumivane::NoteAnchors {

namespace {

// Null when the pattern does not compile: every operation then sees no anchor.
const icu::RegexPattern* anchorPattern()
{
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
            icu::UnicodeString::fromUTF8(R"(`?\b((?:\d{1,2}:)?\d{1,2}:\d{2})\b(?!:\d)(?!\s*[ap]\.?m\b)`?)"),
            UREGEX_CASE_INSENSITIVE, parseError, status));
        return U_SUCCESS(status) ? std::move(compiled) : nullptr;
    }();
    return pattern.get();
}

struct Match {
    int32_t start;
    int32_t end;
    std::string group;
};

std::vector<Match> matches(const icu::UnicodeString& text)
{
    std::vector<Match> found;
    const auto* pattern = anchorPattern();
    if (pattern == nullptr) {
        return found;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
    if (U_FAILURE(status)) {
        return found;
    }
    while (matcher->find(status) && U_SUCCESS(status)) {
        Match m{matcher->start(status), matcher->end(status), {}};
        const int group = matcher->groupCount() >= 1 ? 1 : 0;
        matcher->group(group, status).toUTF8String(m.group);
        if (U_FAILURE(status)) {
            break;
        }
        found.push_back(std::move(m));
    }
    return found;
}

std::optional<long> wholeNumber(std::string_view piece)
{
    if (piece.empty()) {
        return std::nullopt;
    }
    long value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

bool isSpaceOrTab(char16_t c) { return c == u' ' || c == u'\t'; }

} // namespace

std::optional<double> timestampSeconds(std::string_view anchor)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    while (true) {
        const auto colon = anchor.find(':', start);
        pieces.push_back(anchor.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        if (colon == std::string_view::npos) {
            break;
        }
        start = colon + 1;
    }
    if (pieces.size() != 2 && pieces.size() != 3) {
        return std::nullopt;
    }
    std::vector<long> values;
    for (auto piece : pieces) {
        const auto value = wholeNumber(piece);
        if (!value) {
            return std::nullopt;
        }
        values.push_back(*value);
    }
    if (pieces.size() == 2) {
        if (pieces[0].size() > 2 || pieces[1].size() != 2 || values[1] >= 60) {
            return std::nullopt;
        }
        return static_cast<double>(values[0] * 60 + values[1]);
    }
    if (pieces[0].size() > 2 || pieces[1].size() > 2 || pieces[2].size() != 2 || values[1] >= 60 ||
        values[2] >= 60) {
        return std::nullopt;
    }
    return static_cast<double>(values[0] * 3600 + values[1] * 60 + values[2]);
}

std::vector<double> anchors(std::string_view text)
{
    std::vector<double> seconds;
    for (const auto& m : matches(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))))
    {
        if (const auto value = timestampSeconds(m.group)) {
            seconds.push_back(*value);
        }
    }
    return seconds;
}

std::string strippingAnchors(std::string_view text)
{
    auto s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const auto found = matches(s);
    if (found.empty()) {
        return std::string(text);
    }
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        int32_t start = it->start;
        int32_t end = it->end;
        if (start > 0 && end < s.length()) {
            const char16_t before = s.charAt(start - 1);
            const char16_t after = s.charAt(end);
            const bool parenthesised =
                before == u'(' && after == u')' && !(start >= 2 && s.charAt(start - 2) == u']');
            const bool bracketed = before == u'[' && after == u']';
            if (parenthesised || bracketed) {
                --start;
                ++end;
            }
        }
        s.remove(start, end - start);
    }
    int32_t first = 0;
    int32_t last = s.length();
    while (first < last && isSpaceOrTab(s.charAt(first))) {
        ++first;
    }
    while (last > first && isSpaceOrTab(s.charAt(last - 1))) {
        --last;
    }
    s = icu::UnicodeString(s, first, last - first);
    // One left-to-right pass: each pair of spaces becomes one.
    icu::UnicodeString collapsed;
    for (int32_t i = 0; i < s.length(); ++i) {
        if (s.charAt(i) == u' ' && i + 1 < s.length() && s.charAt(i + 1) == u' ') {
            collapsed.append(u' ');
            ++i;
        } else {
            collapsed.append(s.charAt(i));
        }
    }
    std::string out;
    collapsed.toUTF8String(out);
    return out;
}

std::string displayText(std::string_view text) { return trimmedWhitespaceAndNewlines(strippingAnchors(text)); }

} // namespace lumivane::NoteAnchors
