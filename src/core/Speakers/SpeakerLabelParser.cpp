#include "core/Speakers/SpeakerLabelParser.h"

#include "core/text/IcuRegex.h"
#include "core/text/UnicodeText.h"

#include <array>
#include <memory>
#include <set>
#include <vector>

namespace lumivane {

namespace {

using text::IcuRegex;

std::string trimAscii(std::string_view text, std::string_view characters) {
    const auto begin = text.find_first_not_of(characters);
    if (begin == std::string_view::npos)
        return {};
    const auto end = text.find_last_not_of(characters);
    return std::string(text.substr(begin, end - begin + 1));
}

const std::set<std::string, std::less<>>& speakingStates() {
    static const std::set<std::string, std::less<>> words{"speaking",     "talking",           "is speaking",
                                                          "is talking",   "active speaker",    "speaking now",
                                                          "now speaking", "currently speaking"};
    return words;
}

const std::set<std::string, std::less<>>& selfTags() {
    static const std::set<std::string, std::less<>> words{"me", "you"};
    return words;
}

const std::set<std::string, std::less<>>& roleTags() {
    static const std::set<std::string, std::less<>> words{
        "host",      "co-host",   "cohost",      "guest",    "external", "unverified",
        "organizer", "organiser", "presenter",   "panelist", "attendee", "moderator",
        "speaker",   "pinned",    "spotlighted", "muted",    "unmuted"};
    return words;
}

constexpr std::array<std::string_view, 6> notSpeakingPhrases{
    "not speaking", "not talking", "stopped speaking", "stopped talking", "no one is", "nobody is"};

constexpr std::array<std::string_view, 19> participantStatusWords{
    "mute",    "video",      "camera",  "audio",      "host",      "guest",    "speaking",
    "talking", "hand",       "present", "pinned",     "spotlight", "external", "organizer",
    "signal",  "connection", "screen",  "microphone", "mic "};

constexpr std::array<std::string_view, 5> screenShareWords{"screen", "sharing", "shared content",
                                                           "presentation", "whiteboard"};

const std::set<std::string, std::less<>>& controlWords() {
    static const std::set<std::string, std::less<>> words{
        "mute",         "unmute",      "muted",     "unmuted",   "camera",     "microphone", "mic",
        "video",        "audio",       "share",     "sharing",   "screen",     "record",     "recording",
        "participants", "participant", "chat",      "reactions", "reaction",   "leave",      "end",
        "options",      "settings",    "meeting",   "button",    "toolbar",    "gallery",    "captions",
        "caption",      "join",        "menu",      "more",      "window",     "close",      "minimize",
        "fullscreen",   "raise",       "spotlight", "pin",       "unpin",      "layout",     "view",
        "zoom",         "meet",        "teams",     "webex",     "slack",      "huddle",     "speaking",
        "talking",      "speaker",     "speakers",  "host",      "security",   "apps",       "whiteboard",
        "breakout",     "rooms",       "invite",    "people",    "activities", "effects",    "background",
        "connected",    "connecting",  "waiting",   "lobby",     "admit",      "loading",    "notes",
        "transcript",   "minutes",     "seconds",   "elapsed",   "timer",      "everyone",   "others",
        "phone",        "dial",        "call",      "calling"};
    return words;
}

const std::vector<std::unique_ptr<IcuRegex>>& speakingPatterns() {
    static const auto patterns = [] {
        std::vector<std::unique_ptr<IcuRegex>> list;
        for (
            const char* pattern :
            {R"(^(.+?)\s+is\s+(?:now\s+|currently\s+)?(?:speaking|talking)\b)",
             R"(^(?:active speaker|now speaking|currently speaking|speaking now|speaking|talking)\s*[:,\-]\s*(.+)$)",
             R"(^(.+?)\s*\((?:speaking|talking|active speaker)\)$)",
             R"(^(.+?)\s+[-:]\s*(?:speaking|talking|active speaker)$)"}) {
            try {
                list.push_back(std::make_unique<IcuRegex>(pattern, IcuRegex::caseInsensitive));
            } catch (...) {
                // A pattern that does not compile is passed over.
            }
        }
        return list;
    }();
    return patterns;
}

const IcuRegex& trailingTagPattern() {
    static const IcuRegex pattern(R"(\s*\(([^()]*)\)$)");
    return pattern;
}

std::string normalized(std::string_view text) {
    std::string dashed;
    dashed.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // U+2013 and U+2014 are E2 80 93 and E2 80 94.
        if (i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xE2 &&
            static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0x93 ||
             static_cast<unsigned char>(text[i + 2]) == 0x94)) {
            dashed.push_back('-');
            i += 3;
        } else {
            dashed.push_back(text[i]);
            ++i;
        }
    }
    return text::joined(text::splitOnWhitespace(dashed), " ");
}

