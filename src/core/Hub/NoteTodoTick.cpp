#include "core/Hub/NoteTodoTick.h"

#include "core/Notes/NoteMarkdownSyntax.h"

#include <algorithm>
#include <vector>

namespace lumivane::NoteTodoTick {

namespace {

std::vector<std::u16string> splitAtFeeds(const std::u16string& text)
{
    std::vector<std::u16string> lines;
    size_t start = 0;
    while (true) {
        const auto feed = text.find(u'\n', start);
        lines.push_back(text.substr(start, feed == std::u16string::npos ? std::u16string::npos : feed - start));
        if (feed == std::u16string::npos) {
            return lines;
        }
        start = feed + 1;
    }
}

std::u16string trimmedSpacesAndTabs(std::u16string_view s)
{
    size_t first = 0;
    size_t last = s.size();
    while (first < last && (s[first] == u' ' || s[first] == u'\t')) {
        ++first;
    }
    while (last > first && (s[last - 1] == u' ' || s[last - 1] == u'\t')) {
        --last;
    }
    return std::u16string(s.substr(first, last - first));
}

std::u16string todoText(const std::u16string& line, const NoteLineSyntax& syntax)
{
    return trimmedSpacesAndTabs(std::u16string_view(line).substr(static_cast<size_t>(syntax.markerLength)));
}

} // namespace

std::optional<int> line(std::string_view text, bool isChecked, int occurrence, std::string_view note)
{
    const auto wanted = trimmedSpacesAndTabs(toUtf16(text));
    const auto lines = splitAtFeeds(toUtf16(note));
    std::vector<int> candidates;
    bool inCode = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto syntax = NoteMarkdownSyntax::classify(std::u16string_view(lines[i]), inCode);
        if (syntax.kind.kind == NoteLineKind::Case::fence) {
            inCode = !inCode;
        }
        if (syntax.kind.kind == NoteLineKind::Case::todo && syntax.kind.checked == isChecked &&
            todoText(lines[i], syntax) == wanted) {
            candidates.push_back(static_cast<int>(i));
        }
    }
    if (candidates.empty()) {
        return std::nullopt;
    }
    const auto last = static_cast<int>(candidates.size()) - 1;
    return candidates[static_cast<size_t>(std::clamp(occurrence, 0, last))];
}

std::optional<Toggled> toggling(int lineIndex, std::string_view expectedText, std::string_view note)
{
    const auto text = toUtf16(note);
    auto lines = splitAtFeeds(text);
    if (lineIndex < 0 || static_cast<size_t>(lineIndex) >= lines.size()) {
        return std::nullopt;
    }
    int32_t start = 0;
    for (int i = 0; i < lineIndex; ++i) {
        start += static_cast<int32_t>(lines[static_cast<size_t>(i)].size()) + 1;
    }
    auto& target = lines[static_cast<size_t>(lineIndex)];
    const auto syntax = NoteMarkdownSyntax::classify(std::u16string_view(target), NoteMarkdownSyntax::isInsideCode(text, start));
    if (syntax.kind.kind != NoteLineKind::Case::todo || !syntax.checkboxRange) {
        return std::nullopt;
    }
    if (todoText(target, syntax) != trimmedSpacesAndTabs(toUtf16(expectedText))) {
        return std::nullopt;
    }
    const bool wasChecked = syntax.kind.checked;
    target[static_cast<size_t>(syntax.checkboxRange->location) + 1] = wasChecked ? u' ' : u'x';
    std::u16string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            joined += u'\n';
        }
        joined += lines[i];
    }
    return Toggled{toUtf8(joined), !wasChecked};
}

std::optional<Toggled> toggling(std::string_view text, bool isChecked, int occurrence, std::string_view note)
{
    const auto index = line(text, isChecked, occurrence, note);
    if (!index) {
        return std::nullopt;
    }
    return toggling(*index, text, note);
}

} // namespace lumivane::NoteTodoTick
