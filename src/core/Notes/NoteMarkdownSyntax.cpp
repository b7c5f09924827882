#include "core/Notes/NoteMarkdownSyntax.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace lumivane {

std::u16string toUtf16(std::string_view utf8)
{
    const auto s = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    return std::u16string(s.getBuffer(), static_cast<size_t>(s.length()));
}

std::string toUtf8(std::u16string_view utf16)
{
    std::string out;
    icu::UnicodeString(utf16.data(), static_cast<int32_t>(utf16.size())).toUTF8String(out);
    return out;
}

namespace NoteMarkdownSyntax {

namespace {

struct Patterns {
    std::unique_ptr<icu::RegexPattern> heading, todo, bullet, ordered, rule, quote;
};

std::unique_ptr<icu::RegexPattern> compile(const char16_t* pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString(pattern), 0, parseError, status));
    if (U_FAILURE(status)) {
        throw std::logic_error("note line pattern does not compile");
    }
    return compiled;
}

const Patterns& patterns()
{
    static const Patterns shared{
        compile(u"^(#{1,6}) "),
        compile(u"^([ \\t]*)[-*+] (\\[[ xX]\\]) "),
        compile(u"^([ \\t]*)[-*+] "),
        compile(u"^([ \\t]*)\\d{1,9}[.)] "),
        compile(u"^(?:-{3,}|\\*{3,}|_{3,})[ \\t]*$"),
        compile(u"^> ?"),
    };
    return shared;
}

// Matches at the line start; the matcher keeps group positions for the caller.
std::unique_ptr<icu::RegexMatcher> lookingAt(const icu::RegexPattern& pattern, const icu::UnicodeString& line)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(line, status));
    if (U_FAILURE(status) || !matcher->lookingAt(status) || U_FAILURE(status)) {
        return nullptr;
    }
    return matcher;
}

int32_t groupStart(icu::RegexMatcher& m, int group)
{
    UErrorCode status = U_ZERO_ERROR;
    return m.start(group, status);
}
int32_t groupEnd(icu::RegexMatcher& m, int group)
{
    UErrorCode status = U_ZERO_ERROR;
    return m.end(group, status);
}

} // namespace

int depth(std::u16string_view indent)
{
    int columns = 0;
    for (char16_t c : indent) {
        columns += c == u'\t' ? 4 : 1;
    }
    return std::min((columns + 2) / 4, maximumDepth);
}

NoteLineSyntax classify(std::u16string_view lineText, bool inCode)
{
    if (lineText == u"```") {
        return {NoteLineKind::fence(), 3, 0, std::nullopt};
    }
    if (inCode) {
        return {NoteLineKind::code(), 0, 0, std::nullopt};
    }
    const icu::UnicodeString line(lineText.data(), static_cast<int32_t>(lineText.size()));
    const auto& p = patterns();
    if (auto m = lookingAt(*p.heading, line)) {
        const int level = groupEnd(*m, 1) - groupStart(*m, 1);
        return {NoteLineKind::heading(level), level + 1, 0, std::nullopt};
    }
    if (auto m = lookingAt(*p.todo, line)) {
        const int32_t indent = groupEnd(*m, 1);
        const int32_t box = groupStart(*m, 2);
        const bool checked = lineText[static_cast<size_t>(box) + 1] != u' ';
        return {NoteLineKind::todo(depth(lineText.substr(0, static_cast<size_t>(indent))), checked),
                groupEnd(*m, 0), indent, NoteTextRange{box, 3}};
    }
    if (auto m = lookingAt(*p.bullet, line)) {
        const int32_t indent = groupEnd(*m, 1);
        return {NoteLineKind::bullet(depth(lineText.substr(0, static_cast<size_t>(indent)))), groupEnd(*m, 0),
                indent, std::nullopt};
    }
    if (auto m = lookingAt(*p.ordered, line)) {
        const int32_t indent = groupEnd(*m, 1);
        return {NoteLineKind::ordered(depth(lineText.substr(0, static_cast<size_t>(indent)))), groupEnd(*m, 0),
                indent, std::nullopt};
    }
    if (lookingAt(*p.rule, line)) {
        return {NoteLineKind::rule(), line.length(), 0, std::nullopt};
    }
    if (auto m = lookingAt(*p.quote, line)) {
        return {NoteLineKind::quote(), groupEnd(*m, 0), 0, std::nullopt};
    }
    return NoteLineSyntax::paragraph();
}

NoteLineSyntax classify(std::string_view utf8Line, bool inCode) { return classify(toUtf16(utf8Line), inCode); }

std::vector<Line> lines(std::u16string_view text)
{
    std::vector<Line> out;
    bool inCode = false;
    size_t start = 0;
    while (true) {
        const auto feed = text.find(u'\n', start);
        const size_t end = feed == std::u16string_view::npos ? text.size() : feed;
        const auto syntax = classify(text.substr(start, end - start), inCode);
        out.push_back({{static_cast<int32_t>(start), static_cast<int32_t>(end - start)}, syntax});
        if (syntax.kind.kind == NoteLineKind::Case::fence) {
            inCode = !inCode;
        }
        if (feed == std::u16string_view::npos) {
            return out;
        }
        start = feed + 1;
    }
}

std::vector<Line> lines(std::string_view utf8Text) { return lines(toUtf16(utf8Text)); }

bool isInsideCode(std::u16string_view text, int32_t before)
{
    const size_t limit = std::min(static_cast<size_t>(std::max(before, 0)), text.size());
    bool inside = false;
    size_t position = 0;
    while (true) {
        const auto feed = text.substr(0, limit).find(u'\n', position);
        const size_t end = feed == std::u16string_view::npos ? limit : feed;
        if (text.substr(position, end - position) == u"```") {
            inside = !inside;
        }
        if (feed == std::u16string_view::npos) {
            return inside;
        }
        position = feed + 1;
    }
}

std::vector<IndexedLine> lineRanges(std::u16string_view text, NoteTextRange covering)
{
    const auto length = static_cast<int32_t>(text.size());
    const int32_t end = std::min(covering.location + covering.length, length);
    const int32_t start = std::min(covering.location, length);
    int index = 0;
    size_t lineStart = 0;
    for (int32_t i = 0; i < start; ++i) {
        if (text[static_cast<size_t>(i)] == u'\n') {
            ++index;
            lineStart = static_cast<size_t>(i) + 1;
        }
    }
    std::vector<IndexedLine> out;
    while (true) {
        const auto feed = text.find(u'\n', lineStart);
        const size_t lineEnd = feed == std::u16string_view::npos ? text.size() : feed;
        out.push_back({index, {static_cast<int32_t>(lineStart), static_cast<int32_t>(lineEnd - lineStart)}});
        if (static_cast<int32_t>(lineEnd) >= end || feed == std::u16string_view::npos) {
            return out;
        }
        lineStart = feed + 1;
        ++index;
    }
}

} // namespace NoteMarkdownSyntax
} // namespace lumivane
