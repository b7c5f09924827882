#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Line cutting shared by the note readers here: breaks at LF, CR LF (one break) and lone CR; empty lines
// stay, so n breaks give n + 1 lines.
namespace lumivane::NoteTextLines {

std::vector<std::string> split(std::string_view text);
// (line, terminator) pairs; joining each line with its terminator gives the text back.
std::vector<std::pair<std::string, std::string>> splitKeepingBreaks(std::string_view text);

} // namespace lumivane::NoteTextLines
