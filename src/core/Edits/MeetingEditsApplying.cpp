#include "core/Edits/MeetingEdits.h"

#include "core/Models/TranscriptDocument.h"
#include "core/base/Text.h"

#include <algorithm>

namespace lumivane {

namespace {

void sortLines(std::vector<LineEdit>& lines)
{
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.key() < b.key(); });
}

void sortNotes(std::vector<NoteEdit>& notes)
{
    std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.file < b.file; });
}

} // namespace

const LineEdit* MeetingEdits::line(const TranscriptLineKey& key) const
{
    const auto it = std::find_if(lines.begin(), lines.end(), [&](const auto& edit) { return edit.key() == key; });
    return it == lines.end() ? nullptr : &*it;
}

const LineEdit* MeetingEdits::line(const TranscriptSegment& segment) const { return line(TranscriptLineKey(segment)); }

std::map<TranscriptLineKey, LineEdit> MeetingEdits::linesByKey() const
{
    std::map<TranscriptLineKey, LineEdit> byKey;
    for (const auto& edit : lines) {
        byKey.emplace(edit.key(), edit);
    }
    return byKey;
}

void MeetingEdits::setLine(const TranscriptSegment& segment, std::optional<std::string> text,
                           std::optional<std::string> speaker, Instant at)
{
    if (text) {
        text = trimmedWhitespaceAndNewlines(*text);
        if (*text == segment.text) {
            text.reset();
        }
    }
    if (speaker) {
        speaker = trimmedWhitespaceAndNewlines(*speaker);
        if (speaker->empty() || *speaker == segment.speaker) {
            speaker.reset();
        }
    }
    const TranscriptLineKey key(segment);
    const auto existing = std::find_if(lines.begin(), lines.end(), [&](const auto& edit) { return edit.key() == key; });
    if (existing != lines.end()) {
        existing->text = std::move(text);
        existing->speaker = std::move(speaker);
        existing->editedAt = wholeSeconds(at);
        if (existing->isEmpty() && existing->extra.empty()) {
            lines.erase(existing);
        }
        return;
    }
    if (!text && !speaker) {
        return;
    }
    LineEdit edit;
    edit.startMilliseconds = key.startMilliseconds;
    edit.channel = key.channel;
    edit.text = std::move(text);
    edit.speaker = std::move(speaker);
    edit.editedAt = wholeSeconds(at);
    lines.push_back(std::move(edit));
    sortLines(lines);
}

void MeetingEdits::replaceLine(const TranscriptLineKey& key, const std::optional<LineEdit>& edit)
{
    restoreLine(key);
    if (edit && edit->key() == key && (!edit->isEmpty() || !edit->extra.empty())) {
        lines.push_back(*edit);
        sortLines(lines);
    }
}

void MeetingEdits::restoreLine(const TranscriptLineKey& key)
{
    std::erase_if(lines, [&](const auto& edit) { return edit.key() == key; });
}

void MeetingEdits::renameSpeaker(std::string_view oldName, std::string_view newName)
{
    for (auto& edit : lines) {
        if (edit.speaker && *edit.speaker == oldName) {
            edit.speaker = std::string(newName);
        }
    }
}

const NoteEdit* MeetingEdits::note(std::string_view file) const
{
    const auto it = std::find_if(notes.begin(), notes.end(), [&](const auto& edit) { return edit.file == file; });
    return it == notes.end() ? nullptr : &*it;
}

bool MeetingEdits::isEdited(std::string_view file, const std::optional<std::string>& current) const
{
    const auto* edit = note(file);
    return edit != nullptr && current && *current != edit->original;
}

void MeetingEdits::recordNoteEdit(std::string_view file, std::string original, Instant at)
{
    const auto it = std::find_if(notes.begin(), notes.end(), [&](const auto& edit) { return edit.file == file; });
    if (it != notes.end()) {
        it->editedAt = wholeSeconds(at);
        return;
    }
    notes.emplace_back(std::string(file), std::move(original), at);
    sortNotes(notes);
}

void MeetingEdits::removeNoteEdit(std::string_view file)
{
    std::erase_if(notes, [&](const auto& edit) { return edit.file == file; });
}

void MeetingEdits::replaceOriginal(std::string_view file, std::string original)
{
    const auto it = std::find_if(notes.begin(), notes.end(), [&](const auto& edit) { return edit.file == file; });
    if (it != notes.end()) {
        it->original = std::move(original);
    }
}

TranscriptDocument MeetingEdits::applied(const TranscriptDocument& document) const
{
    if (lines.empty()) {
        return document;
    }
    const auto byKey = linesByKey();
    std::vector<TranscriptSegment> segments;
    segments.reserve(document.segments.size());
    for (const auto& segment : document.segments) {
        const auto edit = byKey.find(TranscriptLineKey(segment));
        if (edit == byKey.end()) {
            segments.push_back(segment);
            continue;
        }
        auto changed = segment;
        changed.text = trimmedWhitespaceAndNewlines(edit->second.text.value_or(segment.text));
        if (edit->second.speaker) {
            changed.speaker = *edit->second.speaker;
        }
        segments.push_back(std::move(changed));
    }
    return TranscriptDocument(document.meetingID, std::move(segments), document.speakers());
}

} // namespace lumivane
