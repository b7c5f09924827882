#pragma once

#include "core/Models/AudioChannel.h"
#include "core/Speakers/TranscriptSpeaker.h"
#include "core/base/Uuid.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumivane {

// One transcript line on the meeting's audio timeline.
struct TranscriptSegment {
    std::int64_t startMilliseconds = 0;
    std::int64_t endMilliseconds = 0;
    AudioChannel channel = AudioChannel::microphone;
    std::string speaker;
    std::string text;

    // A new line: `text` is trimmed of white space and line breaks; without a speaker the channel's
    // label ("Me", "Them") is used. Lines read from a file keep their text as stored.
    static TranscriptSegment make(std::int64_t startMilliseconds, std::int64_t endMilliseconds, AudioChannel channel,
                                  std::optional<std::string> speaker, std::string_view text);

    bool operator==(const TranscriptSegment&) const = default;

    nlohmann::json toJSON() const;
    static TranscriptSegment fromJSON(const nlohmann::json& value); // throws JSONDecodingError
};

// A meeting's transcript: transcript.json, transcript.partial.json, transcript.original.json.
class TranscriptDocument {
public:
    TranscriptDocument() = default;
    // An empty speaker list is stored as none.
    TranscriptDocument(Uuid meetingID, std::vector<TranscriptSegment> segments,
                       std::optional<std::vector<TranscriptSpeaker>> speakers = std::nullopt);

    Uuid meetingID;
    std::vector<TranscriptSegment> segments;

    const std::optional<std::vector<TranscriptSpeaker>>& speakers() const { return speakers_; }
    void setSpeakers(std::optional<std::vector<TranscriptSpeaker>> speakers);

    bool operator==(const TranscriptDocument&) const = default;

    nlohmann::json toJSON() const;
    // "meetingID" and "segments" are required and strict; a malformed "speakers" reads as none.
    static TranscriptDocument fromJSON(const nlohmann::json& value); // throws JSONDecodingError

private:
    std::optional<std::vector<TranscriptSpeaker>> speakers_;
};

} // namespace lumivane
