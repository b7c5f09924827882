#include "core/Transcripts/MarkedMoments.h"

#include "core/text/UnicodeText.h"

#include <algorithm>

namespace lumivane {

MarkedMoments::Split MarkedMoments::split(const std::vector<RawNote>& notes) {
    Split result;
    for (const auto& note : notes) {
        if (note.isTimed && note.text == markText)
            result.marks.push_back(note);
        else
            result.typed.push_back(note);
    }
    std::stable_sort(result.marks.begin(), result.marks.end(), [](const RawNote& a, const RawNote& b) {
        return a.timestampMilliseconds < b.timestampMilliseconds;
    });
    return result;
}

std::string MarkedMoments::removingSection(const std::string& note) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const auto end = note.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(note.substr(start));
            break;
        }
        lines.push_back(note.substr(start, end - start));
        start = end + 1;
    }
    std::size_t headingAt = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (text::trimmedHorizontal(lines[i]) == heading) {
            headingAt = i;
            break;
        }
    if (headingAt == lines.size()) return note;
    std::size_t endAt = lines.size();
    for (std::size_t i = headingAt + 1; i < lines.size(); ++i)
        if (lines[i].starts_with("## ")) {
            endAt = i;
            break;
        }
    std::vector<std::string> kept(lines.begin(), lines.begin() + static_cast<long>(headingAt));
    kept.insert(kept.end(), lines.begin() + static_cast<long>(endAt), lines.end());
    return text::joined(kept, "\n");
}

} // namespace lumivane
