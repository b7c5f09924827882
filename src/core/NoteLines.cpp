#include "core/NoteLines.h"

namespace lumivane::NoteLines {

bool isBreak(std::string_view character)
{
    return character == "\n" || character == "\r" || character == "\r\n";
}

std::vector<std::pair<std::string, std::string>> splitKeepingBreaks(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\n' || text[i] == '\r') {
            std::size_t breakLength = (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            lines.emplace_back(std::string(text.substr(start, i - start)), std::string(text.substr(i, breakLength)));
            i += breakLength;
            start = i;
        } else {
            ++i;
        }
    }
    lines.emplace_back(std::string(text.substr(start)), std::string());
    return lines;
}

std::vector<std::string> split(std::string_view text) {
    std::vector<std::string> lines;
    for (auto& [line, terminator] : splitKeepingBreaks(text)) lines.push_back(std::move(line));
    return lines;
}

} // namespace lumivane::NoteLines
