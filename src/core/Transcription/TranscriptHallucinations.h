#pragma once

#include "core/Models/TranscriptDocument.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// What speech engines invent from silence and noise: runs of the same short line, caption credits and
// video sign-offs, music notes, ">>" turn markers and echoes of the engine's prompt.
namespace TranscriptHallucinations {

inline constexpr int repeatRunLength = 3;
inline constexpr int repeatMaximumWords = 8;
inline constexpr int64_t repeatMaximumGapMilliseconds = 5000;

// The cleaned line, or nothing when the whole line is to be dropped.
std::optional<std::string> cleanedText(std::string_view text, const std::optional<std::string>& prompt = std::nullopt);

// The segments without invented lines and runs of repeats; a changed line is trimmed.
std::vector<TranscriptSegment> clean(const std::vector<TranscriptSegment>& segments,
                                     const std::optional<std::string>& prompt = std::nullopt);
bool wouldChange(const std::vector<TranscriptSegment>& segments, const std::optional<std::string>& prompt = std::nullopt);
// A copy of the document cleaned without a prompt.
TranscriptDocument withoutHallucinations(const TranscriptDocument& document);

// Lower-case, diacritic-free runs of letters and numbers: the form every test here compares.
std::vector<std::string> normalizedWords(std::string_view text);

} // namespace TranscriptHallucinations
} // namespace lumivane
