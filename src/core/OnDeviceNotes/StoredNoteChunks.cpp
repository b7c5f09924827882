#include "core/OnDeviceNotes/StoredNoteChunks.h"

#include "core/base/SHA256.h"
#include "core/json/JSONReading.h"
#include "core/json/JSONWriter.h"

namespace lumivane {

namespace {

using json = nlohmann::json;
using ordered = nlohmann::ordered_json;

std::vector<std::int64_t> idsOf(const std::vector<NumberedSentence>& sentences) {
    std::vector<std::int64_t> ids;
    ids.reserve(sentences.size());
    for (const auto& sentence : sentences) ids.push_back(sentence.id);
    return ids;
}

std::string textsHash(const std::vector<NumberedSentence>& sentences) {
    std::vector<std::string> texts;
    texts.reserve(sentences.size());
    for (const auto& sentence : sentences) texts.push_back(sentence.text);
    return StoredNoteChunks::Entry::hash(texts);
}

std::string digestOf(const json& value) {
    std::string bytes;
    try {
        bytes = writeJSON(value, JSONWriteOptions{false, true, true});
    } catch (const std::exception&) {
        bytes.clear(); // a value JSON cannot hold hashes as nothing and then matches nothing real
    }
    return sha256Hex(bytes);
}

ordered orderedNotes(const MeetingNotes& notes) { return ordered::parse(notes.toJSON().dump()); }

MeetingNotes notesFrom(const json& value, const std::string& path) {
    try {
        return MeetingNotes::fromJSON(value);
    } catch (const JSONDecodingError& error) {
        throw JSONDecodingError(path + (error.path().empty() ? "" : "." + error.path()), error.what());
    }
}

std::vector<std::int64_t> readIDs(const JSONObjectReader& reader, const char* key) {
    const auto* found = reader.find(key);
    if (!found || !found->is_array()) throw JSONDecodingError(reader.pathOf(key), "Expected an array of integers.");
    std::vector<std::int64_t> ids;
    for (const auto& element : *found) {
        const auto id = jsonInteger(element);
        if (!id) throw JSONDecodingError(reader.pathOf(key), "Expected an array of integers.");
        ids.push_back(*id);
    }
    return ids;
}

const json& requiredArray(const JSONObjectReader& reader, const char* key) {
    const auto* found = reader.find(key);
    if (!found || !found->is_array()) throw JSONDecodingError(reader.pathOf(key), "Expected an array.");
    return *found;
}

const json* optionalArray(const JSONObjectReader& reader, const char* key) {
    const auto* found = reader.find(key);
    if (!found || found->is_null()) return nullptr;
    if (!found->is_array()) throw JSONDecodingError(reader.pathOf(key), "Expected an array.");
    return found;
}

const json& requiredObject(const JSONObjectReader& reader, const char* key) {
    const auto* found = reader.find(key);
    if (!found || !found->is_object()) throw JSONDecodingError(reader.pathOf(key), "Expected an object.");
    return *found;
}

} // namespace

StoredNoteChunks::Entry::Entry(std::int64_t index, const std::vector<NumberedSentence>& sentences, MeetingNotes notes)
    : index(index), sentenceIDs(idsOf(sentences)), sentenceTextsHash(textsHash(sentences)), notes(std::move(notes)) {}

bool StoredNoteChunks::Entry::matches(const std::vector<NumberedSentence>& sentences) const {
    return sentenceIDs == idsOf(sentences) && sentenceTextsHash == textsHash(sentences);
}

std::string StoredNoteChunks::Entry::hash(const std::vector<std::string>& texts) {
    std::string bytes;
    try {
        bytes = writeJSON(json(texts), JSONWriteOptions::compact());
    } catch (const std::exception&) {
        bytes.clear();
    }
    return sha256Hex(bytes);
}

StoredNoteChunks::WrittenChunk::WrittenChunk(std::string writerFingerprint, const std::vector<NumberedSentence>& sentences,
                                             const std::vector<RawNote>& typedNotes, std::optional<MeetingNotes> notes)
    : writerFingerprint(std::move(writerFingerprint)), sentenceIDs(idsOf(sentences)),
      sentenceTextsHash(textsHash(sentences)), typedNotesHash(StoredNoteChunks::digest(typedNotes)),
      notes(std::move(notes)) {}

bool StoredNoteChunks::WrittenChunk::matches(const std::string& fingerprint, const std::vector<NumberedSentence>& sentences,
                                             const std::vector<RawNote>& typedNotes) const {
    return writerFingerprint == fingerprint && sentenceIDs == idsOf(sentences) &&
           sentenceTextsHash == textsHash(sentences) && typedNotesHash == StoredNoteChunks::digest(typedNotes);
}

bool StoredNoteChunks::WrittenChunk::sameKey(const WrittenChunk& other) const {
    return writerFingerprint == other.writerFingerprint && sentenceIDs == other.sentenceIDs &&
           sentenceTextsHash == other.sentenceTextsHash && typedNotesHash == other.typedNotesHash;
}

StoredNoteChunks::MergeEntry::MergeEntry(std::string writerFingerprint, const std::vector<MeetingNotes>& input,
                                         MeetingNotes notes)
    : writerFingerprint(std::move(writerFingerprint)), inputHash(StoredNoteChunks::digest(input)),
      notes(std::move(notes)) {}

StoredNoteChunks::StoredNoteChunks(Uuid meetingID, std::string writerFingerprint, std::vector<Entry> entries)
    : meetingID(meetingID), writerFingerprint(std::move(writerFingerprint)), entries(std::move(entries)) {}

std::string StoredNoteChunks::digest(const std::vector<RawNote>& typedNotes) {
    json list = json::array();
    for (const auto& note : typedNotes) list.push_back(note.toJSON());
    return digestOf(list);
}

std::string StoredNoteChunks::digest(const std::vector<MeetingNotes>& notes) {
    json list = json::array();
    for (const auto& item : notes) list.push_back(item.toJSON());
    return digestOf(list);
}

ordered StoredNoteChunks::toJSON() const {
    ordered value = ordered::object();
    value["meetingID"] = meetingID.uuidString();
    value["writerFingerprint"] = writerFingerprint;
    ordered entryList = ordered::array();
    for (const auto& entry : entries) {
        ordered item = ordered::object();
        item["index"] = entry.index;
        item["sentenceIDs"] = entry.sentenceIDs;
        item["sentenceTextsHash"] = entry.sentenceTextsHash;
        item["notes"] = orderedNotes(entry.notes);
        entryList.push_back(std::move(item));
    }
    value["entries"] = std::move(entryList);
    if (written) {
        ordered list = ordered::array();
        for (const auto& chunk : *written) {
            ordered item = ordered::object();
            item["writerFingerprint"] = chunk.writerFingerprint;
            item["sentenceIDs"] = chunk.sentenceIDs;
            item["sentenceTextsHash"] = chunk.sentenceTextsHash;
            item["typedNotesHash"] = chunk.typedNotesHash;
            if (chunk.notes) item["notes"] = orderedNotes(*chunk.notes);
            list.push_back(std::move(item));
        }
        value["written"] = std::move(list);
    }
    if (merges) {
        ordered list = ordered::array();
        for (const auto& merge : *merges) {
            ordered item = ordered::object();
            item["writerFingerprint"] = merge.writerFingerprint;
            item["inputHash"] = merge.inputHash;
            item["notes"] = orderedNotes(merge.notes);
            list.push_back(std::move(item));
        }
        value["merges"] = std::move(list);
    }
    return value;
}

StoredNoteChunks StoredNoteChunks::fromJSON(const ordered& orderedValue) {
    const json value = json::parse(orderedValue.dump());
    const JSONObjectReader reader(value);
    StoredNoteChunks record;
    record.meetingID = reader.uuid("meetingID");
    record.writerFingerprint = reader.string("writerFingerprint");
    const auto& entries = requiredArray(reader, "entries");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const JSONObjectReader entry(entries[i], "entries[" + std::to_string(i) + "]");
        Entry item;
        const auto index = entry.find("index") ? jsonInteger(*entry.find("index")) : std::nullopt;
        if (!index) throw JSONDecodingError(entry.pathOf("index"), "Expected an integer.");
        item.index = *index;
        item.sentenceIDs = readIDs(entry, "sentenceIDs");
        item.sentenceTextsHash = entry.string("sentenceTextsHash");
        item.notes = notesFrom(requiredObject(entry, "notes"), entry.pathOf("notes"));
        record.entries.push_back(std::move(item));
    }
    if (const auto* written = optionalArray(reader, "written")) {
        record.written.emplace();
        for (std::size_t i = 0; i < written->size(); ++i) {
            const JSONObjectReader chunk((*written)[i], "written[" + std::to_string(i) + "]");
            WrittenChunk item;
            item.writerFingerprint = chunk.string("writerFingerprint");
            item.sentenceIDs = readIDs(chunk, "sentenceIDs");
            item.sentenceTextsHash = chunk.string("sentenceTextsHash");
            item.typedNotesHash = chunk.string("typedNotesHash");
            if (const auto* notes = chunk.find("notes"); notes && !notes->is_null())
                item.notes = notesFrom(*notes, chunk.pathOf("notes"));
            record.written->push_back(std::move(item));
        }
    }
    if (const auto* merges = optionalArray(reader, "merges")) {
        record.merges.emplace();
        for (std::size_t i = 0; i < merges->size(); ++i) {
            const JSONObjectReader merge((*merges)[i], "merges[" + std::to_string(i) + "]");
            MergeEntry item;
            item.writerFingerprint = merge.string("writerFingerprint");
            item.inputHash = merge.string("inputHash");
            item.notes = notesFrom(requiredObject(merge, "notes"), merge.pathOf("notes"));
            record.merges->push_back(std::move(item));
        }
    }
    return record;
}

} // namespace lumivane
