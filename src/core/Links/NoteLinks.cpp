#include "core/Links/NoteLinks.h"

#include <optional>

namespace lumivane::NoteLinks {

namespace {

using Units = std::u16string;

bool isFenceLine(const Units& units, size_t start, size_t end)
{
    size_t at = start;
    for (int spaces = 0; spaces < 3 && at < end && units[at] == u' '; ++spaces) {
        ++at;
    }
    if (end - at < 3) {
        return false;
    }
    const char16_t mark = units[at];
    return (mark == u'`' || mark == u'~') && units[at + 1] == mark && units[at + 2] == mark;
}

std::optional<NoteLinkRef> linkAt(const Units& units, size_t start, size_t end)
{
    size_t at = start + 1;
    while (at < end && units[at] != u']') {
        at += units[at] == u'\\' && at + 1 < end ? 2 : 1;
    }
    if (at >= end || at == start + 1) {
        return std::nullopt;
    }
    const size_t labelEnd = at;
    if (at + 2 >= end || units[at + 1] != u'(') {
        return std::nullopt;
    }
    const size_t destinationStart = at + 2;
    at = destinationStart;
    while (at < end && units[at] != u' ' && units[at] != u'\t' && units[at] != u'(' && units[at] != u')') {
        ++at;
    }
    if (at >= end || at == destinationStart || units[at] == u'(') {
        return std::nullopt;
    }
    const size_t destinationEnd = at;
    if (units[at] != u')') {
        while (at < end && (units[at] == u' ' || units[at] == u'\t')) {
            ++at;
        }
        if (at >= end) {
            return std::nullopt;
        }
        if (units[at] == u'"' || units[at] == u'\'') {
            const char16_t quote = units[at];
            if (at + 1 >= end) {
                return std::nullopt;
            }
            ++at;
            while (at < end && units[at] != quote) {
                ++at;
            }
            if (at >= end) {
                return std::nullopt;
            }
            ++at;
            while (at < end && (units[at] == u' ' || units[at] == u'\t')) {
                ++at;
            }
            if (at >= end) {
                return std::nullopt;
            }
        }
        if (units[at] != u')') {
            return std::nullopt;
        }
    }
    NoteLinkRef link;
    link.range = NoteTextRange{static_cast<int32_t>(start), static_cast<int32_t>(at + 1 - start)};
    link.rawLabel = toUtf8(std::u16string_view(units).substr(start + 1, labelEnd - start - 1));
    link.destination = toUtf8(std::u16string_view(units).substr(destinationStart, destinationEnd - destinationStart));
    return link;
}

} // namespace

std::vector<NoteLinkRef> links(std::string_view text, bool includeFences)
{
    const auto units = toUtf16(text);
    std::vector<NoteLinkRef> found;
    bool insideFence = false;
    size_t lineStart = 0;
    while (true) {
        size_t lineEnd = lineStart;
        while (lineEnd < units.size() && units[lineEnd] != u'\n' && units[lineEnd] != u'\r') {
            ++lineEnd;
        }
        const bool fence = isFenceLine(units, lineStart, lineEnd);
        if (includeFences || (!fence && !insideFence)) {
            size_t at = lineStart;
            while (at < lineEnd) {
                if (units[at] == u'[') {
                    if (auto link = linkAt(units, at, lineEnd)) {
                        at = static_cast<size_t>(link->range.end());
                        found.push_back(std::move(*link));
                        continue;
                    }
                    ++at;
                } else if (units[at] == u'\\' && at + 1 < lineEnd) {
                    at += 2;
                } else {
                    ++at;
                }
            }
        }
        if (fence) {
            insideFence = !insideFence;
        }
        if (lineEnd >= units.size()) {
            break;
        }
        lineStart = lineEnd + (units[lineEnd] == u'\r' && lineEnd + 1 < units.size() && units[lineEnd + 1] == u'\n' ? 2 : 1);
    }
    return found;
}

std::string unescapedLabel(std::string_view raw)
{
    std::string label;
    for (size_t at = 0; at < raw.size(); ++at) {
        if (raw[at] == '\\' && at + 1 < raw.size() && (raw[at + 1] == '[' || raw[at + 1] == ']' || raw[at + 1] == '\\')) {
            label += raw[++at];
        } else {
            label += raw[at];
        }
    }
    return label;
}

std::string plainText(std::string_view text)
{
    if (text.find("](") == std::string_view::npos) {
        return std::string(text);
    }
    const auto found = links(text, true);
    if (found.empty()) {
        return std::string(text);
    }
    const auto units = toUtf16(text);
    std::u16string result;
    size_t at = 0;
    for (const auto& link : found) {
        result.append(units, at, static_cast<size_t>(link.range.location) - at);
        result += toUtf16(unescapedLabel(link.rawLabel));
        at = static_cast<size_t>(link.range.end());
    }
    result.append(units, at);
    return toUtf8(result);
}

std::string markdown(std::string_view label, std::string_view destination)
{
    std::string escaped;
    for (char c : label) {
        if (c == '\n' || c == '\r') {
            escaped += ' ';
            continue;
        }
        if (c == '[' || c == ']' || c == '\\') {
            escaped += '\\';
        }
        escaped += c;
    }
    return "[" + escaped + "](" + std::string(destination) + ")";
}

} // namespace lumivane::NoteLinks
