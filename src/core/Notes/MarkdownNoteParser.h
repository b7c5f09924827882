#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// One top-level or nested list item of a note.
struct NoteBullet {
    std::string text;
    int depth = 0;                       // 0 top level, 1 nested
    std::vector<NoteBullet> nestedItems; // always empty for a nested item
    std::optional<bool> checked;         // absent without a checkbox

    NoteBullet() = default;
    NoteBullet(std::string text, const std::vector<std::string>& children, std::optional<bool> checked, int depth);

    std::vector<std::string> children() const;
    void setChildren(const std::vector<std::string>& texts);

    bool operator==(const NoteBullet&) const = default;
};

// One block of the note Markdown dialect.
struct NoteBlock {
    enum class Kind { heading, paragraph, bullets, ordered, quote, code, rule };

    Kind kind = Kind::paragraph;
    int level = 0;                    // heading
    std::string text;                 // heading, paragraph, quote, code
    std::vector<NoteBullet> bullets;  // bullets
    std::vector<std::string> items;   // ordered

    static NoteBlock heading(int level, std::string text) { return {Kind::heading, level, std::move(text), {}, {}}; }
    static NoteBlock paragraph(std::string text) { return {Kind::paragraph, 0, std::move(text), {}, {}}; }
    static NoteBlock bulletList(std::vector<NoteBullet> bullets) { return {Kind::bullets, 0, {}, std::move(bullets), {}}; }
    static NoteBlock ordered(std::vector<std::string> items) { return {Kind::ordered, 0, {}, {}, std::move(items)}; }
    static NoteBlock quote(std::string text) { return {Kind::quote, 0, std::move(text), {}, {}}; }
    static NoteBlock code(std::string text) { return {Kind::code, 0, std::move(text), {}, {}}; }
    static NoteBlock rule() { return {Kind::rule, 0, {}, {}, {}}; }

    bool operator==(const NoteBlock&) const = default;
};

struct NoteHeading {
    int blockIndex = 0;
    int level = 0;
    std::string text;
    int id() const { return blockIndex; }
    bool operator==(const NoteHeading&) const = default;
};

struct ChecklistItem {
    int blockIndex = 0; // ordinal of its bullets block among the note's bullets blocks
    int itemIndex = 0;  // ordinal among the checkbox items of that block
    std::string text;
    bool checked = false;
    std::string id() const { return std::to_string(blockIndex) + "." + std::to_string(itemIndex); }
    bool operator==(const ChecklistItem&) const = default;
};

// Reads the one small Markdown dialect every written note is stored in. Pure; every call parses anew.
namespace MarkdownNoteParser {

struct BlocksWithLineMap {
    std::vector<NoteBlock> blocks;
    std::vector<int> lineMap; // per source line, the index of the block it belongs to or precedes
};

std::vector<NoteBlock> parseBlocks(std::string_view text);
BlocksWithLineMap parseBlocksWithLineMap(std::string_view text);
std::vector<NoteBlock> blocksSkippingRedundantTitle(std::string_view text);
bool skipsRedundantTitle(std::string_view text);
std::vector<NoteHeading> headingOutline(std::string_view text);
std::vector<ChecklistItem> checklistItems(std::string_view text);
std::optional<std::string> togglingChecklistItem(std::string_view text, int blockIndex, int itemIndex);
std::vector<std::string> bulletsUnderHeading(std::string_view heading, std::string_view text);
std::string plainText(std::string_view fragment);
std::string plainTextDocument(std::string_view text);
bool isStandaloneHTMLTag(std::string_view trimmedLine);

} // namespace MarkdownNoteParser
} // namespace lumivane
