#include "core/Speakers/TranscriptSpeakerNames.h"

#include "core/text/UnicodeText.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace lumivane {

std::optional<std::int64_t> TranscriptSpeakerNames::voiceNumber(std::string_view label) {
    if (!label.starts_with(voicePrefix))
        return std::nullopt;
    std::string_view rest = label.substr(voicePrefix.size());
    if (rest.empty())
        return std::nullopt;
    bool negative = false;
    if (rest.front() == '+' || rest.front() == '-') {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // Read with the sign so that the most negative number still fits.
    std::string digits = negative ? "-" + std::string(rest) : std::string(rest);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

bool TranscriptSpeakerNames::isUnnamed(std::string_view label) {
    return label == them || label == room;
}

std::optional<std::string> TranscriptSpeakerNames::cleaned(std::string_view typed) {
    const std::string name = text::joined(text::splitOnWhitespace(typed), " ");
    if (name.empty() || !text::containsLetterOrNumber(name))
        return std::nullopt;
    if (text::lowercased(name) == "me")
        return std::nullopt;
    return text::prefixGraphemes(name, maximumNameLength);
}

std::vector<std::string> renameableSpeakers(const TranscriptDocument& document) {
    std::vector<std::string> labels;
    std::set<std::string, std::less<>> seen;
    for (const auto& segment : document.segments) {
        if (segment.speaker == TranscriptSpeakerNames::me)
            continue;
        if (seen.insert(segment.speaker).second)
            labels.push_back(segment.speaker);
    }
    return labels;
}

std::optional<TranscriptDocument> renamingSpeaker(const TranscriptDocument& document,
                                                  std::string_view oldLabel, std::string_view typed) {
    if (oldLabel == TranscriptSpeakerNames::me)
        return std::nullopt;
    const auto name = TranscriptSpeakerNames::cleaned(typed);
    if (!name || *name == oldLabel)
        return std::nullopt;
    const auto& segments = document.segments;
    const auto spokenBy = [&segments](std::string_view label) {
        return std::any_of(segments.begin(), segments.end(),
                           [label](const TranscriptSegment& segment) { return segment.speaker == label; });
    };
    if (!spokenBy(oldLabel))
        return std::nullopt;

    std::vector<TranscriptSpeaker> speakers = document.speakers().value_or(std::vector<TranscriptSpeaker>{});
    const bool taken =
        spokenBy(*name) || std::any_of(speakers.begin(), speakers.end(),
                                       [&name](const auto& speaker) { return speaker.name == *name; });

    std::vector<TranscriptSegment> lines;
    lines.reserve(segments.size());
    for (const auto& segment : segments) {
        if (segment.speaker == oldLabel) {
            lines.push_back(TranscriptSegment::make(segment.startMilliseconds, segment.endMilliseconds,
                                                    segment.channel, *name, segment.text));
        } else {
            lines.push_back(segment);
        }
    }

    const auto entry =
        std::find_if(speakers.begin(), speakers.end(),
                     [oldLabel](const TranscriptSpeaker& speaker) { return speaker.name == oldLabel; });
    if (entry != speakers.end()) {
        if (taken) {
            // The lines now belong to the speaker that already has the name.
            speakers.erase(entry);
        } else {
            TranscriptSpeaker renamed;
            renamed.name = *name;
            renamed.source = TranscriptSpeaker::Source::person;
            renamed.app = entry->app;
            renamed.originalName = entry->originalName ? entry->originalName : std::string(oldLabel);
            *entry = std::move(renamed);
        }
    } else if (!taken) {
        TranscriptSpeaker added;
        added.name = *name;
        added.source = TranscriptSpeaker::Source::person;
        added.originalName = std::string(oldLabel);
        speakers.push_back(std::move(added));
    }

    std::optional<std::vector<TranscriptSpeaker>> stored;
    if (!speakers.empty())
        stored = std::move(speakers);
    return TranscriptDocument(document.meetingID, std::move(lines), std::move(stored));
}

} // namespace lumivane
