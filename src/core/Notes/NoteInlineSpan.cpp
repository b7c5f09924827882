#include "core/Notes/NoteInlineSpan.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace lumivane {

std::optional<std::string> NoteInlineSpan::linkDestination() const
{
    if (kind.kind == Kind::Case::link || kind.kind == Kind::Case::bareLink) {
        return kind.destination;
    }
    return std::nullopt;
}

namespace NoteMarkdownSyntax {

namespace {

using Case = NoteInlineSpan::Kind::Case;

struct Patterns {
    std::unique_ptr<icu::RegexPattern> code, link, bareLink, strong, underscoreStrong, emphasis, underscoreEmphasis;
};

std::unique_ptr<icu::RegexPattern> compile(const char16_t* pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(icu::UnicodeString(pattern), 0, parseError, status));
    if (U_FAILURE(status)) {
        throw std::logic_error("inline span pattern does not compile");
    }
    return compiled;
}

const Patterns& patterns()
{
    static const Patterns shared{
        compile(uR"(`[^`]+`)"),
        compile(uR"(\[((?:\\.|[^\]\\\n])+)\]\(([^()\s]+)\))"),
        compile(uR"((?<![\(\[<\w])https?://[^\s<>()\[\]`]+)"),
        compile(uR"(\*\*(?=\S)(?:[^*]|\*(?!\*))+?(?<=\S)\*\*)"),
        compile(uR"((?<!\w)__(?=\S)[^_]+?(?<=\S)__(?!\w))"),
        compile(uR"((?<![*\w])\*(?=[^\s*])[^*]+?(?<=[^\s*])\*(?!\*))"),
        compile(uR"((?<![_\w])_(?=[^\s_])[^_]+?(?<=[^\s_])_(?![_\w]))"),
    };
    return shared;
}

bool overlaps(NoteTextRange a, NoteTextRange b)
{
    return std::min(a.end(), b.end()) - std::max(a.location, b.location) > 0;
}

bool overlapsAny(NoteTextRange range, const std::vector<NoteTextRange>& claimed)
{
    return std::any_of(claimed.begin(), claimed.end(), [&](auto c) { return overlaps(range, c); });
}

struct Match {
    NoteTextRange whole;
    std::vector<NoteTextRange> groups;
};

std::vector<Match> matches(const icu::RegexPattern& pattern, const icu::UnicodeString& text)
{
    std::vector<Match> out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(text, status));
    while (U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status)) {
        Match m;
        m.whole = {matcher->start(status), matcher->end(status) - matcher->start(status)};
        for (int g = 1; g <= matcher->groupCount(); ++g) {
            const int32_t start = matcher->start(g, status);
            m.groups.push_back({start, matcher->end(g, status) - start});
        }
        out.push_back(std::move(m));
    }
    return out;
}

std::string slice(std::u16string_view text, NoteTextRange range)
{
    return toUtf8(text.substr(static_cast<size_t>(range.location), static_cast<size_t>(range.length)));
}

bool isTrailingPunctuation(char16_t c) { return std::u16string_view(u".,;:!?'\"").find(c) != std::u16string_view::npos; }

} // namespace

std::vector<NoteInlineSpan> inlineSpans(std::u16string_view line)
{
    std::vector<NoteInlineSpan> spans;
    if (line.size() < 2) {
        return spans;
    }
    const icu::UnicodeString text(line.data(), static_cast<int32_t>(line.size()));
    const auto& p = patterns();
    std::vector<NoteTextRange> claimed;
    std::vector<NoteTextRange> codeRanges;

    for (const auto& m : matches(*p.code, text)) {
        if (overlapsAny(m.whole, claimed)) {
            continue;
        }
        const auto r = m.whole;
        spans.push_back({{Case::code, {}}, r, {r.location + 1, r.length - 2}, {{r.location, 1}, {r.end() - 1, 1}}, std::nullopt});
        claimed.push_back(r);
        codeRanges.push_back(r);
    }
    for (const auto& m : matches(*p.link, text)) {
        if (overlapsAny(m.whole, claimed)) {
            continue;
        }
        const auto label = m.groups[0];
        const NoteTextRange open{m.whole.location, 1};
        const NoteTextRange close{label.end(), 1};
        const NoteTextRange destination{label.end() + 1, m.whole.end() - label.end() - 1};
        spans.push_back({{Case::link, slice(line, m.groups[1])}, m.whole, label, {open, close}, destination});
        claimed.insert(claimed.end(), {open, close, destination});
    }
    for (const auto& m : matches(*p.bareLink, text)) {
        if (overlapsAny(m.whole, claimed)) {
            continue;
        }
        auto r = m.whole;
        while (r.length > 0 && isTrailingPunctuation(line[static_cast<size_t>(r.end() - 1)])) {
            --r.length;
        }
        if (r.length < 9) {
            continue;
        }
        spans.push_back({{Case::bareLink, slice(line, r)}, r, r, {}, std::nullopt});
        claimed.push_back(r);
    }
    const std::pair<const icu::RegexPattern*, std::pair<int32_t, Case>> marks[] = {
        {p.strong.get(), {2, Case::strong}},
        {p.underscoreStrong.get(), {2, Case::strong}},
        {p.emphasis.get(), {1, Case::emphasis}},
        {p.underscoreEmphasis.get(), {1, Case::emphasis}},
    };
    for (const auto& [pattern, form] : marks) {
        const auto [width, kind] = form;
        for (const auto& m : matches(*pattern, text)) {
            const NoteTextRange open{m.whole.location, width};
            const NoteTextRange close{m.whole.end() - width, width};
            if (overlapsAny(open, claimed) || overlapsAny(close, claimed) || overlapsAny(m.whole, codeRanges)) {
                continue;
            }
            spans.push_back({{kind, {}}, m.whole, {m.whole.location + width, m.whole.length - 2 * width}, {open, close}, std::nullopt});
            claimed.insert(claimed.end(), {open, close});
        }
    }
    std::stable_sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.range.location < b.range.location; });
    return spans;
}

std::vector<NoteInlineSpan> inlineSpans(std::string_view utf8Line) { return inlineSpans(toUtf16(utf8Line)); }

} // namespace NoteMarkdownSyntax
} // namespace lumivane
