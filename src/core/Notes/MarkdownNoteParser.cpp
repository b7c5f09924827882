#include "core/Notes/MarkdownNoteParser.h"

#include "core/NoteLines.h"
#include "core/text/IcuRegex.h"
#include "core/text/UnicodeText.h"

namespace lumivane {

NoteBullet::NoteBullet(std::string text_, const std::vector<std::string>& children_, std::optional<bool> checked_,
                       int depth_)
    : text(std::move(text_)), depth(depth_ > 0 ? 1 : 0), checked(checked_) {
    setChildren(children_);
}

std::vector<std::string> NoteBullet::children() const {
    std::vector<std::string> texts;
    for (const auto& item : nestedItems) texts.push_back(item.text);
    return texts;
}

void NoteBullet::setChildren(const std::vector<std::string>& texts) {
    nestedItems.clear();
    for (const auto& child : texts) nestedItems.emplace_back(child, std::vector<std::string>{}, std::nullopt, 1);
}

namespace MarkdownNoteParser {
namespace {

using text::startsWith;

struct Heading {
    int level;
    std::string text;
};

std::optional<Heading> heading(const std::string& line) {
    int hashes = 0;
    while (static_cast<std::size_t>(hashes) < line.size() && line[static_cast<std::size_t>(hashes)] == '#') ++hashes;
    if (hashes < 1 || hashes > 6) return std::nullopt;
    if (static_cast<std::size_t>(hashes) >= line.size() || line[static_cast<std::size_t>(hashes)] != ' ')
        return std::nullopt;
    return Heading{hashes, text::trimmedHorizontal(std::string_view(line).substr(static_cast<std::size_t>(hashes) + 1))};
}

bool isBulletLine(const std::string& line) { return startsWith(line, "- ") || startsWith(line, "* "); }

std::optional<std::string> subBulletText(const std::string& line) {
    for (std::string_view prefix : {"    - ", "    * ", "  - ", "  * "})
        if (startsWith(line, prefix)) return text::trimmedHorizontal(std::string_view(line).substr(prefix.size()));
    return std::nullopt;
}

std::optional<std::string> orderedItemText(const std::string& line) {
    const auto chars = text::toUtf32(line);
    std::size_t i = 0;
    while (i < chars.size() && text::isNumber(chars[i])) ++i;
    if (i == 0 || i + 1 >= chars.size() || chars[i] != U'.' || chars[i + 1] != U' ') return std::nullopt;
    return text::trimmedHorizontal(text::toUtf8(std::u32string_view(chars).substr(i + 2)));
}

bool isQuoteLine(const std::string& line) { return startsWith(line, "> "); }

struct CheckboxSplit {
    std::string text;
    std::optional<bool> checked;
};

CheckboxSplit checkboxSplit(const std::string& trimmedText) {
    if (startsWith(trimmedText, "[ ] ")) return {trimmedText.substr(4), false};
    if (startsWith(trimmedText, "[x] ") || startsWith(trimmedText, "[X] ")) return {trimmedText.substr(4), true};
    return {trimmedText, std::nullopt};
}

std::string bulletBody(const std::string& line) { return text::trimmedHorizontal(std::string_view(line).substr(2)); }

} // namespace

bool isStandaloneHTMLTag(std::string_view line) {
    const auto chars = text::toUtf32(line);
    if (chars.size() < 3 || chars.front() != U'<' || chars.back() != U'>') return false;
    std::u32string_view inner(chars.data() + 1, chars.size() - 2);
    if (!inner.empty() && (inner.front() == U'!' || inner.front() == U'?')) return true;
    if (!inner.empty() && inner.front() == U'/') inner.remove_prefix(1);
    if (inner.empty() || !text::isLetter(inner.front())) return false;
    std::size_t nameEnd = 0;
    while (nameEnd < inner.size() && (text::isLetterOrNumber(inner[nameEnd]) || inner[nameEnd] == U'-')) ++nameEnd;
    const auto rest = inner.substr(nameEnd);
    if (rest.find(U'<') != std::u32string_view::npos || rest.find(U'>') != std::u32string_view::npos) return false;
    return rest.empty() || text::isWhiteSpaceProperty(rest.front()) || rest.front() == U'/';
}

BlocksWithLineMap parseBlocksWithLineMap(std::string_view source) {
    const auto lines = NoteLines::split(source);
    BlocksWithLineMap result;
    auto& blocks = result.blocks;
    auto& lineMap = result.lineMap;
    lineMap.assign(lines.size(), 0);
    std::vector<std::string> pending;
    std::vector<std::string> codeLines;
    bool inCode = false;

    const auto blockCount = [&] { return static_cast<int>(blocks.size()); };
    const auto emitParagraph = [&] {
        if (pending.empty()) return;
        blocks.push_back(NoteBlock::paragraph(text::joined(pending, " ")));
        pending.clear();
    };
    const auto emitCode = [&] {
        blocks.push_back(NoteBlock::code(text::joined(codeLines, "\n")));
        codeLines.clear();
    };

    std::size_t i = 0;
    while (i < lines.size()) {
        const auto& raw = lines[i];
        const bool isLast = i + 1 == lines.size();
        lineMap[i] = blockCount();
        if (raw == "```") {
            if (inCode) emitCode();
            else emitParagraph();
            inCode = !inCode;
            if (inCode && isLast) emitCode();
            ++i;
            continue;
        }
        if (inCode) {
            codeLines.push_back(raw);
            if (isLast) emitCode();
            ++i;
            continue;
        }
        const auto trimmedLine = text::trimmedHorizontal(raw);
        if (trimmedLine.empty()) {
            emitParagraph();
        } else if (trimmedLine == "<details>" || trimmedLine == "</details>") {
            // dropped; a paragraph around it stays open
        } else if (startsWith(trimmedLine, "<summary>") && text::endsWith(trimmedLine, "</summary>") &&
                   trimmedLine.size() >= 19) {
            emitParagraph();
            lineMap[i] = blockCount();
            blocks.push_back(NoteBlock::heading(3, trimmedLine.substr(9, trimmedLine.size() - 19)));
        } else if (isStandaloneHTMLTag(trimmedLine)) {
            // dropped
        } else if (raw == "---") {
            emitParagraph();
            blocks.push_back(NoteBlock::rule());
        } else if (const auto h = heading(raw)) {
            emitParagraph();
            lineMap[i] = blockCount();
            blocks.push_back(NoteBlock::heading(h->level, h->text));
        } else if (isBulletLine(raw)) {
            emitParagraph();
            std::vector<NoteBullet> items;
            while (i < lines.size()) {
                const auto& line = lines[i];
                if (isBulletLine(line)) {
                    auto split = checkboxSplit(bulletBody(line));
                    items.emplace_back(std::move(split.text), std::vector<std::string>{}, split.checked, 0);
                } else if (const auto sub = subBulletText(line)) {
                    items.back().nestedItems.emplace_back(*sub, std::vector<std::string>{}, std::nullopt, 1);
                } else {
                    break;
                }
                lineMap[i] = blockCount();
                ++i;
            }
            blocks.push_back(NoteBlock::bulletList(std::move(items)));
            continue;
        } else if (orderedItemText(raw)) {
            emitParagraph();
            std::vector<std::string> items;
            while (i < lines.size()) {
                const auto item = orderedItemText(lines[i]);
                if (!item) break;
                items.push_back(*item);
                lineMap[i] = blockCount();
                ++i;
            }
            blocks.push_back(NoteBlock::ordered(std::move(items)));
            continue;
        } else if (isQuoteLine(raw)) {
            emitParagraph();
            std::vector<std::string> quoted;
            while (i < lines.size() && isQuoteLine(lines[i])) {
                quoted.push_back(lines[i].substr(2));
                lineMap[i] = blockCount();
                ++i;
            }
            blocks.push_back(NoteBlock::quote(text::joined(quoted, "\n")));
            continue;
        } else {
            pending.push_back(trimmedLine);
        }
        ++i;
    }
    emitParagraph();
    return result;
}

std::vector<NoteBlock> parseBlocks(std::string_view text) { return parseBlocksWithLineMap(text).blocks; }

namespace {
bool isTitleBlock(const NoteBlock& block) { return block.kind == NoteBlock::Kind::heading && block.level == 1; }
} // namespace

std::vector<NoteBlock> blocksSkippingRedundantTitle(std::string_view text) {
    auto blocks = parseBlocks(text);
    if (!blocks.empty() && isTitleBlock(blocks.front())) blocks.erase(blocks.begin());
    return blocks;
}

bool skipsRedundantTitle(std::string_view text) {
    const auto blocks = parseBlocks(text);
    return !blocks.empty() && isTitleBlock(blocks.front());
}

std::vector<NoteHeading> headingOutline(std::string_view text) {
    std::vector<NoteHeading> outline;
    const auto blocks = blocksSkippingRedundantTitle(text);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].kind != NoteBlock::Kind::heading) continue;
        auto title = text::trimmed(blocks[i].text);
        if (!title.empty()) outline.push_back({static_cast<int>(i), blocks[i].level, std::move(title)});
    }
    return outline;
}

