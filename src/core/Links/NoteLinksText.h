#pragma once

#include "core/Links/NoteLinks.h"

#include <unicode/unistr.h>

#include <string>
#include <vector>

// Shared by the link readers of this folder: note text as UTF-16 code units.
namespace lumivane::note_links_text {

// Invalid UTF-8 becomes U+FFFD.
icu::UnicodeString utf16(std::string_view text);
// An unpaired surrogate becomes U+FFFD.
std::string utf8(const icu::UnicodeString& text);

std::vector<NoteLinkRef> links(const icu::UnicodeString& text, bool includeFences);

struct Replacement {
    NoteTextRange range;
    icu::UnicodeString text;
};

// `text` with each range, in text order and not overlapping, replaced in one pass.
std::string rebuilt(const icu::UnicodeString& text, const std::vector<Replacement>& replacements);

} // namespace lumivane::note_links_text
