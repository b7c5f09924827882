#include "core/Speakers/TranscriptSpeaker.h"

#include "core/json/JSONReading.h"

namespace lumivane {

std::string_view rawValue(TranscriptSpeaker::Source source) {
    switch (source) {
    case TranscriptSpeaker::Source::meetingApp: return "meetingApp";
    case TranscriptSpeaker::Source::voice: return "voice";
    case TranscriptSpeaker::Source::person: return "person";
    }
    return "person";
}

template <>
std::optional<TranscriptSpeaker::Source> fromRaw<TranscriptSpeaker::Source>(std::string_view raw) {
    using Source = TranscriptSpeaker::Source;
    for (auto source : {Source::meetingApp, Source::voice, Source::person}) {
        if (rawValue(source) == raw) return source;
    }
    return std::nullopt;
}

nlohmann::json TranscriptSpeaker::toJSON() const {
    nlohmann::json object{{"name", name}, {"source", std::string(rawValue(source))}};
    if (app) object["app"] = *app;
    if (originalName) object["originalName"] = *originalName;
    return object;
}

TranscriptSpeaker TranscriptSpeaker::fromJSON(const nlohmann::json& value) {
    const JSONObjectReader reader(value);
    TranscriptSpeaker speaker;
    speaker.name = reader.string("name");
    // Any text other than the two machine-given sources, or none, is a name the user gave; a value
    // that is not text is a damaged entry.
    if (const auto source = reader.optionalString("source")) {
        speaker.source = fromRaw<Source>(*source).value_or(Source::person);
    }
    speaker.app = reader.optionalString("app");
    speaker.originalName = reader.optionalString("originalName");
    return speaker;
}

} // namespace lumivane