std::vector<ChecklistItem> checklistItems(std::string_view text) {
    std::vector<ChecklistItem> items;
    int list = 0;
    for (const auto& block : blocksSkippingRedundantTitle(text)) {
        if (block.kind != NoteBlock::Kind::bullets) continue;
        int item = 0;
        for (const auto& bullet : block.bullets) {
            if (!bullet.checked) continue;
            items.push_back({list, item++, bullet.text, *bullet.checked});
        }
        ++list;
    }
    return items;
}

std::optional<std::string> togglingChecklistItem(std::string_view source, int blockIndex, int itemIndex) {
    bool exists = false;
    for (const auto& item : checklistItems(source))
        if (item.blockIndex == blockIndex && item.itemIndex == itemIndex) exists = true;
    if (!exists) return std::nullopt;

    auto lines = NoteLines::splitKeepingBreaks(source);
    bool inCode = false;
    bool inRun = false;
    int list = -1;
    int item = 0;
    std::optional<std::size_t> target;
    for (std::size_t i = 0; i < lines.size() && !target; ++i) {
        const auto& line = lines[i].first;
        if (line == "```") {
            inCode = !inCode;
            inRun = false;
            continue;
        }
        if (inCode) continue;
        if (isBulletLine(line)) {
            if (!inRun) {
                ++list;
                item = 0;
                inRun = true;
            }
            if (checkboxSplit(bulletBody(line)).checked) {
                if (list == blockIndex && item == itemIndex) target = i;
                else ++item;
            }
        } else if (subBulletText(line)) {
            // nested items keep the run going
        } else {
            inRun = false;
        }
    }
    if (!target) return std::nullopt;

    auto& line = lines[*target].first;
    const auto chars = text::toUtf32(line);
    std::size_t p = 2;
    while (p < chars.size() && text::isHorizontalWhitespace(chars[p])) ++p;
    if (p + 3 >= chars.size() || chars[p] != U'[' || chars[p + 2] != U']' || chars[p + 3] != U' ') return std::nullopt;
    auto toggled = chars;
    if (chars[p + 1] == U' ') toggled[p + 1] = U'x';
    else if (chars[p + 1] == U'x' || chars[p + 1] == U'X') toggled[p + 1] = U' ';
    else return std::nullopt;
    line = text::toUtf8(toggled);

    std::string out;
    for (const auto& [text, terminator] : lines) out += text + terminator;
    return out;
}

