#pragma once

#include "core/Models/TranscriptDocument.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumivane {

// Which language a meeting's note is written in: the user's choice, else a small detector over the
// transcript (writing system first, then the most common words of nine languages). Answers with the
// English name of the language, or nothing when the text is too short or too mixed to tell.
struct MeetingLanguage {
    static constexpr int minimumLetters = 20;
    static constexpr int minimumHits = 5;
    static const std::vector<std::pair<std::string, std::vector<std::string>>>& commonWords();

    static std::optional<std::string> promptLanguage(const std::optional<std::string>& chosen,
                                                     const std::vector<TranscriptSegment>& segments);
    static std::optional<std::string> name(const std::vector<TranscriptSegment>& segments);
    static std::optional<std::string> nameOfText(std::string_view text);
    static std::vector<std::string> words(std::string_view text);
};

} // namespace lumivane
