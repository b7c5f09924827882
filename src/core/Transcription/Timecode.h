#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// The one text form of a position in a recording: HH:MM:SS, hours unbounded.
namespace Timecode {

// Negative times read as 0; milliseconds below a second are dropped, not rounded.
std::string format(int64_t milliseconds);

// Reads H:MM:SS with any number of hour digits and single-digit fields, and whisper's fractional
// seconds after "." or ","; nothing for anything else.
std::optional<int64_t> parse(std::string_view text);

} // namespace Timecode
} // namespace lumivane
