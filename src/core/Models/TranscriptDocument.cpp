#include "core/Models/TranscriptDocument.h"

#include "core/base/Text.h"
#include "core/json/JSONReading.h"

namespace lumivane {

TranscriptSegment TranscriptSegment::make(std::int64_t start, std::int64_t end, AudioChannel channel,
                                          std::optional<std::string> speaker, std::string_view text) {
    TranscriptSegment segment;
    segment.startMilliseconds = start;
    segment.endMilliseconds = end;
    segment.channel = channel;
    segment.speaker = speaker ? std::move(*speaker) : std::string(speakerLabel(channel));
    segment.text = trimmedWhitespaceAndNewlines(text);
    return segment;
}

nlohmann::json TranscriptSegment::toJSON() const {
    return {{"startMilliseconds", startMilliseconds},
            {"endMilliseconds", endMilliseconds},
            {"channel", std::string(rawValue(channel))},
            {"speaker", speaker},
            {"text", text}};
}

TranscriptSegment TranscriptSegment::fromJSON(const nlohmann::json& value) {
    const JSONObjectReader reader(value);
    TranscriptSegment segment;
    segment.startMilliseconds = reader.integer("startMilliseconds");
    segment.endMilliseconds = reader.integer("endMilliseconds");
    const auto channel = fromRaw<AudioChannel>(reader.string("channel"));
    if (!channel) reader.fail("channel", "Cannot initialize AudioChannel from invalid String value.");
    segment.channel = *channel;
    segment.speaker = reader.string("speaker");
    segment.text = reader.string("text");
    return segment;
}

TranscriptDocument::TranscriptDocument(Uuid id, std::vector<TranscriptSegment> segments_,
                                       std::optional<std::vector<TranscriptSpeaker>> speakers)
    : meetingID(id), segments(std::move(segments_)) {
    setSpeakers(std::move(speakers));
}

void TranscriptDocument::setSpeakers(std::optional<std::vector<TranscriptSpeaker>> speakers) {
    if (speakers && speakers->empty()) speakers.reset();
    speakers_ = std::move(speakers);
}

nlohmann::json TranscriptDocument::toJSON() const {
    nlohmann::json object = nlohmann::json::object();
    object["meetingID"] = meetingID.uuidString();
    auto list = nlohmann::json::array();
    for (const auto& segment : segments) list.push_back(segment.toJSON());
    object["segments"] = std::move(list);
    if (speakers_) {
        auto speakerList = nlohmann::json::array();
        for (const auto& speaker : *speakers_) speakerList.push_back(speaker.toJSON());
        object["speakers"] = std::move(speakerList);
    }
    return object;
}

TranscriptDocument TranscriptDocument::fromJSON(const nlohmann::json& value) {
    const JSONObjectReader reader(value);
    TranscriptDocument document;
    document.meetingID = reader.uuid("meetingID");
    if (reader.isAbsentOrNull("segments")) reader.fail("segments", "No value associated with key \"segments\".");
    const auto& segments = *reader.find("segments");
    if (!segments.is_array()) reader.fail("segments", "Expected to decode an array but found another value.");
    for (std::size_t i = 0; i < segments.size(); ++i) {
        try {
            document.segments.push_back(TranscriptSegment::fromJSON(segments[i]));
        } catch (const JSONDecodingError& error) {
            throw JSONDecodingError("segments[" + std::to_string(i) + "]" + (error.path().empty() ? "" : "." + error.path()),
                                    "The transcript line cannot be read.");
        }
    }
    if (const auto* speakers = reader.find("speakers"); speakers != nullptr && speakers->is_array()) {
        try {
            std::vector<TranscriptSpeaker> list;
            for (const auto& speaker : *speakers) list.push_back(TranscriptSpeaker::fromJSON(speaker));
            document.setSpeakers(std::move(list));
        } catch (const JSONDecodingError&) {
            document.setSpeakers(std::nullopt);
        }
    }
    return document;
}

} // namespace lumivane
