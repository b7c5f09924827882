#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// A note's text with an optional recording time per line, and its stored form, in which a timed
// line begins with "[t=HH:MM:SS(.mmm)] ". Lines are split at line feeds; a carriage return belongs
// to its line. A tag read from the stored form is written back verbatim while its line is unchanged.
class LiveNoteLines {
public:
    // Empty text: one line, no time.
    LiveNoteLines();
    // Reads the stored form.
    explicit LiveNoteLines(std::string_view stored);

    // The lines joined by line feeds, each timed one with its tag in front; no final line feed.
    std::string stored() const;
    const std::string& text() const { return text_; }
    // Milliseconds from the start of the recording, one entry per line.
    const std::vector<std::optional<int64_t>>& timestamps() const { return timestamps_; }
    // Nothing but white space and line breaks.
    bool isEmpty() const;

    // Takes the editor's new text: lines an edit did not touch keep their times wherever they move;
    // changed lines with content take `recordingTime` (none outside a recording), except that the
    // first changed line keeps the time it had when it was started.
    void update(std::string_view newText, std::optional<int64_t> recordingTime);

    // "[t=HH:MM:SS] " or "[t=HH:MM:SS.mmm] " for a time in milliseconds.
    static std::string writerTag(int64_t milliseconds);

    bool operator==(const LiveNoteLines&) const = default;

private:
    std::string text_;
    std::vector<std::optional<int64_t>> timestamps_;
    std::vector<std::optional<std::string>> tags_;
};

} // namespace lumivane
