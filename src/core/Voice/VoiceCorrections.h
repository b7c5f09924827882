#pragma once

#include "core/Voice/VoiceCorrection.h"
#include "core/Words/WordFix.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// Whether the person fixed exactly one misheard word of text that Voice typed.
namespace VoiceCorrections {

inline constexpr double window = 60; // seconds after typing during which corrections are looked for

using KnownWordTest = std::function<bool(std::string_view)>;

std::optional<VoiceCorrection> correction(std::string_view typed, std::string_view now,
                                          const std::vector<WordFix>& existing,
                                          const KnownWordTest& isKnownWord = {});
// The words of `text` include `heard` exactly.
bool contains(std::string_view heard, std::string_view text);
// Split at white space, trimmed of surrounding punctuation (not apostrophes), empty pieces dropped.
std::vector<std::string> tokens(std::string_view text);
// Levenshtein distance over user-perceived characters.
size_t editDistance(const std::vector<std::string>& a, const std::vector<std::string>& b);
bool looksLikeFix(std::string_view heard, std::string_view fixed, const KnownWordTest& isKnownWord = {});

} // namespace VoiceCorrections
} // namespace lumivane
