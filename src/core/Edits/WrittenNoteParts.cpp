#include "core/Edits/WrittenNoteParts.h"

#include "core/NoteLines.h"
#include "core/Notes/MarkdownNoteParser.h"
#include "core/Notes/NoteMarkdownSyntax.h"
#include "core/text/UnicodeText.h"

#include <vector>

namespace lumivane {

namespace {

constexpr std::string_view summaryLine = "<summary>Full transcript (verbatim)</summary>";

using Lines = std::vector<std::pair<std::string, std::string>>;

std::string range(const Lines& lines, size_t from, size_t to)
{
    std::string out;
    for (size_t i = from; i < to; ++i) {
        out += lines[i].first;
        out += lines[i].second;
    }
    return out;
}

int32_t utf16Length(std::string_view text) { return static_cast<int32_t>(toUtf16(text).size()); }

} // namespace

WrittenNoteParts WrittenNoteParts::split(std::string_view text)
{
    const Lines lines = NoteLines::splitKeepingBreaks(text);
    std::vector<std::string> trimmed;
    for (const auto& [line, terminator] : lines) {
        trimmed.push_back(text::trimmedHorizontal(line));
    }

    size_t bodyStart = lines.size();
    bool titleSeen = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& line = trimmed[i];
        if (line.empty()) {
            continue;
        }
        if (!titleSeen && (line == "#" || line.starts_with("# "))) {
            titleSeen = true;
            continue;
        }
        if (line.starts_with(">") && (text::contains(line, preambleMark) || text::contains(line, macPreambleMark))) {
            continue;
        }
        bodyStart = i;
        break;
    }

    size_t tailStart = lines.size();
    for (size_t i = lines.size(); i-- > 0;) {
        if (trimmed[i] != summaryLine) {
            continue;
        }
        if (i < bodyStart) {
            break;
        }
        size_t blockStart = i;
        if (i != bodyStart) {
            for (size_t j = i; j-- > bodyStart;) {
                if (trimmed[j].starts_with("<details>")) {
                    blockStart = j;
                    break;
                }
            }
        }
        tailStart = blockStart;
        while (tailStart > bodyStart && trimmed[tailStart - 1].empty()) {
            --tailStart;
        }
        break;
    }
    return {range(lines, 0, bodyStart), range(lines, bodyStart, tailStart), range(lines, tailStart, lines.size())};
}

std::string WrittenNoteParts::joined(std::string_view newBody) const { return head + std::string(newBody) + tail; }

int32_t WrittenNoteParts::caret(int shownBlock) const
{
    const auto map = MarkdownNoteParser::parseBlocksWithLineMap(body).lineMap;
    const Lines lines = NoteLines::splitKeepingBreaks(body);
    int32_t offset = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto& [line, terminator] = lines[i];
        const int32_t lineLength = utf16Length(line);
        if (i < map.size() && map[i] == shownBlock && !text::trimmedHorizontal(line).empty()) {
            return offset + lineLength;
        }
        offset += lineLength + utf16Length(terminator);
    }
    return utf16Length(body);
}

} // namespace lumivane
