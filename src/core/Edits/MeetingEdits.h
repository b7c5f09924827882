#pragma once

#include "core/base/Instant.h"
#include "core/base/Uuid.h"
#include "core/json/JSONFragment.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

struct TranscriptSegment;
class TranscriptDocument;

// Members of a JSON object that a record does not know, written back unchanged.
using JSONMembers = std::map<std::string, JSONFragment>;

// Which transcript line a line edit applies to.
struct TranscriptLineKey {
    int64_t startMilliseconds = 0;
    std::string channel; // "microphone" or "system"

    TranscriptLineKey() = default;
    TranscriptLineKey(int64_t startMilliseconds, std::string channel)
        : startMilliseconds(startMilliseconds), channel(std::move(channel))
    {
    }
    explicit TranscriptLineKey(const TranscriptSegment& segment);

    bool operator==(const TranscriptLineKey&) const = default;
    // By start, then channel in byte order ("microphone" before "system").
    auto operator<=>(const TranscriptLineKey&) const = default;
};

// A written note the person edited by hand, with its text from before the first hand edit.
struct NoteEdit {
    static constexpr std::string_view knownKeys[] = {"file", "original", "editedAt"};

    std::string file; // "enhanced.md" or "smart-summary.md"
    std::string original;
    Instant editedAt;
    JSONMembers extra;

    NoteEdit() = default;
    // `editedAt` cut down to whole seconds.
    NoteEdit(std::string file, std::string original, Instant editedAt);
    // One entry of the file's "notes" list, or none when it is not a readable note edit.
    static std::optional<NoteEdit> fromFragment(const JSONFragment& entry);
    JSONFragment fragment() const;

    bool operator==(const NoteEdit&) const = default;
};

// A transcript line whose text or speaker the person corrected; laid over the transcript when read.
struct LineEdit {
    static constexpr std::string_view knownKeys[] = {"startMilliseconds", "channel", "text", "speaker", "editedAt"};

    int64_t startMilliseconds = 0;
    std::string channel;
    std::optional<std::string> text;    // none: the text is unchanged
    std::optional<std::string> speaker; // none: the speaker is unchanged
    Instant editedAt;
    JSONMembers extra;

    LineEdit() = default;
    // `text` and `speaker` trimmed (an empty speaker becomes none); `editedAt` in whole seconds.
    LineEdit(int64_t startMilliseconds, std::string channel, std::optional<std::string> text,
             std::optional<std::string> speaker, Instant editedAt);
    static std::optional<LineEdit> fromFragment(const JSONFragment& entry);
    JSONFragment fragment() const;

    TranscriptLineKey key() const { return {startMilliseconds, channel}; }
    bool isEmpty() const { return !text && !speaker; }

    bool operator==(const LineEdit&) const = default;
};

class MeetingEditsError : public std::runtime_error {
public:
    enum class Kind { tooLarge, unsupportedVersion, otherMeeting, notAnEditsFile };

    static MeetingEditsError tooLarge(int64_t bytes) { return {Kind::tooLarge, bytes}; }
    static MeetingEditsError unsupportedVersion(int64_t version) { return {Kind::unsupportedVersion, version}; }
    static MeetingEditsError otherMeeting() { return {Kind::otherMeeting, 0}; }
    static MeetingEditsError notAnEditsFile() { return {Kind::notAnEditsFile, 0}; }

    Kind kind() const { return kind_; }
    int64_t value() const { return value_; }
    bool operator==(const MeetingEditsError& other) const { return kind_ == other.kind_ && value_ == other.value_; }

private:
    MeetingEditsError(Kind kind, int64_t value);
    Kind kind_;
    int64_t value_;
};

// The hand edits of one meeting, the content of its "edits.json". Unknown members and unreadable
// entries are kept and written back.
struct MeetingEdits {
    static constexpr std::string_view fileName = "edits.json";
    static constexpr int64_t version = 1;
    static constexpr size_t maximumBytes = 8'388'608;

    Uuid meetingID;
    std::vector<NoteEdit> notes; // one per file, in file order
    std::vector<LineEdit> lines; // one per key, in key order
    JSONMembers extra;
    std::vector<JSONFragment> opaqueNotes;
    std::vector<JSONFragment> opaqueLines;

    MeetingEdits() = default;
    explicit MeetingEdits(Uuid meetingID) : meetingID(meetingID) {}

    bool isEmpty() const;

    // Line edits. Every date stored is cut down to whole seconds.
    const LineEdit* line(const TranscriptLineKey& key) const;
    const LineEdit* line(const TranscriptSegment& segment) const;
    std::map<TranscriptLineKey, LineEdit> linesByKey() const;
    // Records, changes or removes the edit of a line as transcribed; a value equal to the
    // transcribed one counts as no change, and an absent argument clears that part of the edit.
    void setLine(const TranscriptSegment& segment, std::optional<std::string> text,
                 std::optional<std::string> speaker, Instant at);
    // Puts `edit`, unchanged, in place of every edit of `key` (an edit of another key is not added).
    void replaceLine(const TranscriptLineKey& key, const std::optional<LineEdit>& edit);
    void restoreLine(const TranscriptLineKey& key);
    void renameSpeaker(std::string_view oldName, std::string_view newName);

    // Note edits, by written-note file name ("enhanced.md", "smart-summary.md").
    const NoteEdit* note(std::string_view file) const;
    bool isEdited(std::string_view file, const std::optional<std::string>& current) const;
    // Keeps the first original: a later edit only moves the date.
    void recordNoteEdit(std::string_view file, std::string original, Instant at);
    void removeNoteEdit(std::string_view file);
    void replaceOriginal(std::string_view file, std::string original);

    // The transcript with the line edits laid over its segments.
    TranscriptDocument applied(const TranscriptDocument& document) const;

    // Throws MeetingEditsError, or JSONDecodingError when the bytes are not JSON. With a meeting ID,
    // the file must belong to that meeting.
    static MeetingEdits decode(std::string_view bytes, std::optional<Uuid> meetingID);
    // Throws MeetingEditsError::tooLarge.
    std::string encoded() const;
    // The edits of a meeting folder, or none when the file is missing, a link or invalid in any way.
    static std::optional<MeetingEdits> read(const std::filesystem::path& meetingDirectory,
                                            std::optional<Uuid> meetingID);

    bool operator==(const MeetingEdits&) const = default;
};

// Whole seconds, rounded down: every edit date this subsystem creates.
Instant wholeSeconds(Instant instant);

} // namespace lumivane
