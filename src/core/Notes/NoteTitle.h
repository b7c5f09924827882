#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

struct MeetingMetadata;

// The title a free note draws from its first meaningful line until the user names it.
namespace NoteTitle {

inline constexpr int maximumLength = 80; // grapheme clusters
inline constexpr std::string_view placeholder = "Untitled";
inline constexpr double debounceSeconds = 2;

// The title of a whole text: the first line that yields a candidate.
std::optional<std::string> fromText(std::string_view text);
// The title candidate of one line: links reduced to labels, time tag and Markdown markers removed,
// white space collapsed, cut at a word within 80 characters.
std::optional<std::string> clean(std::string_view line);
// A free note whose title the user has not set.
bool followsFirstLine(const MeetingMetadata& metadata);

} // namespace NoteTitle
} // namespace lumivane
