#include "core/Transcripts/CleanTranscriptDocument.h"

#include "core/Words/WordFixLayer.h"
#include "core/base/SHA256.h"
#include "core/base/Text.h"
#include "core/json/JSONReading.h"
#include "core/json/JSONWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace lumivane {

namespace {

std::string withoutSeparators(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\x1F' && c != '\x1E')
            out += c;
    return out;
}

bool isValidIndex(std::int64_t index, std::size_t count) {
    return index >= 0 && static_cast<std::uint64_t>(index) < count;
}

std::int64_t integerMember(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end())
        throw JSONDecodingError(key, "missing");
    auto value = jsonInteger(*found);
    if (!value)
        throw JSONDecodingError(key, "not an integer");
    return *value;
}

const std::string& stringMember(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        throw JSONDecodingError(key, "not a string");
    return found->get_ref<const std::string&>();
}

CleanParagraph decodeParagraph(const nlohmann::json& value) {
    if (!value.is_object())
        throw JSONDecodingError("paragraphs", "not an object");
    CleanParagraph paragraph;
    paragraph.speaker = stringMember(value, "speaker");
    paragraph.startMilliseconds = integerMember(value, "startMilliseconds");
    paragraph.text = stringMember(value, "text");
    auto segments = value.find("segments");
    if (segments == value.end() || !segments->is_array())
        throw JSONDecodingError("segments", "not an array");
    for (const auto& index : *segments) {
        auto number = jsonInteger(index);
        if (!number)
            throw JSONDecodingError("segments", "not an integer");
        paragraph.segments.push_back(*number);
    }
    if (auto polished = value.find("polished"); polished != value.end() && !polished->is_null()) {
        if (!polished->is_boolean())
            throw JSONDecodingError("polished", "not a boolean");
        paragraph.polished = polished->get<bool>();
    }
    return paragraph;
}

} // namespace

std::string_view rawValue(CleanTranscriptDocument::Pass pass) {
    return pass == CleanTranscriptDocument::Pass::polished ? "polished" : "local";
}

template <>
std::optional<CleanTranscriptDocument::Pass> fromRaw<CleanTranscriptDocument::Pass>(std::string_view raw) {
    if (raw == "local")
        return CleanTranscriptDocument::Pass::local;
    if (raw == "polished")
        return CleanTranscriptDocument::Pass::polished;
    return std::nullopt;
}

CleanParagraph::CleanParagraph(std::string speaker, std::int64_t startMilliseconds, std::string text,
                               std::vector<std::int64_t> segments, std::optional<bool> polished)
    : speaker(std::move(speaker)), startMilliseconds(startMilliseconds), text(std::move(text)),
      segments(std::move(segments)), polished(polished == true ? std::optional<bool>(true) : std::nullopt) {}

CleanTranscriptDocument::CleanTranscriptDocument(Uuid meetingID, std::string rawHash, Pass pass,
                                                 std::vector<CleanParagraph> paragraphs)
    : meetingID(meetingID), rawHash(std::move(rawHash)), pass(pass), paragraphs(std::move(paragraphs)) {}

std::string CleanTranscriptDocument::rawHashOf(const std::vector<TranscriptSegment>& segments) {
    std::string buffer;
    for (const auto& segment : segments) {
        buffer += std::to_string(segment.startMilliseconds);
        buffer += '\x1F';
        buffer += std::to_string(segment.endMilliseconds);
        buffer += '\x1F';
        buffer += withoutSeparators(segment.speaker);
        buffer += '\x1F';
        buffer += withoutSeparators(segment.text);
        buffer += '\x1E';
    }
    return sha256Hex(buffer);
}

bool CleanTranscriptDocument::isFresh(const TranscriptDocument& transcript) const {
    return meetingID == transcript.meetingID &&
           rawHash == CleanTranscriptDocument::rawHashOf(transcript.segments);
}

std::string CleanTranscriptDocument::encoded() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& paragraph : paragraphs) {
        nlohmann::json object = nlohmann::json::object();
        if (paragraph.polished)
            object["polished"] = *paragraph.polished;
        object["segments"] = paragraph.segments;
        object["speaker"] = paragraph.speaker;
        object["startMilliseconds"] = paragraph.startMilliseconds;
        object["text"] = paragraph.text;
        list.push_back(std::move(object));
    }
    nlohmann::json root = nlohmann::json::object();
    root["meetingID"] = meetingID.uuidString();
    root["paragraphs"] = std::move(list);
    root["pass"] = std::string(rawValue(pass));
    root["rawHash"] = rawHash;
    root["version"] = version;
    return writeJSON(root, JSONWriteOptions::library());
}

