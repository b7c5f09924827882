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
    if (const auto* source = reader.find("source"); source != nullptr && source->is_string()) {
        speaker.source = fromRaw<Source>(source->get<std::string>()).value_or(Source::person);
    }
    speaker.app = reader.optionalString("app");
    speaker.originalName = reader.optionalString("originalName");
    return speaker;
}

} // namespace lumivane
