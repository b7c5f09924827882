#include "core/Links/LumivaneLink.h"

#include "core/Transcription/Timecode.h"
#include "core/base/Text.h"
#include "core/text/UnicodeText.h"

#include <unicode/uchar.h>

#include <map>
#include <vector>

namespace lumivane {

namespace {

constexpr std::int64_t maximumMomentMilliseconds = LumivaneLink::maximumMomentSeconds * 1000;

std::string lowercasedAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The decoded path split at "/", empty parts dropped: leading, trailing and doubled slashes do not
// count. Nothing when the path does not decode.
std::optional<std::vector<std::string>> pathParts(const std::string& encodedPath) {
    const auto path = percentDecoded(encodedPath);
    if (!path) return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path->size()) {
        auto slash = path->find('/', start);
        if (slash == std::string::npos) slash = path->size();
        if (slash > start) parts.push_back(path->substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// Name to value, the first item with a value winning; items without "=" carry no value and are
// skipped. Nothing when an item does not decode.
std::optional<std::map<std::string, std::string>> queryTable(const std::optional<std::string>& query) {
    std::map<std::string, std::string> table;
    if (!query) return table;
    std::size_t start = 0;
    while (start <= query->size()) {
        auto amp = query->find('&', start);
        if (amp == std::string::npos) amp = query->size();
        const std::string_view item = std::string_view(*query).substr(start, amp - start);
        start = amp + 1;
        const auto equals = item.find('=');
        if (equals == std::string_view::npos) continue;
        const auto name = percentDecoded(item.substr(0, equals));
        const auto value = percentDecoded(item.substr(equals + 1));
        if (!name || !value) return std::nullopt;
        table.emplace(*name, *value);
    }
    return table;
}

std::optional<std::string> valueOf(const std::map<std::string, std::string>& table, const std::string& name) {
    const auto found = table.find(name);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

// Control (Cc) and format (Cf) characters have no place in a query someone can see.
bool hasControlOrFormatCharacter(std::string_view text) {
    for (const char32_t c : text::toUtf32(text)) {
        const auto category = u_charType(static_cast<UChar32>(c));
        if (category == U_CONTROL_CHAR || category == U_FORMAT_CHAR) return true;
    }
    return false;
}

std::optional<LumivaneLink> meetingForm(const std::vector<std::string>& parts,
                                        const std::map<std::string, std::string>& query) {
    if (parts.empty() || parts.size() > 2) return std::nullopt;
    const auto id = Uuid::parse(parts[0]);
    if (!id) return std::nullopt;
    std::optional<std::int64_t> moment;
    if (const auto t = valueOf(query, "t")) {
        moment = LumivaneLink::moment(*t);
        if (!moment) return std::nullopt;
    }
    if (parts.size() == 1) return LumivaneLink::meeting(*id, moment);
    if (parts[1] != "transcript") return std::nullopt;
    return LumivaneLink::transcript(*id, moment);
}

std::optional<LumivaneLink> recordForm(const std::vector<std::string>& parts,
                                       const std::map<std::string, std::string>& query) {
    if (parts.empty()) return LumivaneLink::record();
    if (parts.size() != 1 || (parts[0] != "resume" && parts[0] != "stop")) return std::nullopt;
    const auto value = valueOf(query, "meeting");
    const auto id = value ? Uuid::parse(*value) : std::nullopt;
    if (!id) return std::nullopt;
    return parts[0] == "resume" ? LumivaneLink::recordResume(*id) : LumivaneLink::recordStop(*id);
}

std::optional<LumivaneLink> searchForm(const std::map<std::string, std::string>& query) {
    std::string text = text::trimmed(valueOf(query, "q").value_or(""));
    // Refused, never shortened: a cut query would search for something nobody wrote.
    if (graphemeCount(text) > LumivaneLink::maximumQueryLength) return std::nullopt;
    if (hasControlOrFormatCharacter(text)) return std::nullopt;
    return LumivaneLink::search(std::move(text));
}

std::optional<LumivaneLink> askForm(const std::map<std::string, std::string>& query) {
    const auto value = valueOf(query, "meeting");
    if (!value) return LumivaneLink::ask();
    const auto id = Uuid::parse(*value);
    if (!id) return std::nullopt;
    return LumivaneLink::ask(*id);
}

// Whole decimal seconds with an optional sign; nothing for anything else, and a number too long
// to hold reads as out of range.
std::optional<std::optional<std::int64_t>> decimalSeconds(std::string_view value) {
    std::string_view digits = value;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    std::int64_t seconds = 0;
    bool overflowed = false;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        if (seconds > LumivaneLink::maximumMomentSeconds) overflowed = true;
        else seconds = seconds * 10 + (c - '0');
    }
    if (overflowed) return std::optional<std::int64_t>{};
    return std::optional<std::int64_t>{negative ? -seconds : seconds};
}

} // namespace

LumivaneLink LumivaneLink::meeting(const Uuid& id, std::optional<std::int64_t> momentMilliseconds) {
    return {Kind::meeting, id, momentMilliseconds, {}};
}
LumivaneLink LumivaneLink::transcript(const Uuid& id, std::optional<std::int64_t> momentMilliseconds) {
    return {Kind::transcript, id, momentMilliseconds, {}};
}
LumivaneLink LumivaneLink::folder(const Uuid& id) { return {Kind::folder, id, std::nullopt, {}}; }
LumivaneLink LumivaneLink::record() { return {Kind::record, std::nullopt, std::nullopt, {}}; }
LumivaneLink LumivaneLink::recordResume(const Uuid& meetingID) {
    return {Kind::recordResume, meetingID, std::nullopt, {}};
}
LumivaneLink LumivaneLink::recordStop(const Uuid& meetingID) {
    return {Kind::recordStop, meetingID, std::nullopt, {}};
}
LumivaneLink LumivaneLink::search(std::string query) {
    return {Kind::search, std::nullopt, std::nullopt, std::move(query)};
}
LumivaneLink LumivaneLink::ask(std::optional<Uuid> meetingID) { return {Kind::ask, meetingID, std::nullopt, {}}; }
LumivaneLink LumivaneLink::settings() { return {Kind::settings, std::nullopt, std::nullopt, {}}; }
LumivaneLink LumivaneLink::recentlyDeleted() { return {Kind::recentlyDeleted, std::nullopt, std::nullopt, {}}; }
LumivaneLink LumivaneLink::dozu() { return {Kind::dozu, std::nullopt, std::nullopt, {}}; }
LumivaneLink LumivaneLink::debugLibrary() { return {Kind::debugLibrary, std::nullopt, std::nullopt, {}}; }
LumivaneLink LumivaneLink::debugCapture() { return {Kind::debugCapture, std::nullopt, std::nullopt, {}}; }

std::optional<LumivaneLink> LumivaneLink::read(const ParsedURL& url, bool allowsDebug) {
    if (lowercasedAscii(url.scheme) != scheme) return std::nullopt;
    const std::string host = lowercasedAscii(url.host);
    if (host.empty()) return std::nullopt;
    const auto parts = pathParts(url.path);
    const auto query = queryTable(url.query);
    if (!parts || !query) return std::nullopt;

    const bool noParts = parts->empty();
    if (host == "meeting") return meetingForm(*parts, *query);
    if (host == "folder") {
        if (parts->size() != 1) return std::nullopt;
        const auto id = Uuid::parse((*parts)[0]);
        if (!id) return std::nullopt;
        return folder(*id);
    }
    if (host == "record") return recordForm(*parts, *query);
    if (host == "search") return noParts ? searchForm(*query) : std::nullopt;
    if (host == "ask") return noParts ? askForm(*query) : std::nullopt;
    if (host == "settings") return noParts ? std::optional(settings()) : std::nullopt;
    if (host == "recently-deleted") return noParts ? std::optional(recentlyDeleted()) : std::nullopt;
    if (host == "dozu") return noParts ? std::optional(dozu()) : std::nullopt;
    if (host == "debug" && allowsDebug && parts->size() == 1) {
        if ((*parts)[0] == "library") return debugLibrary();
        if ((*parts)[0] == "capture") return debugCapture();
    }
    return std::nullopt;
}

std::optional<LumivaneLink> LumivaneLink::read(std::string_view text, bool allowsDebug) {
    const auto url = parseURL(text);
    if (!url) return std::nullopt;
    return read(*url, allowsDebug);
}

std::string LumivaneLink::meetingURL(const Uuid& id, std::optional<std::int64_t> momentSeconds) {
    std::string url = std::string(scheme) + "://meeting/" + id.uuidString();
    if (momentSeconds && *momentSeconds >= 0) url += "?t=" + std::to_string(*momentSeconds);
    return url;
}

std::optional<std::int64_t> LumivaneLink::moment(std::string_view value) {
    if (const auto seconds = decimalSeconds(value)) {
        if (!*seconds || **seconds < 0 || **seconds > maximumMomentSeconds) return std::nullopt;
        return **seconds * 1000;
    }
    const auto milliseconds = Timecode::parse(value);
    if (!milliseconds || *milliseconds < 0 || *milliseconds > maximumMomentMilliseconds) return std::nullopt;
    return milliseconds;
}

std::optional<Uuid> LumivaneLink::targetMeetingID() const {
    switch (kind_) {
    case Kind::meeting:
    case Kind::transcript:
    case Kind::ask: return id_;
    default: return std::nullopt;
    }
}

} // namespace lumivane

std::size_t std::hash<lumivane::LumivaneLink>::operator()(const lumivane::LumivaneLink& link) const noexcept {
    std::size_t seed = static_cast<std::size_t>(link.kind());
    const auto combine = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    combine(link.identifier().has_value());
    if (link.identifier()) combine(std::hash<lumivane::Uuid>{}(*link.identifier()));
    combine(link.momentMilliseconds().has_value());
    if (link.momentMilliseconds()) combine(std::hash<std::int64_t>{}(*link.momentMilliseconds()));
    combine(std::hash<std::string>{}(link.query()));
    return seed;
}
