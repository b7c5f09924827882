#include "core/Transcription/WhisperJSONParser.h"

#include "core/Transcription/Timecode.h"
#include "core/json/JSONReading.h"
#include "core/text/UnicodeText.h"

namespace lumivane {

WhisperJSONError WhisperJSONError::invalidTimestamp(int segment, const std::string& from, const std::string& to) {
    return WhisperJSONError(Case::invalidTimestamp, segment,
                            "whisper.cpp segment " + std::to_string(segment) + " has invalid timestamps `" + from +
                                "` \u2192 `" + to + "`.");
}

WhisperJSONError WhisperJSONError::reversedTimestamp(int segment, int64_t start, int64_t end) {
    return WhisperJSONError(Case::reversedTimestamp, segment,
                            "whisper.cpp segment " + std::to_string(segment) + " ends before it starts (" +
                                std::to_string(start) + " ms \u2192 " + std::to_string(end) + " ms).");
}

std::vector<TranscriptSegment> WhisperJSONParser::parse(std::string_view bytes, AudioChannel channel) {
    const auto root = parseJSONText(bytes);
    const JSONObjectReader response(root);
    const auto* transcription = response.find("transcription");
    if (!transcription || !transcription->is_array())
        response.fail("transcription", transcription ? "Expected an array." : "The member is missing.");

    // Every entry is decoded before any is used, as a strict decoder of the whole shape would.
    struct Item {
        std::string from, to, text;
    };
    std::vector<Item> items;
    for (std::size_t i = 0; i < transcription->size(); ++i) {
        const JSONObjectReader entry((*transcription)[i], "transcription[" + std::to_string(i) + "]");
        const auto* timestamps = entry.find("timestamps");
        if (!timestamps) entry.fail("timestamps", "The member is missing.");
        const JSONObjectReader times(*timestamps, entry.pathOf("timestamps"));
        items.push_back({times.string("from"), times.string("to"), entry.string("text")});
    }

    std::vector<TranscriptSegment> segments;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto text = text::trimmed(items[i].text);
        if (text.empty()) continue;
        const auto start = Timecode::parse(items[i].from);
        const auto end = Timecode::parse(items[i].to);
        const int index = static_cast<int>(i);
        if (!start || !end) throw WhisperJSONError::invalidTimestamp(index, items[i].from, items[i].to);
        if (*end < *start) throw WhisperJSONError::reversedTimestamp(index, *start, *end);
        segments.push_back(TranscriptSegment::make(*start, *end, channel, std::nullopt, text));
    }
    return segments;
}

} // namespace lumivane
