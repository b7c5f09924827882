#pragma once

#include <optional>
#include <string>

namespace lumivane {

// An Ask answer kept in the library: as a new note, or as a section appended to the meeting's note
// that can be taken off again while the note still ends with it.
struct AskAnswerNoteSection {
    static constexpr std::size_t titleLimit = 120;

    static std::string title(const std::string& question);
    static std::string withoutMomentMarkers(const std::string& text);
    static std::string section(const std::string& question, const std::string& answer);
    static std::string newNoteMarkdown(const std::string& question, const std::string& answer) {
        return section(question, answer);
    }
    static std::string insertion(const std::string& question, const std::string& answer, const std::string& note);
    static std::string appending(const std::string& question, const std::string& answer, const std::string& note) {
        return note + insertion(question, answer, note);
    }
    // The note without the insertion at its end; nothing when it no longer ends with it.
    static std::optional<std::string> removing(const std::string& insertion, const std::string& note);
};

} // namespace lumivane
