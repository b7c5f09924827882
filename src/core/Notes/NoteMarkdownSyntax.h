#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// A stretch of note text in UTF-16 code units, as the editor counts positions.
struct NoteTextRange {
    int32_t location = 0;
    int32_t length = 0;
    int32_t end() const { return location + length; }
    bool operator==(const NoteTextRange&) const = default;
};

// The Markdown form of one line of a note.
struct NoteLineKind {
    enum class Case { heading, bullet, todo, ordered, paragraph, quote, rule, fence, code };
    Case kind = Case::paragraph;
    int level = 0;        // heading: 1 to 6
    int depth = 0;        // bullet, todo, ordered: 0 to 4
    bool checked = false; // todo

    static NoteLineKind heading(int level) { return {Case::heading, level, 0, false}; }
    static NoteLineKind bullet(int depth) { return {Case::bullet, 0, depth, false}; }
    static NoteLineKind todo(int depth, bool checked) { return {Case::todo, 0, depth, checked}; }
    static NoteLineKind ordered(int depth) { return {Case::ordered, 0, depth, false}; }
    static NoteLineKind paragraph() { return {}; }
    static NoteLineKind quote() { return {Case::quote}; }
    static NoteLineKind rule() { return {Case::rule}; }
    static NoteLineKind fence() { return {Case::fence}; }
    static NoteLineKind code() { return {Case::code}; }
    bool operator==(const NoteLineKind&) const = default;
};

struct NoteLineSyntax {
    NoteLineKind kind;
    int32_t markerLength = 0; // the line's content starts here (UTF-16 units)
    int32_t indentLength = 0; // spaces and tabs before a list marker
    std::optional<NoteTextRange> checkboxRange; // a to-do's "[ ]", relative to the line start

    bool isListItem() const
    {
        return kind.kind == NoteLineKind::Case::bullet || kind.kind == NoteLineKind::Case::todo ||
               kind.kind == NoteLineKind::Case::ordered;
    }
    static NoteLineSyntax paragraph() { return {}; }
    bool operator==(const NoteLineSyntax&) const = default;
};

// Line-by-line Markdown of typed notes. Lines end at line feeds alone; positions are UTF-16 units.
namespace NoteMarkdownSyntax {

inline constexpr int maximumDepth = 4;

struct Line {
    NoteTextRange range; // without its line feed
    NoteLineSyntax syntax;
};
struct IndexedLine {
    int index = 0;
    NoteTextRange range;
    bool operator==(const IndexedLine&) const = default;
};

NoteLineSyntax classify(std::u16string_view line, bool inCode);
NoteLineSyntax classify(std::string_view utf8Line, bool inCode);
std::vector<Line> lines(std::u16string_view text);
std::vector<Line> lines(std::string_view utf8Text);
bool isInsideCode(std::u16string_view text, int32_t before);
int depth(std::u16string_view indent);
std::vector<IndexedLine> lineRanges(std::u16string_view text, NoteTextRange covering);

} // namespace NoteMarkdownSyntax

// UTF-8 and UTF-16 forms of note text.
std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

} // namespace lumivane
