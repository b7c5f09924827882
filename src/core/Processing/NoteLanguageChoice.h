#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// The user's choice of note language: "same" (the meeting's own language) or one language code.
namespace NoteLanguageChoice {

inline constexpr std::string_view sameAsMeeting = "same";

// Trimmed and lower-cased; empty or "auto" reads as "same".
std::string normalized(std::string_view stored);
// "same", then an uncommon current choice, then the common transcription languages.
std::vector<std::string> options(std::string_view current);
// "Same as the meeting", the common language's name, or the locale's name for the code.
std::string label(std::string_view choice, std::string_view locale);
// The English language name prompts ask for; none for the meeting's own language.
std::optional<std::string> promptLanguage(std::string_view stored);

} // namespace NoteLanguageChoice
} // namespace lumivane
