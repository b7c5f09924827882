#include "core/OnDeviceNotes/TranscriptSentenceSplitter.h"

#include "core/base/Text.h"
#include "core/text/Graphemes.h"
#include "core/text/UnicodeText.h"

namespace lumivane::TranscriptSentenceSplitter {

std::vector<std::string> splitOnTerminalPunctuation(std::string_view text) {
    const auto characters = text::graphemes(text);
    std::vector<std::string> pieces;
    std::string current;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const auto& character = characters[i];
        current += character;
        bool ends = character == "!" || character == "?";
        if (character == ".") {
            // Decimal points ("3.5", "1.000") stay inside their number.
            const bool between = i > 0 && i + 1 < characters.size() &&
                                 text::isNumber(text::firstScalar(characters[i - 1])) &&
                                 text::isNumber(text::firstScalar(characters[i + 1]));
            ends = !between;
        }
        if (ends) {
            pieces.push_back(std::move(current));
            current.clear();
        }
    }
    if (!isBlank(current)) pieces.push_back(std::move(current));
    return pieces;
}

std::vector<NumberedSentence> split(const std::vector<TranscriptSegment>& segments) {
    std::vector<NumberedSentence> sentences;
    std::int64_t next = 1;
    for (const auto& segment : segments) {
        for (const auto& piece : splitOnTerminalPunctuation(segment.text)) {
            auto trimmed = trimmedWhitespaceAndNewlines(piece);
            if (trimmed.empty()) continue;
            sentences.push_back({next++, segment.startMilliseconds, segment.speaker, std::move(trimmed)});
        }
    }
    return sentences;
}

} // namespace lumivane::TranscriptSentenceSplitter
