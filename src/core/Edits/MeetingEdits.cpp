#include "core/Edits/MeetingEdits.h"

#include "core/Localization/Localization.h"
#include "core/Models/AudioChannel.h"
#include "core/Models/TranscriptDocument.h"
#include "core/base/AtomicFile.h"
#include "core/base/Text.h"
#include "core/json/ISO8601Date.h"
#include "core/json/JSONReading.h"
#include "core/json/JSONWriter.h"
#include "core/text/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace lumivane {

namespace {

// An integer in the file's sense: a whole JSON number that fits a signed 64-bit integer, not 1.0.
std::optional<int64_t> fileInteger(const JSONFragment& value)
{
    if (value.is_number_unsigned()) {
        const auto n = value.get<uint64_t>();
        if (n > static_cast<uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        return static_cast<int64_t>(n);
    }
    if (value.is_number_integer()) {
        return value.get<int64_t>();
    }
    return std::nullopt;
}

std::optional<Instant> fileDate(const JSONFragment* value)
{
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return ISO8601Date::parse(value->get_ref<const std::string&>());
}

const JSONFragment* member(const JSONFragment& object, std::string_view key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

template <size_t N>
JSONMembers unknownMembers(const JSONFragment& object, const std::string_view (&known)[N])
{
    JSONMembers extra;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (std::find(std::begin(known), std::end(known), it.key()) == std::end(known)) {
            extra.emplace(it.key(), it.value());
        }
    }
    return extra;
}

bool isWrittenNoteFileName(std::string_view name) { return name == "enhanced.md" || name == "smart-summary.md"; }

std::string errorMessage(MeetingEditsError::Kind kind, int64_t value)
{
    const auto withValue = [value](std::string_view english) {
        return text::replacingAll(L(english), "%lld", std::to_string(value));
    };
    switch (kind) {
    case MeetingEditsError::Kind::tooLarge:
        return withValue("The edits file is too large (%lld bytes).");
    case MeetingEditsError::Kind::unsupportedVersion:
        return withValue("The edits file is version %lld, which this build does not read.");
    case MeetingEditsError::Kind::otherMeeting:
        return L("The edits file belongs to another meeting.");
    case MeetingEditsError::Kind::notAnEditsFile:
        break;
    }
    return L("The edits file could not be read.");
}

} // namespace

Instant wholeSeconds(Instant instant)
{
    return Instant::fromSecondsSince1970(std::floor(instant.secondsSince1970()));
}

TranscriptLineKey::TranscriptLineKey(const TranscriptSegment& segment)
    : startMilliseconds(segment.startMilliseconds),
      channel(segment.channel == AudioChannel::system ? "system" : "microphone")
{
}

NoteEdit::NoteEdit(std::string file, std::string original, Instant editedAt)
    : file(std::move(file)), original(std::move(original)), editedAt(wholeSeconds(editedAt))
{
}

std::optional<NoteEdit> NoteEdit::fromFragment(const JSONFragment& entry)
{
    if (!entry.is_object()) {
        return std::nullopt;
    }
    const auto* file = member(entry, "file");
    const auto* original = member(entry, "original");
    const auto editedAt = fileDate(member(entry, "editedAt"));
    if (file == nullptr || !file->is_string() || !isWrittenNoteFileName(file->get_ref<const std::string&>()) ||
        original == nullptr || !original->is_string() || !editedAt) {
        return std::nullopt;
    }
    NoteEdit edit;
    edit.file = file->get<std::string>();
    edit.original = original->get<std::string>();
    edit.editedAt = *editedAt;
    edit.extra = unknownMembers(entry, knownKeys);
    return edit;
}

JSONFragment NoteEdit::fragment() const
{
    JSONFragment object(extra);
    object["file"] = file;
    object["original"] = original;
    object["editedAt"] = ISO8601Date::format(editedAt);
    return object;
}

LineEdit::LineEdit(int64_t startMilliseconds, std::string channel, std::optional<std::string> text,
                   std::optional<std::string> speaker, Instant editedAt)
    : startMilliseconds(startMilliseconds), channel(std::move(channel)), editedAt(wholeSeconds(editedAt))
{
    if (text) {
        this->text = trimmedWhitespaceAndNewlines(*text);
    }
    if (speaker) {
        auto trimmed = trimmedWhitespaceAndNewlines(*speaker);
        if (!trimmed.empty()) {
            this->speaker = std::move(trimmed);
        }
    }
}

std::optional<LineEdit> LineEdit::fromFragment(const JSONFragment& entry)
{
    if (!entry.is_object()) {
        return std::nullopt;
    }
    const auto* start = member(entry, "startMilliseconds");
    const auto startValue = start ? fileInteger(*start) : std::nullopt;
    const auto* channel = member(entry, "channel");
    const auto editedAt = fileDate(member(entry, "editedAt"));
    if (!startValue || *startValue < 0 || channel == nullptr || !channel->is_string() ||
        !fromRaw<AudioChannel>(channel->get_ref<const std::string&>()) || !editedAt) {
        return std::nullopt;
    }
    LineEdit edit;
    for (const auto& [key, slot] : {std::pair{"text", &edit.text}, std::pair{"speaker", &edit.speaker}}) {
        const auto* value = member(entry, key);
        if (value == nullptr || value->is_null()) {
            continue;
        }
        if (!value->is_string()) {
            return std::nullopt;
        }
        *slot = value->get<std::string>();
    }
    edit.startMilliseconds = *startValue;
    edit.channel = channel->get<std::string>();
    edit.editedAt = *editedAt;
    edit.extra = unknownMembers(entry, knownKeys);
    return edit;
}

JSONFragment LineEdit::fragment() const
{
    JSONFragment object(extra);
    object["startMilliseconds"] = startMilliseconds;
    object["channel"] = channel;
    object["editedAt"] = ISO8601Date::format(editedAt);
    if (text) {
        object["text"] = *text;
    }
    if (speaker) {
        object["speaker"] = *speaker;
    }
    return object;
}

MeetingEditsError::MeetingEditsError(Kind kind, int64_t value)
    : std::runtime_error(errorMessage(kind, value)), kind_(kind), value_(value)
{
}

bool MeetingEdits::isEmpty() const
{
    return notes.empty() && lines.empty() && extra.empty() && opaqueNotes.empty() && opaqueLines.empty();
}

MeetingEdits MeetingEdits::decode(std::string_view bytes, std::optional<Uuid> expectedMeeting)
{
    if (bytes.size() > maximumBytes) {
        throw MeetingEditsError::tooLarge(static_cast<int64_t>(bytes.size()));
    }
    const auto root = parseJSONText(bytes);
    if (!root.is_object()) {
        throw MeetingEditsError::notAnEditsFile();
    }
    const auto* versionValue = member(root, "version");
    const auto fileVersion = versionValue ? fileInteger(*versionValue) : std::nullopt;
    if (!fileVersion) {
        throw MeetingEditsError::notAnEditsFile();
    }
    if (*fileVersion != version) {
        throw MeetingEditsError::unsupportedVersion(*fileVersion);
    }
    const auto* idValue = member(root, "meetingID");
    const auto id = idValue && idValue->is_string() ? Uuid::parse(idValue->get_ref<const std::string&>()) : std::nullopt;
    if (!id) {
        throw MeetingEditsError::notAnEditsFile();
    }
    if (expectedMeeting && *expectedMeeting != *id) {
        throw MeetingEditsError::otherMeeting();
    }

    MeetingEdits edits(*id);
    static constexpr std::string_view known[] = {"version", "meetingID", "notes", "lines"};
    edits.extra = unknownMembers(root, known);

    if (const auto* notes = member(root, "notes"); notes && notes->is_array()) {
        std::set<std::string> files;
        for (const auto& entry : *notes) {
            auto edit = NoteEdit::fromFragment(entry);
            if (edit && files.insert(edit->file).second) {
                edits.notes.push_back(std::move(*edit));
            } else {
                edits.opaqueNotes.push_back(entry);
            }
        }
    }
    if (const auto* lines = member(root, "lines"); lines && lines->is_array()) {
        std::set<TranscriptLineKey> keys;
        for (const auto& entry : *lines) {
            auto edit = LineEdit::fromFragment(entry);
            if (edit && keys.insert(edit->key()).second) {
                edits.lines.push_back(std::move(*edit));
            } else {
                edits.opaqueLines.push_back(entry);
            }
        }
    }
    std::stable_sort(edits.notes.begin(), edits.notes.end(), [](const auto& a, const auto& b) { return a.file < b.file; });
    std::stable_sort(edits.lines.begin(), edits.lines.end(), [](const auto& a, const auto& b) { return a.key() < b.key(); });
    return edits;
}

std::string MeetingEdits::encoded() const
{
    JSONFragment root(extra);
    root["version"] = version;
    root["meetingID"] = meetingID.uuidString();
    auto notesArray = JSONFragment::array();
    for (const auto& note : notes) {
        notesArray.push_back(note.fragment());
    }
    for (const auto& entry : opaqueNotes) {
        notesArray.push_back(entry);
    }
    auto linesArray = JSONFragment::array();
    for (const auto& line : lines) {
        linesArray.push_back(line.fragment());
    }
    for (const auto& entry : opaqueLines) {
        linesArray.push_back(entry);
    }
    root["notes"] = std::move(notesArray);
    root["lines"] = std::move(linesArray);
    auto bytes = writeJSON(root, JSONWriteOptions::library());
    if (bytes.size() > maximumBytes) {
        throw MeetingEditsError::tooLarge(static_cast<int64_t>(bytes.size()));
    }
    return bytes;
}

std::optional<MeetingEdits> MeetingEdits::read(const std::filesystem::path& meetingDirectory,
                                               std::optional<Uuid> meetingID)
{
    try {
        // A link or a special file in place of the edits file is refused, as every library read.
        const auto bytes = readRegularFile(meetingDirectory / fileName);
        if (!bytes) {
            return std::nullopt;
        }
        return decode(*bytes, meetingID);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace lumivane
