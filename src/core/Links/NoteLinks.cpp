#include "core/Links/NoteLinks.h"

#include "core/Links/NoteLinksText.h"

namespace lumivane {

namespace note_links_text {

icu::UnicodeString utf16(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

namespace {

bool isBlankUnit(char16_t unit) { return unit == u' ' || unit == u'\t'; }

// Three backquotes or three tildes after at most three spaces; what follows them does not matter.
bool isFenceLine(const icu::UnicodeString& text, int32_t start, int32_t end) {
    int32_t i = start;
    while (i < end && i - start < 3 && text.charAt(i) == u' ') ++i;
    if (end - i < 3) return false;
    const char16_t mark = text.charAt(i);
    if (mark != u'`' && mark != u'~') return false;
    return text.charAt(i + 1) == mark && text.charAt(i + 2) == mark;
}

// The link that starts with the "[" at `s` on the line ending before `e`.
std::optional<NoteLinkRef> readLink(const icu::UnicodeString& text, int32_t s, int32_t e) {
    int32_t close = s + 1;
    while (close < e) {
        const char16_t unit = text.charAt(close);
        if (unit == u'\\' && close + 1 < e) {
            close += 2;
            continue;
        }
        if (unit == u']') break;
        ++close;
    }
    if (close >= e || close == s + 1) return std::nullopt;
    if (close + 1 >= e || text.charAt(close + 1) != u'(' || close + 2 >= e) return std::nullopt;

    const int32_t destinationStart = close + 2;
    int32_t stop = destinationStart;
    while (stop < e) {
        const char16_t unit = text.charAt(stop);
        if (isBlankUnit(unit) || unit == u'(' || unit == u')') break;
        ++stop;
    }
    if (stop >= e || stop == destinationStart || text.charAt(stop) == u'(') return std::nullopt;

    int32_t last = stop;
    if (text.charAt(stop) != u')') {
        while (last < e && isBlankUnit(text.charAt(last))) ++last;
        if (last >= e) return std::nullopt;
        const char16_t quote = text.charAt(last);
        if (quote == u'"' || quote == u'\'') {
            if (last + 1 >= e) return std::nullopt;
            int32_t closing = last + 1;
            while (closing < e && text.charAt(closing) != quote) ++closing;
            if (closing >= e) return std::nullopt;
            last = closing + 1;
            while (last < e && isBlankUnit(text.charAt(last))) ++last;
            if (last >= e) return std::nullopt;
        }
        if (text.charAt(last) != u')') return std::nullopt;
    }

    NoteLinkRef link;
    link.range = NoteTextRange{s, last - s + 1};
    link.rawLabel = utf8(text.tempSubString(s + 1, close - s - 1));
    link.destination = utf8(text.tempSubString(destinationStart, stop - destinationStart));
    return link;
}

void scanLine(const icu::UnicodeString& text, int32_t start, int32_t end, std::vector<NoteLinkRef>& out) {
    int32_t i = start;
    while (i < end) {
        const char16_t unit = text.charAt(i);
        if (unit == u'[') {
            if (auto link = readLink(text, i, end)) {
                i = link->range.end();
                out.push_back(std::move(*link));
                continue;
            }
        } else if (unit == u'\\' && i + 1 < end) {
            // An escaped "[" never opens a link.
            i += 2;
            continue;
        }
        ++i;
    }
}

} // namespace

std::vector<NoteLinkRef> links(const icu::UnicodeString& text, bool includeFences) {
    std::vector<NoteLinkRef> found;
    const int32_t length = text.length();
    bool insideFence = false;
    int32_t start = 0;
    while (true) {
        int32_t end = start;
        while (end < length && text.charAt(end) != u'\n' && text.charAt(end) != u'\r') ++end;
        const bool fence = isFenceLine(text, start, end);
        if (includeFences || (!fence && !insideFence)) scanLine(text, start, end, found);
        // Any fence line closes an open block, whatever its mark and length.
        if (fence) insideFence = !insideFence;
        if (end >= length) break;
        start = end + 1;
        if (text.charAt(end) == u'\r' && start < length && text.charAt(start) == u'\n') ++start;
    }
    return found;
}

std::string rebuilt(const icu::UnicodeString& text, const std::vector<Replacement>& replacements) {
    icu::UnicodeString out;
    int32_t copied = 0;
    for (const Replacement& replacement : replacements) {
        out.append(text, copied, replacement.range.location - copied);
        out.append(replacement.text);
        copied = replacement.range.end();
    }
    out.append(text, copied, text.length() - copied);
    return utf8(out);
}

} // namespace note_links_text

std::string NoteLinkRef::label() const { return NoteLinks::unescapedLabel(rawLabel); }

std::optional<LumivaneLink> NoteLinkRef::target() const { return LumivaneLink::read(destination, true); }

namespace NoteLinks {

std::vector<NoteLinkRef> links(std::string_view text, bool includeFences) {
    return note_links_text::links(note_links_text::utf16(text), includeFences);
}

std::vector<NoteLinkTarget> meetingTargets(std::string_view text) {
    std::vector<NoteLinkTarget> targets;
    for (const NoteLinkRef& link : links(text, false)) {
        const auto url = parseURL(link.destination);
        if (!url) continue;
        const auto target = LumivaneLink::read(*url, true);
        if (!target) continue;
        const auto meetingID = target->targetMeetingID();
        if (!meetingID) continue;
        std::optional<std::int64_t> seconds;
        if (const auto milliseconds = target->momentMilliseconds()) seconds = *milliseconds / 1000;
        targets.push_back({*meetingID, seconds});
    }
    return targets;
}

std::string plainText(std::string_view text) {
    if (text.find("](") == std::string_view::npos) return std::string(text);
    const icu::UnicodeString units = note_links_text::utf16(text);
    const auto found = note_links_text::links(units, true);
    if (found.empty()) return std::string(text);
    std::vector<note_links_text::Replacement> replacements;
    replacements.reserve(found.size());
    for (const NoteLinkRef& link : found) replacements.push_back({link.range, note_links_text::utf16(link.label())});
    return note_links_text::rebuilt(units, replacements);
}

std::string unescapedLabel(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size() && (raw[i + 1] == '[' || raw[i + 1] == ']' || raw[i + 1] == '\\')) {
            out += raw[i + 1];
            ++i;
            continue;
        }
        out += raw[i];
    }
    return out;
}

std::string markdown(std::string_view label, std::string_view destination) {
    std::string out = "[";
    for (const char c : label) {
        if (c == '\n' || c == '\r') {
            out += ' ';
            continue;
        }
        if (c == '[' || c == ']' || c == '\\') out += '\\';
        out += c;
    }
    out += "](";
    out.append(destination);
    out += ")";
    return out;
}

} // namespace NoteLinks
} // namespace lumivane
