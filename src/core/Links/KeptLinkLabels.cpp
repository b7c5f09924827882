#include "core/Links/KeptLinkLabels.h"

#include "core/Links/LumivaneLink.h"
#include "core/Links/NoteLinksText.h"
#include "core/Localization/Localization.h"

#include <unordered_map>

namespace lumivane::KeptLinkLabels {

namespace {

bool startsWithOwnScheme(std::string_view destination) {
    constexpr std::string_view prefix = "lumivane:";
    if (destination.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = destination[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool mustHide(const std::optional<LumivaneLink>& link, std::string_view destination, const IsKept& isKept) {
    if (!link) return startsWithOwnScheme(destination);
    if (const auto meetingID = link->targetMeetingID()) return isKept(*meetingID);
    return false;
}

icu::UnicodeString linkText(const std::string& label, const std::string& destination) {
    return note_links_text::utf16("[" + label + "](" + destination + ")");
}

} // namespace

const std::string& redactedLabel() {
    static const std::string label = L("A meeting");
    return label;
}

std::string redact(std::string_view text, const KeptMeetingLookup& library) {
    return redact(text, [&library](const Uuid& id) { return library.isKeptOrUnreadable(id); });
}

std::string redact(std::string_view text, const IsKept& isKept) {
    if (text.find("](") == std::string_view::npos) return std::string(text);
    const icu::UnicodeString units = note_links_text::utf16(text);
    std::vector<note_links_text::Replacement> replacements;
    for (const NoteLinkRef& link : note_links_text::links(units, true)) {
        const auto url = parseURL(link.destination);
        const auto target = url ? LumivaneLink::read(*url, true) : std::nullopt;
        if (!mustHide(target, link.destination, isKept)) continue;
        replacements.push_back({link.range, linkText(redactedLabel(), link.destination)});
    }
    if (replacements.empty()) return std::string(text);
    return note_links_text::rebuilt(units, replacements);
}

bool mustHideLabel(std::string_view destination, const IsKept& isKept) {
    return mustHide(LumivaneLink::read(destination, true), destination, isKept);
}

std::string restoreLabels(std::string_view text, std::string_view source) {
    std::unordered_map<std::string, std::string> labels;
    for (NoteLinkRef& link : NoteLinks::links(source, true)) labels.try_emplace(link.destination, std::move(link.rawLabel));

    const icu::UnicodeString units = note_links_text::utf16(text);
    std::vector<note_links_text::Replacement> replacements;
    for (const NoteLinkRef& link : note_links_text::links(units, true)) {
        if (link.rawLabel != redactedLabel()) continue;
        const auto label = labels.find(link.destination);
        if (label == labels.end()) continue;
        replacements.push_back({link.range, linkText(label->second, link.destination)});
    }
    if (replacements.empty()) return std::string(text);
    return note_links_text::rebuilt(units, replacements);
}

} // namespace lumivane::KeptLinkLabels