std::vector<std::string> bulletsUnderHeading(std::string_view wanted, std::string_view source) {
    const auto target = text::lowercased(text::trimmedHorizontal(wanted));
    std::vector<std::string> collected;
    bool collecting = false;
    bool lastHeadingMatched = false;
    for (const auto& block : parseBlocks(source)) {
        if (block.kind == NoteBlock::Kind::heading) {
            if (lastHeadingMatched && block.level <= 2) break;
            const bool matches = text::lowercased(text::trimmedHorizontal(block.text)) == target;
            collecting = matches;
            lastHeadingMatched = matches;
        } else if (block.kind == NoteBlock::Kind::bullets && collecting) {
            for (const auto& bullet : block.bullets) collected.push_back(bullet.text);
        }
    }
    return collected;
}

std::string plainText(std::string_view fragment) {
    static const text::IcuRegex trailingTime("\\s*`\\d{1,2}(?::\\d{2}){1,2}`\\s*$");
    static const text::IcuRegex inlineCode("`([^`]+)`");
    static const text::IcuRegex bold("\\*\\*([^*]+)\\*\\*");
    static const text::IcuRegex emphasis("(?<!\\*)\\*([^*]+)\\*(?!\\*)");
    auto out = trailingTime.replaceFirst(fragment, "");
    out = inlineCode.replaceAll(out, "$1");
    out = bold.replaceAll(out, "$1");
    out = emphasis.replaceAll(out, "$1");
    return text::trimmedHorizontal(out);
}

std::string plainTextDocument(std::string_view source) {
    std::vector<std::string> lines;
    for (const auto& block : parseBlocks(source)) {
        switch (block.kind) {
        case NoteBlock::Kind::heading:
        case NoteBlock::Kind::paragraph:
        case NoteBlock::Kind::quote:
            lines.push_back(plainText(block.text));
            break;
        case NoteBlock::Kind::bullets:
            for (const auto& bullet : block.bullets) {
                lines.push_back("\u2022 " + plainText(bullet.text));
                for (const auto& nested : bullet.nestedItems) lines.push_back("   - " + plainText(nested.text));
            }
            break;
        case NoteBlock::Kind::ordered:
            for (std::size_t n = 0; n < block.items.size(); ++n)
                lines.push_back(std::to_string(n + 1) + ". " + plainText(block.items[n]));
            break;
        case NoteBlock::Kind::code:
            lines.push_back(block.text);
            break;
        case NoteBlock::Kind::rule:
            continue;
        }
        lines.emplace_back();
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return text::joined(lines, "\n");
}

} // namespace MarkdownNoteParser
} // namespace lumivane
