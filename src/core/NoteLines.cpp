#include "core/NoteLines.h"

#include "core/Notes/NoteTextLines.h"

namespace lumivane::NoteLines {

bool isBreak(std::string_view character)
{
    return character == "\n" || character == "\r" || character == "\r\n";
}

std::vector<std::string> split(std::string_view text) { return NoteTextLines::split(text); }

std::vector<std::pair<std::string, std::string>> splitKeepingBreaks(std::string_view text)
{
    return NoteTextLines::splitKeepingBreaks(text);
}

} // namespace lumivane::NoteLines
