#pragma once

#include "core/Links/LumivaneLink.h"
#include "core/Notes/NoteMarkdownSyntax.h"
#include "core/base/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// One inline Markdown link found in note text.
struct NoteLinkRef {
    // From its "[" through its closing ")", in UTF-16 code units of the whole text.
    NoteTextRange range;
    // The label exactly as written between the brackets, escapes included.
    std::string rawLabel;
    // The destination exactly as written; a title after it is recognised but not kept.
    std::string destination;

    std::string label() const;
    // The destination as an app link, debug forms included; nothing for any other destination.
    std::optional<LumivaneLink> target() const;

    bool operator==(const NoteLinkRef&) const = default;
};

// A meeting a note links to, at a moment in whole seconds when the link carries one.
struct NoteLinkTarget {
    Uuid meetingID;
    std::optional<std::int64_t> seconds;

    bool operator==(const NoteLinkTarget&) const = default;
};

// The one reader and writer of links in note text. Positions count UTF-16 code units, the unit of
// the editor; one linear pass, no regular expressions.
namespace NoteLinks {

// Every inline link in text order. Without `includeFences`, links inside fenced code blocks and on
// the fence lines are skipped.
std::vector<NoteLinkRef> links(std::string_view text, bool includeFences);

// The meetings the text links to, in text order, duplicates kept, fenced code skipped.
std::vector<NoteLinkTarget> meetingTargets(std::string_view text);

// The text with every link replaced by its unescaped label.
std::string plainText(std::string_view text);

// A raw label with the escapes of "[", "]" and "\" removed.
std::string unescapedLabel(std::string_view raw);

// A link that `links` reads back with the same label; line breaks in the label become spaces.
std::string markdown(std::string_view label, std::string_view destination);

} // namespace NoteLinks
} // namespace lumivane