std::optional<CleanTranscriptDocument> CleanTranscriptDocument::decode(std::string_view text) {
    try {
        auto root = tryParseJSONText(text);
        if (!root || !root->is_object())
            return std::nullopt;
        if (integerMember(*root, "version") != currentVersion)
            return std::nullopt;
        auto id = Uuid::parse(stringMember(*root, "meetingID"));
        if (!id)
            return std::nullopt;
        CleanTranscriptDocument document;
        document.meetingID = *id;
        document.rawHash = stringMember(*root, "rawHash");
        auto list = root->find("paragraphs");
        if (list == root->end() || !list->is_array())
            return std::nullopt;
        for (const auto& paragraph : *list)
            document.paragraphs.push_back(decodeParagraph(paragraph));
        // An unknown or missing pass reads as local: nothing of it is trusted as polished.
        if (auto pass = root->find("pass"); pass != root->end() && pass->is_string())
            document.pass = fromRaw<Pass>(pass->get_ref<const std::string&>()).value_or(Pass::local);
        return document;
    } catch (...) {
        return std::nullopt;
    }
}

std::string CleanTranscriptDocument::plainText() const {
    std::string out;
    for (const auto& paragraph : paragraphs) {
        if (paragraph.text.empty())
            continue;
        const std::int64_t ms = std::max<std::int64_t>(paragraph.startMilliseconds, 0);
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "[%02lld:%02lld:%02lld] ", static_cast<long long>(ms / 3600000),
                      static_cast<long long>(ms / 1000 % 3600 / 60), static_cast<long long>(ms / 1000 % 60));
        if (!out.empty())
            out += "\n\n";
        out += stamp;
        out += paragraph.speaker;
        out += ": ";
        out += paragraph.text;
    }
    return out;
}

std::set<std::size_t>
CleanTranscriptDocument::editedParagraphs(const WordFixLayer& layer,
                                          const std::vector<TranscriptSegment>& raw) const {
    std::set<std::size_t> edited;
    if (layer.lineEdits().empty())
        return edited;
    for (std::size_t i = 0; i < paragraphs.size(); ++i)
        for (auto index : paragraphs[i].segments)
            if (isValidIndex(index, raw.size()) &&
                layer.lineEdit(raw[static_cast<std::size_t>(index)]) != nullptr) {
                edited.insert(i);
                break;
            }
    return edited;
}

CleanTranscriptDocument CleanTranscriptDocument::fixed(const WordFixLayer& layer,
                                                       const std::vector<TranscriptSegment>* raw) const {
    const auto edited = raw ? editedParagraphs(layer, *raw) : std::set<std::size_t>{};
    if (layer.isEmpty() && edited.empty())
        return *this;
    std::vector<CleanParagraph> rebuilt;
    rebuilt.reserve(paragraphs.size());
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        const auto& paragraph = paragraphs[i];
        if (edited.contains(i)) {
            std::string text;
            for (auto index : paragraph.segments) {
                if (!isValidIndex(index, raw->size()))
                    continue;
                auto line = layer.segment((*raw)[static_cast<std::size_t>(index)]).text;
                if (line.empty())
                    continue;
                if (!text.empty())
                    text += ' ';
                text += line;
            }
            std::string speaker = paragraph.speaker;
            if (!paragraph.segments.empty() && isValidIndex(paragraph.segments.front(), raw->size()))
                if (const auto* edit =
                        layer.lineEdit((*raw)[static_cast<std::size_t>(paragraph.segments.front())]);
                    edit && edit->speaker)
                    speaker = *edit->speaker;
            // The paragraph now shows the person's own words, not the polisher's.
            rebuilt.emplace_back(std::move(speaker), paragraph.startMilliseconds, std::move(text),
                                 paragraph.segments);
        } else {
            auto text = layer.isEmpty() ? paragraph.text
                                        : layer.transcriptText(paragraph.text, paragraph.startMilliseconds);
            rebuilt.emplace_back(paragraph.speaker, paragraph.startMilliseconds, std::move(text),
                                 paragraph.segments, paragraph.polished);
        }
    }
    return CleanTranscriptDocument(meetingID, rawHash, pass, std::move(rebuilt));
}

std::optional<CleanTranscriptDocument> loadCleanTranscript(const ArtifactStore& store,
                                                           const MeetingArtifacts& artifacts) {
    const auto file = artifacts.cleanTranscript();
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return std::nullopt;
    try {
        return CleanTranscriptDocument::decode(store.loadText(file));
    } catch (...) {
        return std::nullopt;
    }
}

void saveCleanTranscript(const ArtifactStore& store, const CleanTranscriptDocument& document,
                         const MeetingArtifacts& artifacts) {
    auto text = document.encoded();
    store.saveText(text, artifacts.directory() / std::string(CleanTranscriptDocument::fileName));
}

} // namespace lumivane
