#include "core/Ask/AskAnswerNoteSection.h"

#include "core/base/Text.h"
#include "core/text/Graphemes.h"
#include "core/text/IcuRegex.h"
#include "core/text/UnicodeText.h"

#include <vector>

namespace lumivane {

std::string AskAnswerNoteSection::title(const std::string& question) {
    std::vector<std::string> pieces;
    std::u32string current;
    for (const char32_t c : text::toUtf32(question)) {
        if (text::isLineBreak(c)) {
            if (!current.empty()) pieces.push_back(text::toUtf8(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) pieces.push_back(text::toUtf8(current));
    std::string result = trimmedWhitespaceAndNewlines(text::joined(pieces, " "));
    static const text::IcuRegex spaces(" {2,}");
    result = spaces.replaceAll(result, " ");
    if (graphemeCount(result) > titleLimit)
        result = text::trimmedHorizontal(text::prefixGraphemes(result, titleLimit)) + "...";
    return result.empty() ? "Answer" : result;
}

std::string AskAnswerNoteSection::withoutMomentMarkers(const std::string& text) {
    static const text::IcuRegex marker("[ \\t]*`(?:\\d{1,2}:)?\\d{1,2}:\\d{2}`");
    return marker.replaceAll(text, "");
}

std::string AskAnswerNoteSection::section(const std::string& question, const std::string& answer) {
    return "## " + title(question) + "\n\n" + trimmedWhitespaceAndNewlines(withoutMomentMarkers(answer)) + "\n";
}

std::string AskAnswerNoteSection::insertion(const std::string& question, const std::string& answer,
                                            const std::string& note) {
    const std::string made = section(question, answer);
    if (note.empty()) return made;
    const auto characters = text::graphemes(note);
    const auto count = characters.size();
    const bool endsWithTwo = count >= 2 && characters[count - 1] == "\n" && characters[count - 2] == "\n";
    if (endsWithTwo) return made;
    if (characters.back() == "\n") return "\n" + made;
    return "\n\n" + made;
}

std::optional<std::string> AskAnswerNoteSection::removing(const std::string& insertion, const std::string& note) {
    if (insertion.empty()) return std::nullopt;
    const auto noteCharacters = text::graphemes(note);
    const auto insertionCharacters = text::graphemes(insertion);
    if (insertionCharacters.size() > noteCharacters.size()) return std::nullopt;
    const std::size_t offset = noteCharacters.size() - insertionCharacters.size();
    for (std::size_t i = 0; i < insertionCharacters.size(); ++i)
        if (noteCharacters[offset + i] != insertionCharacters[i]) return std::nullopt;
    std::string kept;
    for (std::size_t i = 0; i < offset; ++i) kept += noteCharacters[i];
    return kept;
}

} // namespace lumivane
