#pragma once

#include "core/Models/RawNote.h"

#include <optional>
#include <string_view>
#include <vector>

namespace lumivane {

// Reads raw-notes.md: one typed note per line, lines typed while recording tagged "[t=HH:MM:SS] ".
namespace RawNotesParser {

std::vector<RawNote> parse(std::string_view text);
// One line's note, or nothing for a blank line or a bare bullet or task box.
std::optional<RawNote> parseLine(std::string_view line);

} // namespace RawNotesParser
} // namespace lumivane
