#pragma once

#include "core/base/RawValue.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace lumivane {

// One speaker of a transcript and where the name came from.
struct TranscriptSpeaker {
    enum class Source { meetingApp, voice, person };

    std::string name;
    Source source = Source::person;
    std::optional<std::string> app;
    std::optional<std::string> originalName; // the name before its first rename

    bool operator==(const TranscriptSpeaker&) const = default;

    nlohmann::json toJSON() const;
    // "name" is required; a missing or unrecognised "source" reads as person. Throws JSONDecodingError.
    static TranscriptSpeaker fromJSON(const nlohmann::json& value);
};

std::string_view rawValue(TranscriptSpeaker::Source source);
template <>
std::optional<TranscriptSpeaker::Source> fromRaw<TranscriptSpeaker::Source>(std::string_view raw);

} // namespace lumivane
