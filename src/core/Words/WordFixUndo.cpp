#include "core/Words/WordFixUndo.h"

#include "core/json/JSONReading.h"

namespace lumivane {

std::string_view rawValue(WordFixUndo::Document document) {
    switch (document) {
    case WordFixUndo::Document::transcript: return "transcript";
    case WordFixUndo::Document::note: return "note";
    case WordFixUndo::Document::myNotes: return "myNotes";
    }
    return "transcript";
}

template <>
std::optional<WordFixUndo::Document> fromRaw<WordFixUndo::Document>(std::string_view raw) {
    for (auto document : {WordFixUndo::Document::transcript, WordFixUndo::Document::note, WordFixUndo::Document::myNotes}) {
        if (rawValue(document) == raw) return document;
    }
    return std::nullopt;
}

nlohmann::json WordFixUndo::toJSON() const {
    return {{"fix", fix.uuidString()}, {"doc", std::string(rawValue(doc))}, {"at", at}, {"n", n}};
}

WordFixUndo WordFixUndo::fromJSON(const nlohmann::json& value) {
    const JSONObjectReader reader(value);
    WordFixUndo undo;
    undo.fix = reader.uuid("fix");
    const auto document = fromRaw<Document>(reader.string("doc"));
    if (!document) reader.fail("doc", "Cannot initialize Document from invalid String value.");
    undo.doc = *document;
    undo.at = reader.integer("at");
    undo.n = reader.integer("n");
    return undo;
}

std::vector<WordFixUndo> WordFixUndo::lenientList(const nlohmann::json& object, std::string_view key) {
    std::vector<WordFixUndo> result;
    if (!object.is_object()) return result;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return result;
    for (const auto& element : *it) {
        try {
            auto undo = fromJSON(element);
            if (undo.at < 0 || undo.n < 0) continue;
            result.push_back(undo);
        } catch (const JSONDecodingError&) {
        }
    }
    return result;
}

} // namespace lumivane
