#include "core/Notes/NoteTitle.h"

#include "core/Links/NoteLinks.h"
#include "core/Models/MeetingMetadata.h"
#include "core/NoteLines.h"
#include "core/text/IcuRegex.h"
#include "core/text/UnicodeText.h"

namespace lumivane::NoteTitle {

namespace {

std::string collapsed(std::string_view text)
{
    return text::joined(text::splitOnWhitespace(text), " ");
}

std::string removingLeading(const text::IcuRegex& pattern, const std::string& text)
{
    return pattern.replaceFirst(text, "");
}

} // namespace

std::optional<std::string> fromText(std::string_view text)
{
    for (const auto& line : NoteLines::split(text)) {
        if (auto candidate = clean(line)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<std::string> clean(std::string_view line)
{
    static const text::IcuRegex timeTag(R"(^\[t=[^\]]+\]\s?)");
    static const text::IcuRegex quoteMarker(R"(^>+\s*)");
    static const text::IcuRegex listMarker(R"(^(?:[-*+]|\d{1,4}[.)])\s+)");
    static const text::IcuRegex todoBox(R"(^\[[ xX]?\]\s*)");
    static const text::IcuRegex headingMarker(R"(^#{1,6}\s+)");

    auto result = text::trimmedHorizontal(NoteLinks::plainText(line));
    result = collapsed(removingLeading(timeTag, result));
    if (result == "Marked moment") {
        return std::nullopt;
    }
    for (const auto* marker : {&quoteMarker, &listMarker, &todoBox, &headingMarker}) {
        result = removingLeading(*marker, result);
    }
    result = collapsed(result);
    if (result.empty() || !text::containsLetterOrNumber(result)) {
        return std::nullopt;
    }
    if (text::graphemeCount(result) <= static_cast<size_t>(maximumLength)) {
        return result;
    }
    const auto head = text::prefixGraphemes(result, maximumLength);
    const auto space = head.rfind(' ');
    if (space == std::string::npos || text::graphemeCount(head.substr(0, space)) < 40) {
        return text::trimmedHorizontal(head);
    }
    return text::trimmedHorizontal(head.substr(0, space));
}

bool followsFirstLine(const MeetingMetadata& metadata)
{
    return metadata.isFreeNote() && !metadata.titleIsUserOwned;
}

} // namespace lumivane::NoteTitle
