#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Lines of note text split at any of the three line breaks: LF, CR LF (one break) and a lone CR.
namespace lumivane::NoteLines {

// True for "\n", "\r" and "\r\n" (one user-perceived character).
bool isBreak(std::string_view character);
// Every line, empty ones included: a trailing break gives a final empty line, the empty text one.
std::vector<std::string> split(std::string_view text);
// (line, terminator) pairs covering the text in order; the last pair has an empty terminator.
// Joining every line with its terminator gives the text back exactly.
std::vector<std::pair<std::string, std::string>> splitKeepingBreaks(std::string_view text);

} // namespace lumivane::NoteLines