using text::contains;
using text::lowercased;

// Splits at any of the ASCII `separators`, trims spaces and tabs, drops empty pieces.
std::vector<std::string> pieces(std::string_view text, std::string_view separators) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
        std::string piece = trimAscii(text.substr(start, end - start), " \t");
        if (!piece.empty())
            result.push_back(std::move(piece));
        start = end + 1;
    }
    return result;
}

// The lower-cased words of a name: runs of letters, numbers and the ASCII apostrophe.
std::vector<std::string> nameWords(std::string_view name) {
    std::vector<std::string> words;
    std::string word;
    for (const char32_t c : text::toUtf32(text::lowercased(name))) {
        if (text::isLetterOrNumber(c) || c == U'\'') {
            text::appendUtf8(word, c);
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

} // namespace

std::optional<ObservedSpeaker> SpeakerLabelParser::speakingName(std::string_view label) {
    const std::string s = normalized(label);
    if (s.empty() || text::graphemeCount(s) > 200)
        return std::nullopt;
    const std::string lower = lowercased(s);
    if (!contains(lower, "speak") && !contains(lower, "talk"))
        return std::nullopt;
    for (const auto phrase : notSpeakingPhrases) {
        if (contains(lower, phrase))
            return std::nullopt;
    }

    for (const auto& pattern : speakingPatterns()) {
        const auto groups = pattern->firstMatch(s);
        if (!groups || groups->size() < 2)
            continue;
        return participantName((*groups)[1]);
    }

    const auto parts = pieces(s, ",|;");
    if (parts.size() >= 2) {
        for (std::size_t i = 1; i < parts.size(); ++i) {
            if (speakingStates().contains(lowercased(parts[i])))
                return participantName(parts[0]);
        }
    }
    return std::nullopt;
}

std::optional<ObservedSpeaker> SpeakerLabelParser::participantName(std::string_view text) {
    const std::string s = normalized(text);
    std::string candidate = s;
    const auto parts = pieces(s, ",");
    if (parts.size() >= 2) {
        bool hasStatus = false;
        for (std::size_t i = 1; i < parts.size() && !hasStatus; ++i) {
            const std::string lower = lowercased(parts[i]);
            for (const auto word : participantStatusWords) {
                if (contains(lower, word)) {
                    hasStatus = true;
                    break;
                }
            }
        }
        if (hasStatus)
            candidate = parts[0];
    }

    bool isSelf = false;
    while (true) {
        const auto groups = trailingTagPattern().firstMatch(candidate);
        if (!groups || groups->empty() || (*groups)[0].size() > candidate.size())
            break;
        const std::string& matched = (*groups)[0];
        const std::string tag = lowercased(trimAscii(matched, " ()"));
        if (selfTags().contains(tag)) {
            isSelf = true;
        } else if (!roleTags().contains(tag) && !contains(tag, "/")) {
            break;
        }
        candidate.resize(candidate.size() - matched.size());
    }

    const std::string name = trimAscii(candidate, " -:,");
    const std::string lower = lowercased(name);
    if (lower == "you" || lower == "me")
        return ObservedSpeaker(name, true);
    if (isPlausibleName(name))
        return ObservedSpeaker(name, isSelf);
    return std::nullopt;
}

bool SpeakerLabelParser::isPlausibleName(std::string_view text) {
    const std::size_t length = text::graphemeCount(text);
    if (length < 1 || length > 80)
        return false;
    if (!text::containsLetter(text))
        return false;
    const auto words = nameWords(text);
    if (words.empty() || words.size() > 6)
        return false;
    for (const auto& word : words) {
        if (controlWords().contains(word))
            return false;
    }
    return true;
}

bool SpeakerLabelParser::looksLikeScreenShare(std::string_view text) {
    const std::string lower = lowercased(text);
    for (const auto word : screenShareWords) {
        if (contains(lower, word))
            return true;
    }
    return false;
}

} // namespace lumivane
