#include "core/Gemma/GemmaLayout.h"

#include "core/Processing/EnhancementPromptBuilder.h"
#include "core/Transcripts/TranscriptTurns.h"
#include "core/base/Text.h"

#include <algorithm>

namespace lumivane {

namespace GemmaLayout {

namespace {

template <typename T>
void addOnce(std::vector<T>& list, const T& value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

} // namespace

std::string stableLabel(MeetingCaptureMode mode, AudioChannel channel) {
    if (mode == MeetingCaptureMode::inPerson) return "Room";
    return channel == AudioChannel::system ? "Them" : "Me";
}

Prepared::Prepared(const std::vector<TranscriptSegment>& segments, MeetingCaptureMode mode) {
    stable.reserve(segments.size());
    names.reserve(segments.size());
    for (const auto& segment : segments) {
        const auto label = stableLabel(mode, segment.channel);
        TranscriptSegment copy = segment;
        copy.speaker = label;
        copy.text = trimmedWhitespaceAndNewlines(segment.text);
        stable.push_back(std::move(copy));
        auto name = trimmedWhitespaceAndNewlines(segment.speaker);
        names.push_back(name.empty() ? label : name);
    }
}

Turns turns(const Prepared& prepared, std::int64_t first, std::int64_t last) {
    Turns result;
    if (prepared.isEmpty()) return result;
    last = std::min<std::int64_t>(last, static_cast<std::int64_t>(prepared.count()) - 1);
    first = std::max<std::int64_t>(first, 0);
    if (last < first) return result;
    const auto begin = static_cast<std::size_t>(first);
    const auto end = static_cast<std::size_t>(last) + 1;
    const std::vector<TranscriptSegment> slice(prepared.stable.begin() + static_cast<std::ptrdiff_t>(begin),
                                               prepared.stable.begin() + static_cast<std::ptrdiff_t>(end));
    for (const auto& turn : TranscriptTurns::numberWithMembers(slice)) {
        TurnVoices voices{turn.turn.speaker, {}};
        for (const auto member : turn.members) addOnce(voices.names, prepared.names[begin + member]);
        result.turns.push_back(turn.turn);
        result.voices.push_back(std::move(voices));
    }
    return result;
}

std::string idRanges(const std::vector<std::int64_t>& ids) {
    std::string text;
    std::size_t i = 0;
    while (i < ids.size()) {
        std::size_t j = i;
        while (j + 1 < ids.size() && ids[j + 1] == ids[j] + 1) ++j;
        if (!text.empty()) text += ", ";
        text += std::to_string(ids[i]);
        if (j > i) text += "-" + std::to_string(ids[j]);
        i = j + 1;
    }
    return text;
}

std::string whoSpoke(const std::vector<TurnVoices>& voices) {
    std::vector<std::string> labels;
    for (const auto& voice : voices) addOnce(labels, voice.label);
    std::vector<std::string> lines;
    for (const auto& label : labels) {
        std::vector<std::string> names;
        for (const auto& voice : voices) {
            if (voice.label != label) continue;
            for (const auto& name : voice.names) addOnce(names, name);
        }
        if (names.empty() || (names.size() == 1 && names.front() == label)) continue;
        if (names.size() == 1) {
            lines.push_back("- " + label + ": " + names.front());
            continue;
        }
        // The turn ids of each name, and the name heard in the most turns (the earlier on a tie).
        std::vector<std::vector<std::int64_t>> turnsOf(names.size());
        for (std::size_t position = 0; position < voices.size(); ++position) {
            if (voices[position].label != label) continue;
            for (std::size_t n = 0; n < names.size(); ++n) {
                const auto& held = voices[position].names;
                if (std::find(held.begin(), held.end(), names[n]) != held.end()) {
                    turnsOf[n].push_back(static_cast<std::int64_t>(position) + 1);
                }
            }
        }
        std::size_t main = 0;
        for (std::size_t n = 1; n < names.size(); ++n) {
            if (turnsOf[n].size() > turnsOf[main].size()) main = n;
        }
        std::string line = "- " + label + ": " + names[main] + " (the other turns)";
        for (std::size_t n = 0; n < names.size(); ++n) {
            if (n == main) continue;
            line += ", " + names[n] + " (" + (turnsOf[n].size() == 1 ? "turn" : "turns") + " " + idRanges(turnsOf[n]) + ")";
        }
        lines.push_back(line);
    }
    if (lines.empty()) return {};
    std::string block = "## Who spoke\n\nThe turns above are labeled by where the sound came from. The people behind "
                        "the labels:\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) block += "\n";
        block += lines[i];
    }
    return block;
}

Built build(const Prepared& prepared, std::int64_t first, std::int64_t last, const Context& context) {
    const auto range = turns(prepared, first, last);
    const EnhancementPromptBuilder builder(EnhancementPromptBuilder::currentTimeZone(), context.namesLine);
    auto prompt = builder.buildStreamingStable(context.meeting, range.turns, whoSpoke(range.voices), context.rawNotes,
                                               context.profile, context.meetingTemplate, context.language, context.style);
    return {std::move(prompt), range.turns};
}

std::string closedHead(const std::vector<TranscriptSegment>& segments, const MeetingMetadata& meeting, NoteStyle style,
                       const std::optional<MeetingTemplate>& meetingTemplate, const std::optional<std::string>& namesLine) {
    auto closed = TranscriptTurns::number(segments);
    if (!closed.empty()) closed.pop_back();
    const EnhancementPromptBuilder builder(EnhancementPromptBuilder::currentTimeZone(), namesLine);
    return builder.buildStreamingStable(meeting, closed, "", {}, std::nullopt, meetingTemplate, std::nullopt, style).head;
}

} // namespace GemmaLayout

} // namespace lumivane
