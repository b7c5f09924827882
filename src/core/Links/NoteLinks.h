#pragma once

#include "core/Notes/NoteMarkdownSyntax.h"

#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// One inline Markdown link of a note: "[label](destination)" with an optional quoted title.
struct NoteLinkRef {
    NoteTextRange range;  // from "[" through ")" in UTF-16 code units of the whole text
    std::string rawLabel; // escapes included
    std::string destination;

    bool operator==(const NoteLinkRef&) const = default;
};

// The one reader and writer of the links in note text.
namespace NoteLinks {

// Every link in text order; links inside fenced code blocks only when `includeFences`.
std::vector<NoteLinkRef> links(std::string_view text, bool includeFences);
// The text with each link replaced by its unescaped label.
std::string plainText(std::string_view text);
// The label with the escapes of "[", "]" and "\" removed.
std::string unescapedLabel(std::string_view raw);
// A link that `links` reads back.
std::string markdown(std::string_view label, std::string_view destination);

} // namespace NoteLinks
} // namespace lumivane
