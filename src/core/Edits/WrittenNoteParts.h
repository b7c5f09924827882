#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumivane {

// A written note split for hand editing: the head (blank lines, title, preamble quote), the body the
// person edits, and the tail holding the folded verbatim transcript. The three joined give the text
// back exactly.
struct WrittenNoteParts {
    // Marks the preamble quote line; notes written on a Mac say "this Mac".
    static constexpr std::string_view preambleMark = "Built entirely on this computer";
    static constexpr std::string_view macPreambleMark = "Built entirely on this Mac";

    std::string head;
    std::string body;
    std::string tail;

    static WrittenNoteParts split(std::string_view text);
    std::string joined(std::string_view newBody) const;
    // The end of the first non-blank line of the shown block, in UTF-16 units of the body; the body's
    // length when the block has no such line.
    int32_t caret(int shownBlock) const;

    bool operator==(const WrittenNoteParts&) const = default;
};

} // namespace lumivane
