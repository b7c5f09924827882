#pragma once

#include "core/Notes/NoteMarkdownSyntax.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// One inline Markdown mark within a line of a note; ranges in UTF-16 units of the line.
struct NoteInlineSpan {
    struct Kind {
        enum class Case { link, bareLink, strong, emphasis, code };
        Case kind = Case::code;
        std::string destination; // link: without its parentheses; bareLink: the address
        bool operator==(const Kind&) const = default;
    };

    Kind kind;
    NoteTextRange range;
    NoteTextRange contentRange;
    std::vector<NoteTextRange> syntaxRanges;
    std::optional<NoteTextRange> destinationRange; // a link's "(" through ")"

    std::optional<std::string> linkDestination() const;
    bool operator==(const NoteInlineSpan&) const = default;
};

namespace NoteMarkdownSyntax {

// Code spans, links, bare web addresses, bold and italic of one line, by start position.
std::vector<NoteInlineSpan> inlineSpans(std::u16string_view line);
std::vector<NoteInlineSpan> inlineSpans(std::string_view utf8Line);

} // namespace NoteMarkdownSyntax
} // namespace lumivane
